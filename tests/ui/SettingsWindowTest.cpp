/*
 * Drives the settings window against a fake update checker and reads back what it shows. The
 * fixture sets a version, has the checker announce its state and shows the window. Each test then
 * changes the checker's fields and calls announce again, so the window is only expected to follow
 * after that call. One test walks a table of update states through the About section; the other
 * checks that its buttons reach the checker and that Escape hides the window.
 */
#include "ui/SettingsWindow.h"

#include "AppModelTestSupport.h"
#include "ui/ClampedLabel.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace pallowmere {
namespace {

class SettingsWindowTest : public testing::Test
{
protected:
    // The version is set before the first announce so the version label has it. The window is
    // shown because isVisible on a child button is only true once its window is shown.
    SettingsWindowTest()
    {
        checker.version = QStringLiteral("1.2.0");
        checker.announce();
        window.showAndRaise();
    }

    // Looks a ClampedLabel up by object name; a name with no such label would dereference null, so
    // every name used here must exist in the window.
    std::string value(const char* objectName) const
    {
        return window.findChild<ClampedLabel*>(QString::fromLatin1(objectName))->text().toStdString();
    }
    QPushButton* button(const char* objectName) const
    {
        return window.findChild<QPushButton*>(QString::fromLatin1(objectName));
    }

    AppModelFixture fixture;
    // Members initialise in declaration order: the fixture comes first so this reference and the
    // model can use it, and the window comes last because it is built from the model.
    FakeUpdateChecker& checker = *fixture.checker;
    std::unique_ptr<AppModel> model = fixture.makeModel();
    SettingsWindow window{*model};
};

TEST_F(SettingsWindowTest, AboutSectionFollowsTheUpdateState)
{
    ASSERT_NE(window.findChild<QGroupBox*>(QStringLiteral("aboutSection")), nullptr);
    EXPECT_EQ(window.width(), SettingsWindow::fixedWidth);
    EXPECT_EQ(value("appVersion"), "1.2.0");

    struct Case
    {
        const char* name;
        std::optional<AvailableUpdate> available;
        bool skipped;
        bool checking;
        bool manual;
        std::string status;
        std::string checkButton;
        bool checkEnabled;
        bool showUpdate;
    };
    // Each row pairs a checker state with what the window should show. The two checking rows
    // differ only in the manual flag, and only the manual one disables the button and changes its
    // text; a skipped update gets a suffix but still shows its button.
    const std::vector<Case> cases{
        {"never checked", std::nullopt, false, false, false, "Not checked", "Check for Updates…", true,
         false},
        {"automatic check", std::nullopt, false, true, false, "Not checked", "Check for Updates…", true,
         false},
        {"manual check", std::nullopt, false, true, true, "Not checked", "Checking…", false, false},
        {"update found", sampleUpdate(QStringLiteral("2.4.0")), false, false, false,
         "Update available (2.4.0)", "Check for Updates…", true, true},
        {"update skipped", sampleUpdate(QStringLiteral("2.4.0")), true, false, false,
         "Update available (2.4.0) · Skipped", "Check for Updates…", true, true},
    };
    // All rows run on one window and one checker, so every row sets all four fields before
    // announcing; a field left over from the row before would otherwise carry into the next case.
    for (const Case& c : cases) {
        checker.available = c.available;
        checker.skipped = c.skipped;
        checker.checking = c.checking;
        checker.manualCheck = c.manual;
        checker.announce();
        EXPECT_EQ(value("updateStatus"), c.status) << c.name;
        EXPECT_EQ(button("checkForUpdatesButton")->text().toStdString(), c.checkButton) << c.name;
        EXPECT_EQ(button("checkForUpdatesButton")->isEnabled(), c.checkEnabled) << c.name;
        EXPECT_EQ(button("showUpdateButton")->isVisible(), c.showUpdate) << c.name;
    }
}

TEST_F(SettingsWindowTest, ButtonsAskTheModel)
{
    checker.available = sampleUpdate(QStringLiteral("2.4.0"));
    checker.skipped = true;
    checker.announce();

    QTest::mouseClick(button("checkForUpdatesButton"), Qt::LeftButton);
    // The fake counts calls, so each count of one means exactly one request per click.
    EXPECT_EQ(checker.manualChecks, 1);
    QTest::mouseClick(button("showUpdateButton"), Qt::LeftButton);
    EXPECT_EQ(checker.statusRequests, 1) << "a skipped update can still be shown";

    // Escape goes to the active window, so the test waits for activation before sending the key.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

} // namespace
} // namespace pallowmere
