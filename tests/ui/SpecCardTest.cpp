/*
 * Checks a single SpecCard built from a built-in spec: which labels it shows, its badge, its
 * accessible role and name, how clicks count, and how long texts are cut. The fixture shows the
 * card at 300 × 120 so visibility and layout are real. The texts helper collects the visible
 * labels in child order, which the tests treat as the card's reading order.
 */
#include "ui/SpecCard.h"

#include "specs/SpecLoader.h"
#include "ui/Badge.h"
#include "ui/ClampedLabel.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace pallowmere {
namespace {

// Hidden labels are left out, so a line the card hides for a spec does not appear in the expected
// list.
QStringList texts(const SpecCard& card)
{
    QStringList shown;
    for (const ClampedLabel* label : card.findChildren<ClampedLabel*>()) {
        if (label->isVisible()) {
            shown << label->text();
        }
    }
    return shown;
}

class SpecCardTest : public testing::Test
{
protected:
    SpecCardTest()
    {
        card.resize(300, 120);
        // Showing the card gives it a window handle, which the click test sends its mouse events
        // through.
        card.show();
    }

    Spec spec = SpecLoader::loadBuiltIn("us-cacd-efiling");
    SpecCard card{spec};
};

TEST_F(SpecCardTest, ShowsTheSpecAsOneAccessibleButton)
{
    EXPECT_EQ(card.objectName(), QStringLiteral("specCard:us-cacd-efiling"));
    EXPECT_EQ(texts(card),
              (QStringList{QString::fromStdString(spec.name), QString::fromStdString(spec.issuer),
                           QString::fromStdString(spec.ruleOriginSummary()),
                           QStringLiteral("Checked 2026-12-17"), QStringLiteral("View rules\u2026")}));
    EXPECT_EQ(card.findChild<Badge*>()->text(), QStringLiteral("Court rules + baseline"));
    EXPECT_GE(card.height(), 78);

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&card);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromStdString(spec.name));
}

TEST_F(SpecCardTest, ImportedSpecSaysSoAndEmptyCheckedDateStaysEmpty)
{
    // An imported spec with an empty checked date: the "Checked " prefix still shows with nothing
    // after it, and "Imported" takes the place before the last label.
    Spec imported = spec.markedUserProvided();
    imported.source.checkedAt.clear();
    card.setSpec(imported);

    const QStringList shown = texts(card);
    EXPECT_TRUE(shown.contains(QStringLiteral("Checked ")));
    EXPECT_EQ(shown.mid(shown.size() - 2),
              (QStringList{QStringLiteral("Imported"), QStringLiteral("View rules\u2026")}));
    EXPECT_EQ(card.findChild<Badge*>()->text(), QStringLiteral("Baseline"));
}

TEST_F(SpecCardTest, AClickAnywhereOnAnEnabledCardIsOneClick)
{
    QSignalSpy clicks(&card, &SpecCard::clicked);
    // Through the window, so the texts on the card get their chance to take the click.
    auto* viewRules = card.findChildren<ClampedLabel*>().last();
    ASSERT_EQ(viewRules->text(), QStringLiteral("View rules\u2026"));
    // Sent to the window rather than the card, the first click lands on a child label; a count of
    // two after both clicks shows the label lets the card take the click.
    QTest::mouseClick(card.windowHandle(), Qt::LeftButton, {}, viewRules->geometry().center());
    QTest::mouseClick(card.windowHandle(), Qt::LeftButton, {}, QPoint(card.width() - 3, card.height() - 3));
    EXPECT_EQ(clicks.count(), 2);

    // Once the card is disabled, a click in its centre adds nothing to the count.
    card.setEnabled(false);
    QTest::mouseClick(card.windowHandle(), Qt::LeftButton, {}, card.rect().center());
    EXPECT_EQ(clicks.count(), 2);
}

TEST_F(SpecCardTest, LongTextsAreCutAfterTheirLastLine)
{
    // Six repeats are far wider than the 300 px card, so the name must be cut to two lines and the
    // issuer to one, each ending in an ellipsis.
    spec.name = QString(QStringLiteral("United States District Court ")).repeated(6).toStdString();
    spec.issuer = spec.name;
    card.setSpec(spec);
    // Lets the labels lay out at the new text before their shown text is read.
    QCoreApplication::processEvents();

    const QList<ClampedLabel*> labels = card.findChildren<ClampedLabel*>();
    // In child order the first label is the name and the second the issuer; shownText is the
    // clamped text, with a newline between wrapped lines.
    const QStringList name = labels.at(0)->shownText().split(QLatin1Char('\n'));
    EXPECT_EQ(name.size(), 2);
    EXPECT_TRUE(name.last().endsWith(QStringLiteral("\u2026")));
    const QString issuer = labels.at(1)->shownText();
    EXPECT_FALSE(issuer.contains(QLatin1Char('\n')));
    EXPECT_TRUE(issuer.endsWith(QStringLiteral("\u2026")));
}

} // namespace
} // namespace pallowmere
