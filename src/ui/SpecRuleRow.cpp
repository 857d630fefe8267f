/*
 * Builds one rule's row from a copy of the rule and the text of its source badge, as three stacked
 * lines. The first holds the code, title and status. The second holds the severity, source and
 * optional "edited" badges, followed by the action buttons. The third holds the threshold summary
 * or, for a rule this version does not run, the rule's note. Whether the rule is supported, and
 * whether it is enabled, decides the ink, the opacity and which buttons exist. The buttons only
 * re-emit their clicks as the row's own signals, so the screen that owns the row performs every
 * edit.
 */
#include "ui/SpecRuleRow.h"

#include "ui/Badge.h"
#include "ui/Buttons.h"
#include "ui/ClampedLabel.h"
#include "ui/Presentation.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

namespace pallowmere {

namespace {

const QString enabledText = QStringLiteral("Enabled");
const QString notEnabledText = QStringLiteral("Not enabled in this spec");
const QString notSupportedText = QStringLiteral("Not supported in this version");
const QString thresholdPrefix = QStringLiteral("Threshold: ");
const QString changeThresholdText = QStringLiteral("Change Threshold\u2026");
const QString restoreDefaultText = QStringLiteral("Restore Default");

// Rules this version does not run are drawn faded.
constexpr double unsupportedOpacity = 0.7;

// Applies one opacity to the whole label on top of its ink, so a faded row dims its text even
// where the ink is already dimmed.
ClampedLabel* makeLabel(const QString& text, int maxLines, const QFont& font, TextInk ink, double opacity,
                        QWidget* parent)
{
    ClampedLabel* label = makeClampedLabel(text, maxLines, font, ink, parent);
    label->setOpacity(opacity);
    return label;
}

} // namespace

SpecRuleRow::SpecRuleRow(const SpecRule& rule, const QString& sourceBadge, QWidget* parent)
    : QWidget(parent)
    , rule_(rule)
{
    const bool supported = isSupportedInThisVersion(rule.id);
    // A rule that is unsupported never gets buttons, even when this spec enables it.
    const bool editable = supported && rule.enabled;
    const double opacity = supported ? 1.0 : unsupportedOpacity;
    const QString code = QString::fromUtf8(shortCode(rule.id));
    // The object name carries the short code, and the buttons below are named the same way, so
    // each row and its controls can be found by name.
    setObjectName(QStringLiteral("ruleRow:") + code);

    // Support outranks the enabled flag: an unsupported rule always reads "Not supported in this
    // version", and only supported rules show enabled or not enabled.
    const QString status = !supported ? notSupportedText : rule.enabled ? enabledText : notEnabledText;
    auto* line1 = new QHBoxLayout;
    line1->setSpacing(8);
    line1->addWidget(makeLabel(code, 1, Theme::monospaceFont(TextStyle::small, QFont::Bold),
                               supported ? TextInk::normal : TextInk::dimmed, opacity, this));
    auto* title = makeLabel(QString::fromStdString(Presentation::title(rule.id)), 1,
                            Theme::font(TextStyle::compact, QFont::DemiBold),
                            supported ? TextInk::normal : TextInk::dimmed, opacity, this);
    // A fixed policy keeps the title at its size hint; the stretch after it takes the slack, which
    // pushes the status label to the right edge.
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    line1->addWidget(title);
    line1->addStretch(1);
    line1->addSpacing(6);
    auto* statusLabel = makeLabel(status, 1, Theme::font(TextStyle::small, QFont::DemiBold),
                                  editable ? TextInk::normal : TextInk::dimmed, opacity, this);
    statusLabel->setObjectName(QStringLiteral("ruleStatus"));
    statusLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    line1->addWidget(statusLabel);

    auto* line2 = new QHBoxLayout;
    line2->setSpacing(6);
    // Severity and source badges are always shown; the "edited by you" badge is added only for
    // rules the user has modified.
    QList<Badge*> badges{makeSeverityBadge(rule.severity, this), makeSourceBadge(sourceBadge, this)};
    if (rule.userModified) {
        badges << makeEditedByYouBadge(this);
    }
    for (Badge* badge : badges) {
        badge->setOpacity(opacity);
        line2->addWidget(badge);
    }
    line2->addStretch(1);
    line2->addSpacing(6);
    // "Change Threshold…" appears for every editable rule, and "Restore Default" appears only when
    // that editable rule has also been modified.
    if (editable) {
        auto* change = makeSmallButton(changeThresholdText, QStringLiteral("changeThreshold:") + code, this);
        connect(change, &QPushButton::clicked, this, &SpecRuleRow::changeThresholdRequested);
        line2->addWidget(change);
        if (rule.userModified) {
            auto* restore =
                makeSmallButton(restoreDefaultText, QStringLiteral("restoreDefault:") + code, this);
            connect(restore, &QPushButton::clicked, this, &SpecRuleRow::restoreDefaultRequested);
            line2->addWidget(restore);
        }
    }

    // Unsupported rules have no threshold to summarise, so their note takes the third line
    // instead.
    const QString detail =
        supported ? thresholdPrefix + QString::fromStdString(Presentation::thresholdSummary(rule))
                  : QString::fromStdString(rule.note);
    // A long summary wraps onto as many lines as it needs.
    auto* line3 = makeLabel(detail, std::numeric_limits<int>::max(), Theme::font(TextStyle::small),
                            TextInk::dimmed, opacity, this);
    line3->setObjectName(QStringLiteral("ruleDetail"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 9, 12, 9);
    layout->setSpacing(5);
    layout->addLayout(line1);
    layout->addLayout(line2);
    layout->addWidget(line3);
}

} // namespace pallowmere
