/*
 * Checks that a spec rule row shows its rule's state and passes clicks upward. Each row is built
 * from rules of the built-in "us-cacd-efiling" spec, sometimes altered first. It is then checked
 * for its object name, code and title labels, status and detail text, badges and buttons. Further
 * tests check that the buttons only emit request signals and leave the rule as it was, and that a
 * long threshold summary wraps over several lines without being elided.
 */
#include "ui/SpecRuleRow.h"

#include "specs/SpecLoader.h"
#include "ui/Badge.h"
#include "ui/ClampedLabel.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace pallowmere {
namespace {

SpecRule shippedRule(RuleID id)
{
    // Indexes the loaded rule list by the enum's numeric value, so this relies on the built-in
    // spec listing its rules in RuleID order; `at` throws if the index is past the end.
    return SpecLoader::loadBuiltIn("us-cacd-efiling").rules.at(static_cast<std::size_t>(id));
}

QStringList buttonNames(const SpecRuleRow& row)
{
    QStringList names;
    // The expected lists are compared in order, so the order in which the row creates its buttons
    // is part of what these tests fix.
    for (const QPushButton* button : row.findChildren<QPushButton*>()) {
        names << button->objectName();
    }
    return names;
}

QStringList badgeTexts(const SpecRuleRow& row)
{
    QStringList texts;
    for (const Badge* badge : row.findChildren<Badge*>()) {
        texts << badge->text();
    }
    return texts;
}

TEST(SpecRuleRowTest, StatusBadgesButtonsAndThresholdLineFollowTheRule)
{
    struct Case
    {
        const char* name;
        SpecRule rule;
        QString status;
        QStringList badges;
        QStringList buttons;
        QString detail;
        TextInk titleInk;
    };
    // Variants of shipped rules: an edited rule, that same edit switched off, and an unsupported
    // rule forced on and edited with its note cleared.
    SpecRule edited = shippedRule(RuleID::fileSize);
    edited.userModified = true;
    SpecRule editedButOff = edited;
    editedButOff.enabled = false;
    SpecRule unsupportedOn = shippedRule(RuleID::pdfa);
    // Turning an unsupported rule on must not change its status or dimmed title, and with no note
    // its detail line is empty.
    unsupportedOn.enabled = true;
    unsupportedOn.userModified = true;
    unsupportedOn.note.clear();

    const std::vector<Case> cases{
        {"enabled",
         shippedRule(RuleID::fileSize),
         "Enabled",
         {"Blocking", "Court-published"},
         {"changeThreshold:R01"},
         "Threshold: Max 35.0 MB",
         TextInk::normal},
        {"edited",
         edited,
         "Enabled",
         {"Blocking", "Court-published", "Edited by you"},
         {"changeThreshold:R01", "restoreDefault:R01"},
         "Threshold: Max 35.0 MB",
         TextInk::normal},
        {"edited, turned off",
         editedButOff,
         "Not enabled in this spec",
         {"Blocking", "Court-published", "Edited by you"},
         {},
         "Threshold: Not enabled in this spec",
         TextInk::normal},
        {"turned off",
         shippedRule(RuleID::metadata),
         "Not enabled in this spec",
         {"Info", "Court-published"},
         {},
         "Threshold: Not enabled in this spec",
         TextInk::normal},
        {"not supported",
         shippedRule(RuleID::averagePageSize),
         "Not supported in this version",
         {"Not supported", "Court-published"},
         {},
         QString::fromStdString(shippedRule(RuleID::averagePageSize).note),
         TextInk::dimmed},
        {"not supported, on and edited, no note",
         unsupportedOn,
         "Not supported in this version",
         {"Not supported", "Court-published", "Edited by you"},
         {},
         QString(),
         TextInk::dimmed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument is the origin text, which shows up as the last badge before any
        // "Edited by you" badge in every case.
        const SpecRuleRow row(c.rule, QStringLiteral("Court-published"));
        const QString code = QString::fromUtf8(shortCode(c.rule.id));
        EXPECT_EQ(row.objectName(), QStringLiteral("ruleRow:") + code);
        const QList<ClampedLabel*> labels = row.findChildren<ClampedLabel*>();
        // The row is expected to hold exactly four clamped labels, with the short code first and
        // the title second.
        ASSERT_EQ(labels.size(), 4);
        EXPECT_EQ(labels.at(0)->text(), code);
        EXPECT_EQ(labels.at(1)->ink(), c.titleInk);
        EXPECT_EQ(row.findChild<ClampedLabel*>(QStringLiteral("ruleStatus"))->text(), c.status);
        EXPECT_EQ(row.findChild<ClampedLabel*>(QStringLiteral("ruleDetail"))->text(), c.detail);
        EXPECT_EQ(badgeTexts(row), c.badges);
        EXPECT_EQ(buttonNames(row), c.buttons);
    }
}

TEST(SpecRuleRowTest, ButtonsOnlyAskTheScreen)
{
    SpecRule rule = shippedRule(RuleID::fileName);
    rule.userModified = true;
    SpecRuleRow row(rule, QStringLiteral("Baseline"));
    row.show();
    QSignalSpy changes(&row, &SpecRuleRow::changeThresholdRequested);
    QSignalSpy restores(&row, &SpecRuleRow::restoreDefaultRequested);

    auto* change = row.findChild<QPushButton*>(QStringLiteral("changeThreshold:R10"));
    auto* restore = row.findChild<QPushButton*>(QStringLiteral("restoreDefault:R10"));
    ASSERT_NE(change, nullptr);
    ASSERT_NE(restore, nullptr);
    // The change button's accessible name ends in a single ellipsis character, not three dots.
    EXPECT_EQ(change->accessibleName(), QStringLiteral("Change Threshold\u2026"));
    EXPECT_EQ(restore->accessibleName(), QStringLiteral("Restore Default"));

    QTest::mouseClick(change, Qt::LeftButton);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(restores.count(), 0);
    restore->setFocus();
    // Space on the focused button is the keyboard path, so the restore request is checked without
    // the mouse.
    QTest::keyClick(restore, Qt::Key_Space);
    EXPECT_EQ(restores.count(), 1);
    // Neither click alters the row's copy of the rule; acting on the request is left to whoever
    // listens.
    EXPECT_EQ(row.rule(), rule);
}

TEST(SpecRuleRowTest, LongSummaryWrapsInsteadOfBeingCut)
{
    SpecRule rule = shippedRule(RuleID::metadata);
    rule.enabled = true;
    // Eleven field names make the metadata summary far longer than a 320-pixel row can hold on one
    // line.
    rule.params = MetadataParams{{"Title", "Author", "Subject", "Keywords", "Creator", "Producer"},
                                 {"CreationDate", "ModDate", "Trapped", "Company", "SourceModified"}};
    SpecRuleRow row(rule, QStringLiteral("Baseline"));
    // Giving the row the height it asks for at this width means any lost text would come from
    // elision, not from too little room.
    row.resize(320, row.heightForWidth(320));
    row.show();
    // Lets the pending layout and show events run, so the label has a shown text for its final
    // size.
    QCoreApplication::processEvents();

    const auto* detail = row.findChild<ClampedLabel*>(QStringLiteral("ruleDetail"));
    const QString shown = detail->shownText();
    EXPECT_GT(shown.count(QLatin1Char('\n')), 0);
    EXPECT_FALSE(shown.contains(QStringLiteral("\u2026")));
    // Joining the wrapped lines back with spaces must give the full text, so wrapping drops no
    // words.
    EXPECT_EQ(QString(shown).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified(),
              detail->text().simplified());
}

} // namespace
} // namespace pallowmere
