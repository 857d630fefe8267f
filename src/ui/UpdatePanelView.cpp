/*
 * Builds the update card from an UpdatePanel: the panel's variant content picks one of three
 * builders, each filling a fresh content widget inside the card's padded layout. setPanel stores
 * the panel and calls rebuild, which discards the previous content, builds the new one and records
 * the default button that Return should press. The model answers whether an update is skipped and
 * performs every action: dismissing, skipping, opening What's New and opening the download page. A
 * failed download sets downloadFailed_ and rebuilds the same panel with a notice, a product link
 * and Close; the flag lasts while the panel's identity stays the same.
 */
#include "ui/UpdatePanelView.h"

#include "app/AppModel.h"
#include "ui/Buttons.h"
#include "ui/ClampedLabel.h"
#include "ui/Theme.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>
#include <variant>

namespace pallowmere {

namespace {

const QString updateTitle = QStringLiteral("A newer version of Pallowmere is available.");
const QString versionPrefix = QStringLiteral("Version ");
const QString versionInfix = QStringLiteral(" · you have ");
const QString skippedText = QStringLiteral("Skipped");
const QString downloadExplanation = QStringLiteral(
    "Download opens the Pallowmere page in your browser. The app never downloads or replaces itself.");
const QString laterText = QStringLiteral("Later");
const QString skipText = QStringLiteral("Skip this version");
const QString whatsNewText = QStringLiteral("What's New");
const QString downloadText = QStringLiteral("Download");
const QString learnMoreText = QStringLiteral("Learn more");
const QString downloadFailedText = QStringLiteral("The download page could not be opened.");
const QString productPageText = QStringLiteral("Open the Pallowmere page");
const QString closeText = QStringLiteral("Close");
const QString upToDateTitle = QStringLiteral("You're up to date.");
const QString latestPrefix = QStringLiteral("Pallowmere ");
const QString latestSuffix = QStringLiteral(" is the latest version.");
const QString failedTitle = QStringLiteral("Couldn't check for updates.");

constexpr int padding = 22;
constexpr int spacing = 12;
constexpr double cornerRadius = 12;
// Notes are clamped to this many lines; anyNumberOfLines is the default for texts that must show
// whole.
constexpr int noteLines = 2;
constexpr int anyNumberOfLines = std::numeric_limits<int>::max();

// Every text of the card is plain text: notes and messages come from the feed.
ClampedLabel* addText(QVBoxLayout& layout, const QString& objectName, const QString& text, TextStyle style,
                      TextInk ink, int maxLines = anyNumberOfLines, QFont::Weight weight = QFont::Normal)
{
    // The label is created without a parent; adding it to the content's layout gives it the
    // content widget as parent.
    auto* label = new ClampedLabel(text, maxLines);
    label->setObjectName(objectName);
    label->setFont(Theme::font(style, weight));
    label->setInk(ink);
    layout.addWidget(label);
    return label;
}

// A link to a web page the checker has already vetted as https; only our own words are shown.
QLabel* makeLink(const QString& objectName, const QString& text, const QUrl& url, TextStyle style)
{
    // The URL and the text are both HTML-escaped, so characters such as < or & in either reach the
    // label as text rather than as markup.
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                                .arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped(), text.toHtmlEscaped()));
    link->setObjectName(objectName);
    link->setAccessibleName(text);
    link->setTextFormat(Qt::RichText);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    link->setFocusPolicy(Qt::StrongFocus);
    link->setFont(Theme::font(style));
    link->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The label's own handler opens the link, and it passes the captured, unescaped QUrl rather
    // than the href string.
    QObject::connect(link, &QLabel::linkActivated, link, [url] { QDesktopServices::openUrl(url); });
    return link;
}

} // namespace

UpdatePanelView::UpdatePanelView(AppModel& model, QWidget* parent)
    : QFrame(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("updatePanel"));
    setAccessibleName(QStringLiteral("Update"));
    // With 22 pixels of padding on each side the content gets 480 − 44 = 436 pixels, the width
    // rebuild gives it.
    setFixedWidth(fixedWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
}

QSize UpdatePanelView::sizeHint() const
{
    // The width never changes, so the height is whatever heightForWidth reports at 480.
    return {fixedWidth, heightForWidth(fixedWidth)};
}

void UpdatePanelView::setPanel(const UpdatePanel& panel)
{
    // A first panel or one with a different id starts with the normal buttons; updates to the same
    // identity keep the failed-download notice.
    if (!panel_ || panel_->id() != panel.id()) {
        downloadFailed_ = false;
    }
    panel_ = panel;
    rebuild();
}

void UpdatePanelView::clearPanel()
{
    panel_.reset();
    downloadFailed_ = false;
}

void UpdatePanelView::rebuild()
{
    // Checked before the old content goes, because afterwards there is no telling whether focus
    // sat inside the card.
    const bool hadFocus = content_ && content_->isAncestorOf(focusWidget());
    if (content_) {
        // The old content may be the sender of the click that led here, so it goes later.
        layout()->removeWidget(content_);
        content_->hide();
        content_->deleteLater();
    }
    content_ = new QWidget;
    content_->setFixedWidth(fixedWidth - 2 * padding);
    auto* layout = new QVBoxLayout(content_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    // Reset so that a build adding no default button leaves none, rather than a pointer into the
    // content being deleted.
    defaultButton_ = nullptr;
    if (panel_) {
        // Update and UpToDate go to their own builders; any other alternative of the content
        // variant is built as Failed.
        std::visit(
            [this, layout](const auto& content) {
                using Content = std::decay_t<decltype(content)>;
                if constexpr (std::is_same_v<Content, UpdatePanel::Update>) {
                    buildUpdate(*layout, content.update);
                } else if constexpr (std::is_same_v<Content, UpdatePanel::UpToDate>) {
                    buildUpToDate(*layout, content);
                } else {
                    buildFailed(*layout, content);
                }
            },
            panel_->content);
    }
    this->layout()->addWidget(content_);
    // Now rather than on the next pass of the event loop, so the new content never lags a frame.
    content_->show();
    // Focus moves only if it was inside the card before, so a refresh never takes focus from
    // elsewhere in the window.
    if (hadFocus && defaultButton_) {
        defaultButton_->setFocus();
    }
}

void UpdatePanelView::buildUpdate(QVBoxLayout& layout, const AvailableUpdate& update)
{
    addText(layout, QStringLiteral("updateTitle"), updateTitle, TextStyle::title, TextInk::normal,
            anyNumberOfLines, QFont::Bold);
    addText(layout, QStringLiteral("updateVersion"),
            versionPrefix + update.version + versionInfix + update.currentVersion, TextStyle::compact,
            TextInk::dimmed);
    // Asked of the model on each build; when true, the Skip button is left out and a Skipped note
    // is shown instead.
    const bool skipped = model_.isSkipped(update);
    if (skipped) {
        addText(layout, QStringLiteral("updateSkipped"), skippedText, TextStyle::compact, TextInk::dimmed);
    }
    // Notes that are absent or empty add no label, so they leave no blank gap in the spacing.
    if (update.notes && !update.notes->isEmpty()) {
        addText(layout, QStringLiteral("updateNotes"), *update.notes, TextStyle::compact, TextInk::normal,
                noteLines);
    }

    // Normal state: the explanation, then Later, Skip unless already skipped, What's New when
    // there is a product URL, and Download as the default button.
    if (!downloadFailed_) {
        addText(layout, QStringLiteral("downloadExplanation"), downloadExplanation, TextStyle::small,
                TextInk::dimmed);
        auto* row = new QHBoxLayout;
        QPushButton* later = makeButton(laterText, QStringLiteral("updateLaterButton"), nullptr);
        connect(later, &QPushButton::clicked, this, [this] { model_.dismissUpdatePanel(); });
        row->addWidget(later);
        row->addStretch();
        if (!skipped) {
            QPushButton* skip = makeButton(skipText, QStringLiteral("skipUpdateButton"), nullptr);
            // The lambdas capture the update by value, so each handler holds its own copy of
            // AvailableUpdate, apart from what panel_ later holds.
            connect(skip, &QPushButton::clicked, this, [this, update] { model_.skipUpdate(update); });
            row->addWidget(skip);
        }
        if (update.productURL) {
            QPushButton* whatsNew = makeButton(whatsNewText, QStringLiteral("whatsNewButton"), nullptr);
            connect(whatsNew, &QPushButton::clicked, this, [this, update] { model_.openWhatsNew(update); });
            row->addWidget(whatsNew);
        }
        defaultButton_ = makeButton(downloadText, QStringLiteral("downloadUpdateButton"), nullptr);
        defaultButton_->setDefault(true);
        connect(defaultButton_, &QPushButton::clicked, this, [this, update] { download(update); });
        row->addWidget(defaultButton_);
        layout.addLayout(row);
        if (update.productURL) {
            layout.addWidget(makeLink(QStringLiteral("learnMoreLink"), learnMoreText, *update.productURL,
                                      TextStyle::small));
        }
    } else {
        // Failed-download state: the notice, a link to the product page when there is one, and
        // Close as the default button.
        addText(layout, QStringLiteral("downloadFailed"), downloadFailedText, TextStyle::compact,
                TextInk::dimmed);
        if (update.productURL) {
            layout.addWidget(makeLink(QStringLiteral("productPageLink"), productPageText, *update.productURL,
                                      TextStyle::compact));
        }
        addCloseRow(layout);
    }
}

void UpdatePanelView::buildUpToDate(QVBoxLayout& layout, const UpdatePanel::UpToDate& upToDate)
{
    addText(layout, QStringLiteral("updateTitle"), upToDateTitle, TextStyle::title, TextInk::normal,
            anyNumberOfLines, QFont::Bold);
    addText(layout, QStringLiteral("latestVersion"), latestPrefix + upToDate.currentVersion + latestSuffix,
            TextStyle::compact, TextInk::dimmed);
    addCloseRow(layout);
}

void UpdatePanelView::buildFailed(QVBoxLayout& layout, const UpdatePanel::Failed& failed)
{
    addText(layout, QStringLiteral("updateTitle"), failedTitle, TextStyle::title, TextInk::normal,
            anyNumberOfLines, QFont::Bold);
    addText(layout, QStringLiteral("failureMessage"), failed.message, TextStyle::compact, TextInk::dimmed);
    addCloseRow(layout);
}

void UpdatePanelView::addCloseRow(QVBoxLayout& layout)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    defaultButton_ = makeButton(closeText, QStringLiteral("closeUpdatePanelButton"), nullptr);
    defaultButton_->setDefault(true);
    connect(defaultButton_, &QPushButton::clicked, this, [this] { model_.dismissUpdatePanel(); });
    row->addWidget(defaultButton_);
    layout.addLayout(row);
}

void UpdatePanelView::download(const AvailableUpdate& update)
{
    // openDownload reports whether the page opened. Success closes the panel through the model;
    // failure rebuilds the card in place while this very click is still being handled.
    if (model_.openDownload(update)) {
        model_.dismissUpdatePanel();
        return;
    }
    downloadFailed_ = true;
    rebuild();
}

void UpdatePanelView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Stroked inside its edge: the pen straddles a rectangle half a line in.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The card is filled with the palette's Window colour and given a one-pixel rounded border in
    // the theme's separator colour; QFrame's own frame drawing is not called.
    painter.setBrush(palette().color(QPalette::Window));
    painter.setPen(QPen(Theme::separator(palette()), 1));
    painter.drawRoundedRect(frame, cornerRadius, cornerRadius);
}

} // namespace pallowmere
