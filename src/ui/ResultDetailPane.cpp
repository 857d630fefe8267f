/*
 * Shows one file's result under one spec as a scrolling list of rule rows, or a prompt when either
 * is missing. setResult keeps a ShownResult: the result with each rule's evidence cut to twenty
 * items, the uncut counts, and whether any evidence has a full value. rebuild throws the content
 * away and builds it again from that state. The full-values switch only rewrites the texts that
 * rebuild recorded, meaning the button, the metadata note and the evidence labels, through
 * applyFullValues. Full values are turned off when the file changes and when the program hides the
 * pane.
 */
#include "ui/ResultDetailPane.h"

#include "base/NumberText.h"
#include "ui/Badge.h"
#include "ui/ClampedLabel.h"
#include "ui/Divider.h"
#include "ui/Icons.h"
#include "ui/Presentation.h"
#include "ui/ShownText.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>

namespace pallowmere {

namespace {

const QString selectFileText = QStringLiteral("Select a file to see every rule.");
const QString failedPrefix = QStringLiteral("Failed: ");
const QString pageReadSuffix =
    QStringLiteral(" The file is marked undetermined because not all pages could be read.");
const QString showFullValuesText = QStringLiteral("Show full values");
const QString hideFullValuesText = QStringLiteral("Hide full values");
const QString fullValuesWarningText =
    QStringLiteral("Metadata may contain party names or other sensitive information. Values are shown only "
                   "in this window; they are not saved, exported, or included in receipts.");
const QString thresholdPrefix = QStringLiteral("Threshold: ");
// Source badge for an outcome whose rule the spec does not have.
const QString missingRuleBadge = QStringLiteral("Baseline");
const QString maskedNoteText =
    QStringLiteral("Metadata values are masked. Receipts and exports never include raw metadata values.");
const QString fullNoteText = QStringLiteral(
    "Full values are shown only in this window. They are not saved, exported, or included in receipts.");
const QString separator = QStringLiteral(" \u00B7 ");

// A rule lists at most this many items, so only a page list of blank pages is cut short.
constexpr std::size_t shownEvidenceLimit = 20;

// A little tighter than the spec screen, so a laptop screen shows four rules beside ten results.
constexpr int padding = 12;
constexpr int blockSpacing = 8;
constexpr int iconSize = 14;

// Texts that come from a file or a spec are never read as markup, and are shown text.
QLabel* makeText(const QString& text, const QFont& font, const QColor& colour, bool wraps, QWidget* parent)
{
    auto* label = new QLabel(shownLine(text), parent);
    // Plain text, so angle brackets or ampersands in a file name or metadata value show as
    // written.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(wraps);
    // The colour goes into the label's own palette when the label is made, so a later palette
    // change needs a rebuild to take effect.
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
    return label;
}

bool hasFullValues(const FileCheckResult& result)
{
    // True when any evidence item of any outcome has a full value. It is computed from the uncut
    // result, so items past the cut still count.
    return std::any_of(result.outcomes.begin(), result.outcomes.end(), [](const RuleOutcome& outcome) {
        return std::any_of(outcome.evidence.begin(), outcome.evidence.end(),
                           [](const RuleEvidence& evidence) { return evidence.fullDetail.has_value(); });
    });
}

// A reason reads in its status colour, except that a pass needs no green.
StatusTone reasonTone(RuleStatus status)
{
    return status == RuleStatus::pass ? StatusTone::dimmed : Presentation::tone(status);
}

QString joined(const std::vector<std::string>& codes)
{
    QStringList texts;
    for (const std::string& code : codes) {
        texts << QString::fromStdString(code);
    }
    return texts.join(QStringLiteral(", "));
}

QString moreEvidenceText(std::int64_t count)
{
    // A rule with 25 items, of which 20 are shown, reads "and 5 more".
    return QStringLiteral("and ") + QString::fromStdString(NumberText::integer(count)) +
           QStringLiteral(" more");
}

} // namespace

ResultDetailPane::ResultDetailPane(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("detailPane"));
    setAccessibleName(QStringLiteral("Result details"));

    placeholder_ = new QWidget(this);
    auto* centred = new QVBoxLayout(placeholder_);
    auto* prompt =
        makeClampedLabel(selectFileText, 1, Theme::font(TextStyle::body), TextInk::dimmed, placeholder_);
    prompt->setObjectName(QStringLiteral("detailPlaceholder"));
    centred->addWidget(prompt, 0, Qt::AlignCenter);

    scroll_ = new QScrollArea(this);
    // The keyboard scrolls the details here, so the stop has a name like every other.
    scroll_->setObjectName(QStringLiteral("detailScroll"));
    scroll_->setAccessibleName(QStringLiteral("Result details"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll_->viewport()->setAutoFillBackground(false);

    // The prompt and the scroll area are the stack's two pages; rebuild chooses between them.
    stack_ = new QStackedLayout(this);
    stack_->addWidget(placeholder_);
    stack_->addWidget(scroll_);
}

ResultDetailPane::ShownResult ResultDetailPane::shownPart(const FileCheckResult& result)
{
    // Rows are built from the cut copy. The counts come from the uncut outcomes in the same order,
    // so rebuild pairs each outcome with its count by index.
    ShownResult shown{result.withEvidenceCut(shownEvidenceLimit), {}, hasFullValues(result)};
    shown.evidenceCounts.reserve(result.outcomes.size());
    for (const RuleOutcome& outcome : result.outcomes) {
        shown.evidenceCounts.push_back(outcome.evidence.size());
    }
    return shown;
}

void ResultDetailPane::setResult(const std::optional<FileCheckResult>& result,
                                 const std::optional<Spec>& spec)
{
    // An empty optional becomes a null pointer, which is handled as nothing to show.
    setResult(result ? &*result : nullptr, spec);
}

void ResultDetailPane::setResult(const FileCheckResult* result, const std::optional<Spec>& spec)
{
    // A result is shown only together with a spec; either one alone leaves the prompt.
    const bool bothShown = result != nullptr && spec;
    std::optional<ShownResult> shown;
    if (bothShown) {
        shown = shownPart(*result);
    }
    // When the shown part and the spec equal the current ones, nothing changes: the widgets stay
    // and so does the full-values choice. With nothing shown, a spec that is already empty
    // likewise means no change.
    if (shown == result_ && (bothShown ? spec_ == spec : !spec_)) {
        return;
    }
    // Full values belong to one file; they never carry over to the next.
    if (!shown || !result_ || shown->result.path != result_->result.path) {
        // When nothing was shown before, nothing is shown now, or the path differs, the values are
        // masked again. A new result for the same path keeps the choice.
        showFullValues_ = false;
    }
    result_ = std::move(shown);
    // The spec is kept only alongside a result, so the two stay in step for rebuild.
    spec_ = bothShown ? spec : std::nullopt;
    rebuild();
}

QString ResultDetailPane::evidenceLine(const RuleEvidence& evidence, bool showFullValues)
{
    QString line;
    // Page and field lead the line when present, each followed by the separator, as in "Page 3 · "
    // and then the detail.
    if (evidence.page) {
        line += QStringLiteral("Page ") + QString::number(*evidence.page) + separator;
    }
    if (evidence.field) {
        line += QString::fromStdString(*evidence.field) + separator;
    }
    // The full value is used only when the switch is on and this evidence has one; otherwise the
    // masked detail is shown.
    const bool full = showFullValues && evidence.fullDetail;
    return shownEvidence(line + QString::fromStdString(full ? *evidence.fullDetail : evidence.detail));
}

void ResultDetailPane::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The status colours of the shown texts are taken from the palette when they are made.
    if (event->type() == QEvent::PaletteChange && result_) {
        rebuild();
    }
}

void ResultDetailPane::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Only a hide by the program masks the values again. A spontaneous hide coming from the window
    // system, such as minimising, keeps them.
    if (!event->spontaneous()) {
        setShowFullValues(false);
    }
}

void ResultDetailPane::setShowFullValues(bool show)
{
    // Nothing to do when the state is already the one asked for.
    if (show == showFullValues_) {
        return;
    }
    showFullValues_ = show;
    applyFullValues();
}

void ResultDetailPane::applyFullValues()
{
    // The button and the note exist only for some results, so each is updated only when rebuild
    // made it.
    if (fullValuesButton_ != nullptr) {
        const QString title = showFullValues_ ? hideFullValuesText : showFullValuesText;
        fullValuesButton_->setText(title);
        fullValuesButton_->setAccessibleName(title);
    }
    if (metadataNote_ != nullptr) {
        metadataNote_->setText(showFullValues_ ? fullNoteText : maskedNoteText);
    }
    // Rewrites every recorded evidence label in place, without a rebuild.
    for (const ShownEvidence& shown : evidence_) {
        shown.label->setText(evidenceLine(shown.evidence, showFullValues_));
    }
}

void ResultDetailPane::rebuild()
{
    // These pointers refer to widgets of the content that is about to be deleted, so they are
    // cleared before anything else.
    fullValuesButton_ = nullptr;
    metadataNote_ = nullptr;
    evidence_.clear();
    if (!result_ || !spec_) {
        // takeWidget hands back the old content, which is deleted here. On the other path,
        // setWidget deletes the old content when it installs the new one.
        delete scroll_->takeWidget();
        stack_->setCurrentWidget(placeholder_);
        return;
    }
    const FileCheckResult& result = result_->result;
    // Colours are read from the pane's palette once per rebuild; changeEvent rebuilds when the
    // palette changes.
    const QPalette& colours = palette();

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("detailContent"));
    content->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(blockSpacing);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* name = makeClampedLabel(QString::fromStdString(result.fileName), 2,
                                  Theme::font(TextStyle::title, QFont::DemiBold), TextInk::normal, content);
    name->setObjectName(QStringLiteral("detailFileName"));
    header->addWidget(name, 1, Qt::AlignTop);
    header->addSpacing(8);
    auto* conclusion =
        makeText(QString::fromUtf8(label(result.conclusion)), Theme::font(TextStyle::compact, QFont::Bold),
                 Theme::color(Presentation::tone(result.conclusion), colours), false, content);
    conclusion->setObjectName(QStringLiteral("detailConclusion"));
    header->addWidget(conclusion, 0, Qt::AlignTop);
    layout->addLayout(header);

    auto* facts = new QHBoxLayout;
    facts->setSpacing(12);
    const QFont caption = Theme::font(TextStyle::small);
    auto* pages = makeText(QString::fromStdString(Presentation::pagesText(result.pageCount)), caption,
                           Theme::dimmed(colours), false, content);
    pages->setObjectName(QStringLiteral("detailPages"));
    facts->addWidget(pages);
    auto* size = makeText(QString::fromStdString(Presentation::sizeText(result.byteSize)), caption,
                          Theme::dimmed(colours), false, content);
    size->setObjectName(QStringLiteral("detailSize"));
    facts->addWidget(size);
    const std::vector<std::string> failed = result.failedRuleCodes();
    // The failed list appears only when there are failed rule codes.
    if (!failed.empty()) {
        auto* failedText = makeText(failedPrefix + joined(failed), caption,
                                    Theme::color(StatusTone::red, colours), false, content);
        failedText->setObjectName(QStringLiteral("detailFailed"));
        facts->addWidget(failedText);
    }
    facts->addStretch(1);
    layout->addLayout(facts);

    // Only when some pages could not be read: the failure's message, followed by the sentence that
    // explains why the file is undetermined.
    if (result.pageReadFailure) {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        auto* icon = new QLabel(content);
        icon->setPixmap(Icons::warning().pixmap(iconSize, iconSize));
        line->addWidget(icon, 0, Qt::AlignTop);
        auto* text = makeText(QString::fromStdString(result.pageReadFailure->message()) + pageReadSuffix,
                              caption, Theme::color(StatusTone::orange, colours), true, content);
        text->setObjectName(QStringLiteral("pageReadFailure"));
        line->addWidget(text, 1);
        layout->addLayout(line);
    }

    // The switch and its warning are made only when some evidence, shown or cut, has a full value.
    if (result_->hasFullValues) {
        auto* switchBlock = new QVBoxLayout;
        switchBlock->setSpacing(4);
        fullValuesButton_ = new QPushButton(content);
        fullValuesButton_->setObjectName(QStringLiteral("fullValuesButton"));
        fullValuesButton_->setFont(Theme::font(TextStyle::small));
        fullValuesButton_->setAutoDefault(false);
        connect(fullValuesButton_, &QPushButton::clicked, this,
                [this] { setShowFullValues(!showFullValues_); });
        switchBlock->addWidget(fullValuesButton_, 0, Qt::AlignLeft);
        auto* warning = makeText(fullValuesWarningText, Theme::font(TextStyle::smallest),
                                 Theme::color(StatusTone::orange, colours), true, content);
        warning->setObjectName(QStringLiteral("fullValuesWarning"));
        switchBlock->addWidget(warning);
        layout->addLayout(switchBlock);
    }

    layout->addWidget(new Divider(content));
    auto* rows = new QVBoxLayout;
    rows->setSpacing(0);
    // Rows follow the outcome order, with a divider after each one. evidenceCounts holds one entry
    // per outcome of the same result, so the index pairs each outcome with its count.
    for (std::size_t index = 0; index < result.outcomes.size(); ++index) {
        rows->addWidget(makeOutcomeRow(result.outcomes[index], result_->evidenceCounts[index], content));
        rows->addWidget(new Divider(content));
    }
    layout->addLayout(rows);
    layout->addStretch(1);

    // The button, the note and the evidence labels were all made without text; this fills them for
    // the current full-values state.
    applyFullValues();
    scroll_->setWidget(content);
    // The scroll area fills its widget's background; the details lie on the pane's text background.
    content->setAutoFillBackground(false);
    stack_->setCurrentWidget(scroll_);
}

QWidget* ResultDetailPane::makeOutcomeRow(const RuleOutcome& outcome, std::size_t evidenceCount,
                                          QWidget* parent)
{
    const QPalette& colours = palette();
    // The spec may lack a rule for this outcome. The row then gets the "Baseline" badge, no edited
    // badge and no threshold line.
    const std::optional<SpecRule> rule = spec_->rule(outcome.rule);
    const QString code = QString::fromUtf8(shortCode(outcome.rule));

    auto* row = new QWidget(parent);
    // The object name carries the rule's short code, so each row can be found by its rule.
    row->setObjectName(QStringLiteral("outcomeRow:") + code);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(5);

    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(makeText(code, Theme::monospaceFont(TextStyle::small, QFont::Bold),
                              Theme::color(TextInk::normal, colours), false, row));
    title->addWidget(makeText(QString::fromStdString(Presentation::title(outcome.rule)),
                              Theme::font(TextStyle::compact, QFont::DemiBold),
                              Theme::color(TextInk::normal, colours), false, row));
    title->addStretch(1);
    title->addSpacing(6);
    auto* status = makeText(QString::fromStdString(Presentation::label(outcome.status)),
                            Theme::font(TextStyle::small, QFont::DemiBold),
                            Theme::color(Presentation::tone(outcome.status), colours), false, row);
    status->setObjectName(QStringLiteral("outcomeStatus"));
    title->addWidget(status);
    layout->addLayout(title);

    auto* badges = new QHBoxLayout;
    badges->setSpacing(6);
    badges->addWidget(makeSeverityBadge(outcome.severity, row));
    const QString badge =
        rule ? QString::fromStdString(Presentation::sourceBadge(*rule, *spec_)) : missingRuleBadge;
    badges->addWidget(makeSourceBadge(badge, row));
    if (rule && rule->userModified) {
        badges->addWidget(makeEditedByYouBadge(row));
    }
    badges->addStretch(1);
    layout->addLayout(badges);

    const QFont caption = Theme::font(TextStyle::small);
    if (rule) {
        auto* threshold =
            makeText(thresholdPrefix + QString::fromStdString(Presentation::thresholdSummary(*rule)), caption,
                     Theme::dimmed(colours), true, row);
        threshold->setObjectName(QStringLiteral("outcomeThreshold"));
        layout->addWidget(threshold);
    }

    if (!outcome.evidence.empty()) {
        auto* evidence = new QVBoxLayout;
        evidence->setSpacing(2);
        evidence->setContentsMargins(0, 1, 0, 0);
        for (const RuleEvidence& item : outcome.evidence) {
            // Made empty and recorded with its evidence; applyFullValues sets the masked or full
            // text.
            auto* line = makeText(QString(), caption, Theme::dimmed(colours), true, row);
            line->setObjectName(QStringLiteral("evidence"));
            // Selectable so that evidence can be copied with the mouse.
            line->setTextInteractionFlags(Qt::TextSelectableByMouse);
            evidence->addWidget(line);
            evidence_.push_back({line, item});
        }
        // The row holds the cut evidence and evidenceCount is the uncut size, so a shorter list
        // ends with an "and N more" line.
        if (outcome.evidence.size() < evidenceCount) {
            const auto rest = static_cast<std::int64_t>(evidenceCount - outcome.evidence.size());
            auto* more = makeText(moreEvidenceText(rest), caption, Theme::dimmed(colours), true, row);
            more->setObjectName(QStringLiteral("evidenceMore"));
            evidence->addWidget(more);
        }
        layout->addLayout(evidence);
    }

    // The reason appears only when the outcome gives one, coloured by reasonTone.
    if (outcome.reason) {
        auto* reason = makeText(QString::fromStdString(*outcome.reason), caption,
                                Theme::color(reasonTone(outcome.status), colours), true, row);
        reason->setObjectName(QStringLiteral("outcomeReason"));
        layout->addWidget(reason);
    }

    if (outcome.rule == RuleID::metadata) {
        // Made empty for applyFullValues to fill. The pointer keeps the note of the last metadata
        // row made.
        metadataNote_ =
            makeText(QString(), Theme::font(TextStyle::smallest), Theme::faint(colours), true, row);
        metadataNote_->setObjectName(QStringLiteral("metadataNote"));
        layout->addWidget(metadataNote_);
    }
    return row;
}

} // namespace pallowmere
