/*
 * Tests the main window's batch controls row against the application model: which buttons are
 * enabled or shown in each batch state, that each control calls its model action, the keyboard
 * shortcut for running a check, the folder and status texts, and the names given to assistive
 * technology. Every test builds its window first, then drives it either with simulated clicks and
 * keys or by calling the model directly, and reads the results back from the fixture's fake
 * chooser, engine and desktop.
 */
#include "MainWindowTestSupport.h"
#include "TemporaryFolder.h"
#include "ui/ClampedLabel.h"
#include "ui/SpecCard.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>

namespace pallowmere {
namespace {

using testing::MainWindowTest;

// Each test starts with the window already made; receiptFolder gives saved receipts a place that
// is removed when the test ends.
class BatchControlsTest : public MainWindowTest
{
protected:
    BatchControlsTest() { makeWindow(); }

    QPushButton& button(const char* name) const { return find<QPushButton>(QString::fromLatin1(name)); }
    QString label(const char* name) const { return find<ClampedLabel>(QString::fromLatin1(name)).text(); }

    testing::TemporaryFolder receiptFolder;
};

// What the controls row shows in each state of a batch, written out, and checked against the model's
// own guards so that a disabled control never hides an action the model would take.
TEST_F(BatchControlsTest, EnabledStatesFollowTheBatchAndMirrorTheModel)
{
    // One row of the state table; the fields are filled by brace initialisation in this order, so
    // adding a field means updating every check call below.
    struct Expected
    {
        const char* state;
        bool gathering;  // Choose Folder…, Add Files…, the cards
        bool subfolders; // the toggle
        bool cancelShown;
        bool runEnabled;
        const char* runText;
        bool exportEnabled;
        bool revealShown;
    };
    // SCOPED_TRACE tags each failure with the state name, so a mismatch points at the row that
    // failed.
    const auto check = [&](const Expected& expected) {
        SCOPED_TRACE(expected.state);
        EXPECT_EQ(button("chooseFolderButton").isEnabled(), expected.gathering);
        EXPECT_EQ(button("addFilesButton").isEnabled(), expected.gathering);
        EXPECT_EQ(find<SpecCard>(QStringLiteral("specCard:us-cacd-efiling")).isEnabled(), expected.gathering);
        EXPECT_EQ(find<QCheckBox>(QStringLiteral("includeSubfoldersToggle")).isEnabled(),
                  expected.subfolders);
        EXPECT_EQ(button("cancelButton").isVisible(), expected.cancelShown);
        EXPECT_EQ(button("runCheckButton").isEnabled(), expected.runEnabled);
        EXPECT_EQ(button("runCheckButton").text(), QString::fromUtf8(expected.runText));
        EXPECT_EQ(button("runCheckButton").accessibleName(), QString::fromUtf8(expected.runText));
        EXPECT_EQ(button("exportReceiptButton").isEnabled(), expected.exportEnabled);
        EXPECT_EQ(button("showInFolderButton").isVisible(), expected.revealShown);
        EXPECT_EQ(find<QProgressBar>(QStringLiteral("statusProgress")).isVisible(), model->isRunning());

        // These three compare the controls with the model's own guards rather than with the table,
        // so the table and the model must agree for the test to pass.
        EXPECT_EQ(button("runCheckButton").isEnabled(), model->canRunCheck());
        EXPECT_EQ(button("exportReceiptButton").isEnabled(), model->hasResults());
        EXPECT_EQ(button("chooseFolderButton").isEnabled(), !model->isRunning() && !model->hasResults());
    };

    // Each state is reached from the one before it, so the order of these calls matters.
    check({"no files", true, true, false, false, "Run Check", false, false});
    listFiles();
    check({"files listed", true, true, false, true, "Run Check", false, false});
    model->runCheck();
    check({"running", false, false, true, false, "Checking…", false, false});
    model->cancelRun();
    // After a cancel the partial results stay on screen: gathering is locked because hasResults is
    // true, yet the subfolders toggle is enabled again and Export Receipt becomes available.
    check({"cancelled batch shown", false, true, false, false, "Run Check", true, false});
    fixture.saveReceipt(*model, receiptFolder.path() / "receipt.pdf");
    // Show in Folder appears only once a receipt has actually been saved.
    check({"receipt saved", false, true, false, false, "Run Check", true, true});
    model->startOver();
    check({"started over", true, true, false, true, "Run Check", false, false});
}

TEST_F(BatchControlsTest, EachControlCallsItsModelAction)
{
    // With no answers queued the two clicks only record requests, one per button, in click order.
    fixture.openFileChooser->answers = {};
    QTest::mouseClick(&button("chooseFolderButton"), Qt::LeftButton);
    QTest::mouseClick(&button("addFilesButton"), Qt::LeftButton);
    ASSERT_EQ(fixture.openFileChooser->requests.size(), 2U);
    EXPECT_EQ(fixture.openFileChooser->requests[0].selection, OpenFileRequest::Selection::oneFolder);
    EXPECT_EQ(fixture.openFileChooser->requests[1].selection, OpenFileRequest::Selection::files);

    // Checks the binding both ways: a click on the toggle sets the model, and a change made
    // through the model unticks the box.
    QTest::mouseClick(&find<QCheckBox>(QStringLiteral("includeSubfoldersToggle")), Qt::LeftButton);
    EXPECT_TRUE(model->includeSubfolders());
    model->setIncludeSubfolders(false);
    EXPECT_FALSE(find<QCheckBox>(QStringLiteral("includeSubfoldersToggle")).isChecked());

    listFiles();
    QTest::mouseClick(&button("runCheckButton"), Qt::LeftButton);
    // runs holds one entry for each run the engine has started, so its size counts clicks that
    // really started a check.
    ASSERT_EQ(fixture.engine->runs.size(), 1U);
    EXPECT_TRUE(model->isRunning());
    QTest::mouseClick(&button("cancelButton"), Qt::LeftButton);
    EXPECT_FALSE(model->isRunning());
    EXPECT_TRUE(model->hasResults());

    QTest::mouseClick(&button("exportReceiptButton"), Qt::LeftButton);
    EXPECT_EQ(fixture.saveLocationChooser->requests.size(), 1U) << "the receipt asks where to go";
    fixture.saveReceipt(*model, receiptFolder.path() / "receipt.pdf");
    QTest::mouseClick(&button("showInFolderButton"), Qt::LeftButton);
    EXPECT_EQ(fixture.desktop->shownInFolder,
              std::vector<std::filesystem::path>{receiptFolder.path() / "receipt.pdf"});
}

TEST_F(BatchControlsTest, CtrlReturnRunsTheCheckOnlyWhenItCanRun)
{
    // With no files listed the shortcut does nothing, because canRunCheck is false.
    QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(fixture.engine->runs.empty()) << "no files";

    listFiles();
    QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(fixture.engine->runs.size(), 1U);
    EXPECT_EQ(fixture.engine->runs[0]->files, model->files());

    // Keypad Enter counts as the same shortcut; it is pressed while the check runs, so the run
    // count must stay at one.
    QTest::keyClick(window.get(), Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier);
    EXPECT_EQ(fixture.engine->runs.size(), 1U) << "running";
    model->cancelRun();
    QTest::keyClick(window.get(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(fixture.engine->runs.size(), 1U) << "results shown";
}

TEST_F(BatchControlsTest, FolderAndStatusTexts)
{
    EXPECT_EQ(label("folderText"), QStringLiteral("Drop PDFs or a folder here"));
    // A path far wider than the 200 pixel label, used to check that it is elided on a single line
    // with both its start and its end kept.
    const std::string longFolder = "/home/someone/Documents/Cases/2026/Smith v. Jones/Filings/Motions/Drafts";
    fixture.openFileChooser->answers.push_back({longFolder});
    model->chooseFolder();
    auto& folder = find<ClampedLabel>(QStringLiteral("folderText"));
    EXPECT_EQ(folder.text(), QString::fromStdString(longFolder));
    folder.resize(200, folder.height());
    EXPECT_EQ(folder.shownText().count(u'\n'), 0) << "one line";
    EXPECT_TRUE(folder.shownText().startsWith(QStringLiteral("/home"))) << "elided in the middle";
    EXPECT_TRUE(folder.shownText().endsWith(QStringLiteral("Drafts")));

    startRun();
    fixture.publishFinished({finishedFile("/filings/a.pdf")});
    // startRun lists two files; after one has finished the status counts one of two and one left,
    // and the progress bar reads 500.
    EXPECT_EQ(label("statusText"), QStringLiteral("Checking 1 of 2 — 1 file left"));
    EXPECT_EQ(label("lastFinishedText"), QStringLiteral("· Last finished: a.pdf"));
    EXPECT_TRUE(find(QStringLiteral("lastFinishedText")).isVisible());
    EXPECT_EQ(find<QProgressBar>(QStringLiteral("statusProgress")).value(), 500);
    EXPECT_EQ(find<QProgressBar>(QStringLiteral("statusProgress")).width(), 140);

    model->cancelRun();
    // Cancelling the run hides the last finished file name.
    EXPECT_FALSE(find(QStringLiteral("lastFinishedText")).isVisible());
}

TEST_F(BatchControlsTest, EveryControlHasANameForAssistiveTechnology)
{
    // Every control in this row must carry a non-empty accessible name, and the export button must
    // have an icon.
    for (const char* name : {"chooseFolderButton", "addFilesButton", "includeSubfoldersToggle",
                             "cancelButton", "runCheckButton", "exportReceiptButton", "showInFolderButton"}) {
        EXPECT_FALSE(find(QString::fromLatin1(name)).accessibleName().isEmpty()) << name;
    }
    EXPECT_EQ(button("showInFolderButton").text(), QStringLiteral("Show in Folder"));
    EXPECT_EQ(button("chooseFolderButton").text(), QStringLiteral("Choose Folder…"));
    EXPECT_EQ(button("addFilesButton").text(), QStringLiteral("Add Files…"));
    EXPECT_EQ(find<QCheckBox>(QStringLiteral("includeSubfoldersToggle")).text(),
              QStringLiteral("Include subfolders"));
    EXPECT_FALSE(button("exportReceiptButton").icon().isNull());
}

} // namespace
} // namespace pallowmere
