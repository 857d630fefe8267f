/*
 * Tests the menu bar that MenuCommands builds over a real AppModel whose edges are fakes. It
 * checks which items each menu shows and enables in each model and update-checker state, and what
 * triggering an item asks of the model, the checker and the file choosers. Menus are read through
 * items(), which turns the visible entries into strings, and single entries are reached by object
 * name through action().
 */
#include "ui/MenuCommands.h"

#include "AppModelTestSupport.h"
#include "ui/CommandActions.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace pallowmere {
namespace {

// The visible items of a menu as a person reads them, a disabled one marked.
std::vector<std::string> items(const QMenu& menu)
{
    std::vector<std::string> texts;
    for (const QAction* action : menu.actions()) {
        // Hidden actions and separators are left out, so an entry that a state hides, such as the
        // update item, drops out of the list instead of showing as a blank.
        if (action->isVisible() && !action->isSeparator()) {
            // For example, a disabled "Export Receipt…" is listed as "Export Receipt… (disabled)",
            // so one string comparison checks both the text and the enabled state.
            texts.push_back(action->text().toStdString() + (action->isEnabled() ? "" : " (disabled)"));
        }
    }
    return texts;
}

// Looks through the items of every top-level menu for the first one whose object name matches;
// returns null when no item carries that name.
QAction* action(const QMenuBar& menuBar, const char* objectName)
{
    for (const QAction* menu : menuBar.actions()) {
        for (QAction* item : menu->menu()->actions()) {
            if (item->objectName() == QLatin1String(objectName)) {
                return item;
            }
        }
    }
    return nullptr;
}

// Members are initialised in declaration order: the fixture, then the model it makes, the checker
// reference into the fixture, the menu bar, and finally the actions and commands built on the
// model. Reordering them would use members before they exist.
class MenuCommandsTest : public testing::Test
{
protected:
    AppModelFixture fixture;
    std::unique_ptr<AppModel> model = fixture.makeModel();
    // An alias to the fixture's fake checker, so cases can set its state and call announce().
    FakeUpdateChecker& checker = *fixture.checker;
    QMenuBar menuBar;
    CommandActions actions{*model};
    MenuCommands commands{*model, actions, &menuBar};
};

TEST_F(MenuCommandsTest, HelpItemsFollowTheUpdateState)
{
    struct Case
    {
        const char* name;
        std::optional<AvailableUpdate> available;
        bool skipped;
        bool checking;
        bool manual;
        std::vector<std::string> items;
    };
    // Each row sets the checker's available update, skipped flag, checking flag and manual flag,
    // and gives the Help items expected for that state; a skipped update and an automatic check
    // both hide the update entry.
    const std::vector<Case> cases{
        {"nothing known", std::nullopt, false, false, false, {"About Pallowmere", "Check for Updates…"}},
        {"update found",
         sampleUpdate(QStringLiteral("2.4.0")),
         false,
         false,
         false,
         {"About Pallowmere", "Update Available (2.4.0)…", "Check for Updates…"}},
        {"update skipped",
         sampleUpdate(QStringLiteral("2.4.0")),
         true,
         false,
         false,
         {"About Pallowmere", "Check for Updates…"}},
        {"automatic check", std::nullopt, false, true, false, {"About Pallowmere", "Check for Updates…"}},
        {"manual check",
         sampleUpdate(QStringLiteral("2.5.0")),
         false,
         true,
         true,
         {"About Pallowmere", "Update Available (2.5.0)…", "Checking for Updates… (disabled)"}},
    };
    // Every case overwrites all four checker fields before announcing, so no state carries over
    // from the case before it. The menu is read right after announce(), with no event processing
    // in between.
    for (const Case& c : cases) {
        checker.available = c.available;
        checker.skipped = c.skipped;
        checker.checking = c.checking;
        checker.manualCheck = c.manual;
        checker.announce();
        EXPECT_EQ(items(*commands.helpMenu()), c.items) << c.name;
    }
    // No Help item may carry a keyboard shortcut in the state the last case leaves.
    for (const QAction* item : commands.helpMenu()->actions()) {
        EXPECT_TRUE(item->shortcut().isEmpty()) << item->text().toStdString();
    }
}

TEST_F(MenuCommandsTest, HelpAndEditItemsAskTheModelOrForTheSettingsWindow)
{
    // An update is announced first, so the update entry is visible and action() can find it by
    // name.
    checker.available = sampleUpdate(QStringLiteral("2.4.0"));
    checker.announce();
    QSignalSpy settings(&commands, &MenuCommands::settingsWindowRequested);

    action(menuBar, "checkForUpdatesAction")->trigger();
    EXPECT_EQ(checker.manualChecks, 1);
    EXPECT_EQ(checker.statusRequests, 0) << "no panel until the user asks for it";
    action(menuBar, "updateAvailableAction")->trigger();
    EXPECT_EQ(checker.statusRequests, 1);
    action(menuBar, "aboutAction")->trigger();
    action(menuBar, "preferencesAction")->trigger();
    // Both About and Preferences emit settingsWindowRequested, so two triggers give a count of 2.
    EXPECT_EQ(settings.count(), 2);
    EXPECT_EQ(items(*commands.editMenu()), std::vector<std::string>{"Preferences…"});
    EXPECT_EQ(action(menuBar, "preferencesAction")->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
}

TEST_F(MenuCommandsTest, FileItemsMirrorTheModelsGuards)
{
    struct Case
    {
        const char* name;
        // Each case follows the one before it.
        std::function<void()> arrange;
        std::vector<std::string> items;
    };
    // One listed file lets runCheck() start, which the "running" case needs.
    fixture.listFiles(*model, {"/filings/a.pdf"});
    const std::vector<Case> cases{
        {"idle",
         [] {},
         {"Choose Folder…", "Add Files…", "Export Receipt… (disabled)", "Import Spec…",
          "Export Spec… (disabled)", "Close Window", "Quit"}},
        {"spec detail open",
         [&] { model->showSpecDetail(model->specs().front().id); },
         {"Choose Folder…", "Add Files…", "Export Receipt… (disabled)", "Import Spec…", "Export Spec…",
          "Close Window", "Quit"}},
        {"running",
         [&] { model->runCheck(); },
         {"Choose Folder… (disabled)", "Add Files… (disabled)", "Export Receipt… (disabled)",
          "Import Spec… (disabled)", "Export Spec… (disabled)", "Close Window", "Quit"}},
        {"results shown",
         [&] { model->cancelRun(); },
         {"Choose Folder… (disabled)", "Add Files… (disabled)", "Export Receipt…", "Import Spec…",
          "Export Spec… (disabled)", "Close Window", "Quit"}},
    };
    for (const Case& c : cases) {
        c.arrange();
        EXPECT_EQ(items(*commands.fileMenu()), c.items) << c.name;
    }
}

TEST_F(MenuCommandsTest, FileItemsRunTheModelsActions)
{
    // Each trigger records one request with the fake open-file chooser, in trigger order: a single
    // folder, several files, then one spec file.
    action(menuBar, "chooseFolderAction")->trigger();
    action(menuBar, "addFilesAction")->trigger();
    action(menuBar, "importSpecAction")->trigger();
    const auto& opened = fixture.openFileChooser->requests;
    ASSERT_EQ(opened.size(), 3U);
    EXPECT_EQ(opened[0].selection, OpenFileRequest::Selection::oneFolder);
    EXPECT_EQ(opened[1].selection, OpenFileRequest::Selection::files);
    EXPECT_EQ(opened[2].selection, OpenFileRequest::Selection::oneFile);

    // Export Spec is only enabled while a spec's detail is open, and Export Receipt only once
    // results exist, which cancelling a started run provides.
    model->showSpecDetail(model->specs().front().id);
    action(menuBar, "exportSpecAction")->trigger();
    fixture.listFiles(*model, {"/filings/a.pdf"});
    model->runCheck();
    model->cancelRun();
    action(menuBar, "exportReceiptAction")->trigger();
    const auto& saved = fixture.saveLocationChooser->requests;
    ASSERT_EQ(saved.size(), 2U);
    // The spec is saved as JSON and the receipt as PDF, in the order the two items were triggered.
    EXPECT_EQ(saved[0].mimeType, "application/json");
    EXPECT_EQ(saved[1].mimeType, "application/pdf");
}

} // namespace
} // namespace pallowmere
