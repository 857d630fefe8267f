/*
 * Shows one spec in full: its identity, the not-checked list, its source and a rules table, with a
 * header that goes back, imports and exports. refresh runs on every AppModel::changed signal; it
 * rejects open dialogs when the shown spec disappears or changes id, updates the header buttons,
 * and rebuilds the body only when the spec value differs from shown_. rebuild swaps body_ inside a
 * content widget that stays in the scroll area. Rule rows open either the threshold editor or a
 * restore confirmation; both are tracked in members so closeDialogs can reject them, and their
 * finished handlers clear the member, delete the dialog later and refocus the rule's button by its
 * code.
 */
#include "ui/SpecDetailView.h"

#include "app/DesktopServices.h"
#include "base/NumberText.h"
#include "base/WebAddress.h"
#include "ui/Badge.h"
#include "ui/Buttons.h"
#include "ui/ClampedLabel.h"
#include "ui/Divider.h"
#include "ui/Icons.h"
#include "ui/NotCheckedBlock.h"
#include "ui/Presentation.h"
#include "ui/RoundedPanel.h"
#include "ui/ShownText.h"
#include "ui/SpecRuleRow.h"
#include "ui/Theme.h"
#include "ui/ThresholdEditor.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <exception>
#include <functional>
#include <limits>

namespace pallowmere {

namespace {

const QString backText = QStringLiteral("Back");
const QString screenTitle = QStringLiteral("Spec details");
const QString importText = QStringLiteral("Import Spec\u2026");
const QString exportText = QStringLiteral("Export Spec\u2026");
const QString importedText = QStringLiteral("Imported");
const QString versionPrefix = QStringLiteral("Version ");
// The middle-dot infixes join the parts of one line, such as the version and its update.
const QString updatedInfix = QStringLiteral(" \u00b7 updated ");
const QString sourcePrefix = QStringLiteral("Source: ");
const QString checkedInfix = QStringLiteral(" \u00b7 checked ");
const QString documentPrefix = QStringLiteral("Document: ");
const QString sectionPrefix = QStringLiteral("Section: ");
const QString rulesTitle = QStringLiteral("Rules");
const QString rowsInfix = QStringLiteral(" rows \u00b7 ");
const QString implementedSuffix = QStringLiteral(" implemented in this version");
const QString restoreTitle = QStringLiteral("Restore the original threshold?");
const QString restoreMessageSuffix =
    QStringLiteral(" will use the threshold from the original spec again. Your edit will be removed.");
const QString restoreText = QStringLiteral("Restore Default");
const QString cancelText = QStringLiteral("Cancel");

// Used for the header's side margins and all four margins of the body.
constexpr int screenPadding = 18;
constexpr int boxPadding = 12;
constexpr double cornerRadius = 8;

// As a line limit it means a label is never clamped and wraps to its full text.
constexpr int unlimitedLines = std::numeric_limits<int>::max();

// Gives the label an object name, so each part of the screen can be found by name.
ClampedLabel* makeLabel(const QString& text, int maxLines, const QFont& font, TextInk ink,
                        const QString& name, QWidget* parent)
{
    ClampedLabel* label = makeClampedLabel(text, maxLines, font, ink, parent);
    label->setObjectName(name);
    return label;
}

// Header buttons are ordinary buttons with an icon before their text.
QPushButton* makeHeaderButton(const QString& text, const QIcon& icon, const QString& name, QWidget* parent)
{
    QPushButton* button = makeButton(text, name, parent);
    button->setIcon(icon);
    return button;
}

// A web address as an underlined text in the accent colour that opens in the browser. Its title is the
// address exactly as the spec holds it; nothing of it is ever read as markup.
class SourceLink final : public QAbstractButton
{
public:
    // The same plain text serves as the visible text, the accessible name and the tooltip, so the
    // full address stays readable when the visible text is elided.
    SourceLink(const QString& text, QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(text);
        setAccessibleName(text);
        setToolTip(text);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        QFont linkFont = Theme::font(TextStyle::smallest);
        linkFont.setUnderline(true);
        setFont(linkFont);
        // Maximum horizontally: the link never grows past its text, but it may shrink, since its
        // minimum width is zero.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        // The text advance is rounded up, plus 1 px on each side for the focus rectangle; an
        // advance of 120.3 px gives a width of 121 + 2 = 123.
        return {qCeil(metrics.horizontalAdvance(text())) + 2, qCeil(metrics.height()) + 2};
    }
    // A width of zero lets a long address shrink with the window and elide rather than widen the
    // screen.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(Theme::accent(palette()));
        // The 1-px inset matches the 2 px that sizeHint adds.
        const QRect area = rect().adjusted(1, 1, -1, -1);
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width()));
        if (hasFocus()) {
            // Keyboard focus shows as a dotted rectangle in faded accent colour around the text.
            painter.setPen(QPen(Theme::withAlpha(Theme::accent(palette()), 0.6), 1, Qt::DotLine));
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }
};

// The address as the desktop opens it, for an address that becomes a link.
std::optional<QUrl> webAddress(const std::string& text)
{
    // Text that WebAddress does not accept as linkable never becomes a link.
    if (!WebAddress::isLinkable(text)) {
        return std::nullopt;
    }
    // Parsed in strict mode; an address Qt rejects returns nullopt, and the caller shows it as
    // plain text.
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    return url.isValid() ? std::optional(url) : std::nullopt;
}

QWidget* identityBlock(const Spec& spec, QWidget* parent)
{
    auto* block = new QWidget(parent);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    const QFont nameFont = Theme::font(TextStyle::title, QFont::Bold);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(8);
    titleLine->addWidget(makeLabel(QString::fromStdString(spec.name), unlimitedLines, nameFont,
                                   TextInk::normal, QStringLiteral("specName"), block),
                         1);
    titleLine->addSpacing(8);
    // The source badge is always present; the Imported badge is added only for user-provided
    // specs.
    QList<Badge*> badges{makeSourceBadge(QString::fromStdString(Presentation::sourceBadge(spec)), block)};
    badges.first()->setObjectName(QStringLiteral("specSourceBadge"));
    if (spec.isUserProvided) {
        badges << new Badge(importedText, Badge::Tint::dimmed, block);
        badges.last()->setObjectName(QStringLiteral("importedBadge"));
    }
    for (Badge* badge : badges) {
        // Level with the name's first line, however many lines the name takes.
        const int offset = std::max(0, (QFontMetrics(nameFont).height() - badge->sizeHint().height()) / 2);
        auto* column = new QVBoxLayout;
        column->setContentsMargins(0, offset, 0, 0);
        column->addWidget(badge);
        titleLine->addLayout(column);
        // Top alignment keeps each badge beside the first line when the name wraps onto several.
        titleLine->setAlignment(column, Qt::AlignTop);
    }
    layout->addLayout(titleLine);
    layout->addWidget(makeLabel(QString::fromStdString(spec.issuer), unlimitedLines,
                                Theme::font(TextStyle::compact), TextInk::dimmed,
                                QStringLiteral("specIssuer"), block));
    // The version and the update date share one dimmed line.
    layout->addWidget(makeLabel(versionPrefix + QString::fromStdString(spec.version) + updatedInfix +
                                    QString::fromStdString(spec.updatedAt),
                                unlimitedLines, Theme::font(TextStyle::small), TextInk::dimmed,
                                QStringLiteral("specVersion"), block));
    return block;
}

QWidget* sourceBlock(const Spec& spec, DesktopServices& desktop, QWidget* parent)
{
    // The source sits in its own rounded panel on the control background.
    auto* block = new RoundedPanel(&Theme::controlBackground, false, cornerRadius, parent);
    block->setObjectName(QStringLiteral("sourceBlock"));
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(boxPadding, boxPadding, boxPadding, boxPadding);
    layout->setSpacing(5);
    const SpecSource& source = spec.source;
    layout->addWidget(makeLabel(QString::fromStdString(source.description), unlimitedLines,
                                Theme::font(TextStyle::small), TextInk::dimmed,
                                QStringLiteral("sourceDescription"), block));
    const QFont smallFont = Theme::font(TextStyle::smallest);
    // Captures the layout and block by reference; it is only called while this function runs.
    const auto addLine = [&](const QString& text, const QString& name) {
        layout->addWidget(makeLabel(text, unlimitedLines, smallFont, TextInk::dimmed, name, block));
    };
    // The first line always names how the source was verified and when it was checked.
    addLine(sourcePrefix + QString::fromUtf8(textOf(source.verifiedBy)) + checkedInfix +
                QString::fromStdString(source.checkedAt),
            QStringLiteral("sourceLine"));
    // What an operator reviewed or nobody verified names no document, whatever the spec holds.
    if (source.verifiedBy != SourceVerification::officialDocument) {
        return block;
    }
    // Document and section are optional, and each adds its line only when present.
    if (source.document) {
        addLine(documentPrefix + QString::fromStdString(*source.document), QStringLiteral("sourceDocument"));
    }
    if (source.section) {
        addLine(sectionPrefix + QString::fromStdString(*source.section), QStringLiteral("sourceSection"));
    }
    if (source.url) {
        // The address passes the one-line rule whether or not it becomes a link.
        const QString text = shownLine(*source.url);
        // A linkable, valid address becomes a clickable SourceLink; any other address appears as
        // dimmed plain text.
        if (const auto url = webAddress(*source.url)) {
            auto* link = new SourceLink(text, block);
            link->setObjectName(QStringLiteral("sourceLink"));
            // The URL is copied into the handler, and using block as the context ends the
            // connection when the block is deleted with body_.
            QObject::connect(link, &QAbstractButton::clicked, block,
                             [&desktop, url = *url] { desktop.openURL(url); });
            layout->addWidget(link);
        } else {
            addLine(text, QStringLiteral("sourceAddress"));
        }
    }
    return block;
}

} // namespace

SpecDetailView::SpecDetailView(AppModel& model, DesktopServices& desktop, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , desktop_(desktop)
{
    setObjectName(QStringLiteral("specDetailView"));
    setAccessibleName(screenTitle);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(screenPadding, 10, screenPadding, 10);
    header->setSpacing(10);
    // Going back is always available; only import and export depend on the model.
    auto* back = makeHeaderButton(backText, Icons::back(), QStringLiteral("backButton"), this);
    back->setFont(Theme::font(TextStyle::compact));
    header->addWidget(back);
    auto* title = makeLabel(screenTitle, 1, Theme::font(TextStyle::heading), TextInk::normal,
                            QStringLiteral("screenTitle"), this);
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addStretch();
    importButton_ =
        makeHeaderButton(importText, Icons::importSpec(), QStringLiteral("importSpecButton"), this);
    exportButton_ =
        makeHeaderButton(exportText, Icons::exportSpec(), QStringLiteral("exportSpecButton"), this);
    header->addWidget(importButton_);
    header->addWidget(exportButton_);
    // Back asks the model to close the detail; the view itself changes nothing.
    connect(back, &QPushButton::clicked, this, [this] { model_.closeSpecDetail(); });
    // Import and export are passed on as signals for the owner to handle.
    connect(importButton_, &QPushButton::clicked, this, &SpecDetailView::importRequested);
    connect(exportButton_, &QPushButton::clicked, this, &SpecDetailView::exportRequested);

    // This widget outlives every rebuild; only body_ inside it is replaced.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("specDetailContent"));
    contentLayout_ = new QVBoxLayout(content);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("specDetailScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, and horizontal scrolling is off, so long texts
    // wrap instead.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(content);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(header);
    layout->addWidget(new Divider(this));
    layout->addWidget(scroll, 1);

    // The first refresh runs right away, so a spec already chosen for detail is shown at once.
    connect(&model_, &AppModel::changed, this, &SpecDetailView::refresh);
    refresh();
}

void SpecDetailView::refresh()
{
    std::optional<Spec> spec = model_.detailSpec();
    // Dialogs belong to the spec they were opened for: they close when no spec is shown or a
    // different id appears, but stay open when the same spec only changes.
    if (!spec || !shown_ || spec->id != shown_->id) {
        closeDialogs();
    }
    // Button states are updated on every refresh, even when the spec itself is unchanged.
    importButton_->setEnabled(model_.canImportSpec());
    exportButton_->setEnabled(model_.canExportSpec());
    // Compares whole Spec values, so an edit to the shown spec rebuilds the body, while an
    // unrelated model change leaves the widgets and focus alone.
    if (spec != shown_) {
        shown_ = std::move(spec);
        rebuild();
    }
}

void SpecDetailView::rebuild()
{
    // The content widget stays, so an edit keeps the scroll position.
    delete body_;
    // Created without a parent; adding it to contentLayout_ at the end makes the content widget
    // its parent.
    body_ = new QWidget;
    auto* layout = new QVBoxLayout(body_);
    layout->setContentsMargins(screenPadding, screenPadding, screenPadding, screenPadding);
    layout->setSpacing(14);
    // With no spec, the body holds only the stretch.
    if (shown_) {
        const Spec& spec = *shown_;
        layout->addWidget(identityBlock(spec, body_));
        layout->addWidget(NotCheckedBlock::makeList(spec, body_));
        layout->addWidget(sourceBlock(spec, desktop_, body_));

        auto* rules = new QVBoxLayout;
        rules->setSpacing(6);
        // Counts the rules this version can check, for the header line.
        const auto implemented =
            std::count_if(spec.rules.begin(), spec.rules.end(),
                          [](const SpecRule& rule) { return isSupportedInThisVersion(rule.id); });
        auto* rulesHeader = new QHBoxLayout;
        auto* rulesLabel = makeLabel(rulesTitle, 1, Theme::font(TextStyle::heading), TextInk::normal,
                                     QStringLiteral("rulesTitle"), body_);
        rulesLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        rulesHeader->addWidget(rulesLabel, 0, Qt::AlignBottom);
        // Reads, for example, "12 rows · 9 implemented in this version" for twelve rules of which
        // nine are supported.
        rulesHeader->addWidget(
            makeLabel(
                QString::fromStdString(NumberText::integer(static_cast<std::int64_t>(spec.rules.size()))) +
                    rowsInfix + QString::fromStdString(NumberText::integer(implemented)) + implementedSuffix,
                1, Theme::font(TextStyle::small), TextInk::dimmed, QStringLiteral("rulesCount"), body_),
            1, Qt::AlignBottom);
        rules->addLayout(rulesHeader);

        // The rules table is a rounded panel on the text background with a divider after every
        // row, the last one included.
        auto* table = new RoundedPanel(&RoundedPanel::textBackground, true, cornerRadius, body_);
        table->setObjectName(QStringLiteral("rulesTable"));
        auto* tableLayout = new QVBoxLayout(table);
        tableLayout->setContentsMargins(0, 0, 0, 0);
        tableLayout->setSpacing(0);
        for (const SpecRule& rule : spec.rules) {
            auto* row =
                new SpecRuleRow(rule, QString::fromStdString(Presentation::sourceBadge(rule, spec)), table);
            // Each handler holds its own copy of the rule, and its connection goes away when
            // rebuild deletes the row.
            connect(row, &SpecRuleRow::changeThresholdRequested, this, [this, rule] { openEditor(rule); });
            connect(row, &SpecRuleRow::restoreDefaultRequested, this, [this, rule] { askRestore(rule); });
            tableLayout->addWidget(row);
            tableLayout->addWidget(new Divider(table));
        }
        rules->addWidget(table);
        layout->addLayout(rules);
    }
    layout->addStretch();
    contentLayout_->addWidget(body_);
}

void SpecDetailView::openEditor(const SpecRule& rule)
{
    // Reached only from a row, and rows exist only while shown_ holds a spec.
    editor_ = new ThresholdEditor(model_, *shown_, rule, this);
    // The handler keeps its own copy of the pointer because it clears editor_ first; it refocuses
    // by rule id because an edit rebuilds the body and replaces the row.
    connect(editor_, &QDialog::finished, this, [this, editor = editor_, id = rule.id] {
        editor_ = nullptr;
        editor->deleteLater();
        focusRow(id);
    });
    // open() shows the editor without blocking, so refresh keeps running while the editor is open.
    editor_->open();
}

void SpecDetailView::askRestore(const SpecRule& rule)
{
    auto* box = new QMessageBox(this);
    restoreConfirmation_ = box;
    box->setObjectName(QStringLiteral("restoreConfirmation"));
    // Window-modal: only this window is blocked while the question is open.
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    // Plain text keeps the rule code and messages from being read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(restoreTitle);
    box->setText(restoreTitle);
    // The informative text starts with the rule's short code, such as a code followed by the
    // sentence about using the original threshold.
    box->setInformativeText(QString::fromUtf8(shortCode(rule.id)) + restoreMessageSuffix);
    QPushButton* restore = box->addButton(restoreText, QMessageBox::DestructiveRole);
    restore->setObjectName(QStringLiteral("confirmRestoreButton"));
    restore->setAccessibleName(restoreText);
    QPushButton* cancel = box->addButton(cancelText, QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelRestoreButton"));
    cancel->setAccessibleName(cancelText);
    // Enter confirms the restore and Escape cancels it.
    box->setDefaultButton(restore);
    box->setEscapeButton(cancel);
    connect(box, &QMessageBox::finished, this, [this, box, restore, id = rule.id] {
        // The clicked button is read before the box is scheduled for deletion; rejecting the box
        // from closeDialogs leaves no restore button clicked, so nothing is restored.
        const bool confirmed = box->clickedButton() == restore;
        restoreConfirmation_ = nullptr;
        box->deleteLater();
        if (confirmed) {
            // A restore that throws is reported through the model's error message and does not
            // escape the handler.
            try {
                model_.restoreRule(id);
            } catch (const std::exception& error) {
                model_.setErrorMessage(QString::fromStdString(error.what()));
            }
        }
        // Focus returns to the rule's button whether the restore happened or not.
        focusRow(id);
    });
    box->open();
}

void SpecDetailView::closeDialogs()
{
    // Rejecting emits finished, and the handlers connected above then clear the member and delete
    // the dialog later.
    if (editor_) {
        editor_->reject();
    }
    if (restoreConfirmation_) {
        restoreConfirmation_->reject();
    }
}

void SpecDetailView::focusRow(RuleID rule)
{
    // body_ stays null until the first rebuild, which happens only once a spec has been shown.
    if (!body_) {
        return;
    }
    const QString code = QString::fromUtf8(shortCode(rule));
    // Looks up the rule's button by object name within the current body; if no button matches,
    // focus stays where it is.
    if (auto* button = body_->findChild<QPushButton*>(QStringLiteral("changeThreshold:") + code)) {
        button->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace pallowmere
