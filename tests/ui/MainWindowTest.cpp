/*
 * Tests MainWindow's frame: its size limits, which page the mainArea stack shows as the model
 * moves between states, tab order, drag and drop onto the window, the error alert, and the dialog
 * for importing a spec whose id is already taken. Each fixture builds the window over an AppModel
 * through MainWindowTest. Tests act on the model or send Qt events, then read the window's named
 * children and the model's state. Message boxes are found among the window's children by object
 * name and by visibility, so a box that has been hidden counts as gone even while it still exists
 * as a child.
 */
#include "MainWindowTestSupport.h"
#include "TemporaryFolder.h"
#include "ui/SpecCard.h"

#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStackedWidget>

namespace pallowmere {
namespace {

namespace fs = std::filesystem;
using testing::child;
using testing::MainWindowTest;

class MainWindowFrameTest : public MainWindowTest
{
protected:
    void SetUp() override { makeWindow(); }

    // The object name of the stacked page now shown, which is compared with the expected screen
    // name.
    QString mainArea() const
    {
        return find<QStackedWidget>(QStringLiteral("mainArea")).currentWidget()->objectName();
    }

    // The visible message boxes of the window.
    QList<QMessageBox*> shownBoxes() const
    {
        // Only visible boxes are kept, because a closed box can stay a child of the window until
        // it is deleted.
        QList<QMessageBox*> shown;
        for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
            if (box->isVisible()) {
                shown << box;
            }
        }
        return shown;
    }
    // Returns the first visible box with that name, or null when there is none.
    QMessageBox* shownBox(const QString& name) const
    {
        for (QMessageBox* box : shownBoxes()) {
            if (box->objectName() == name) {
                return box;
            }
        }
        return nullptr;
    }
};

TEST_F(MainWindowFrameTest, OpensAtLeastAtItsMinimumSizeAndCannotShrink)
{
    const QSize opened = find(QStringLiteral("windowContent")).size();
    // The window opens at no less than its minimum of 1000 by 680 and no more than its preferred
    // 1200 by 880.
    EXPECT_GE(opened.width(), 1000) << "the default size is below the minimum";
    EXPECT_GE(opened.height(), 680);
    EXPECT_LE(opened.width(), 1200) << "a roomy screen gives at most the preferred size";
    EXPECT_LE(opened.height(), 880);
    // A resize below the minimum is clamped. processEvents lets the resize happen before the size
    // is read again.
    window->resize(700, 400);
    QCoreApplication::processEvents();
    EXPECT_GE(find(QStringLiteral("windowContent")).width(), 1000);
    EXPECT_GE(find(QStringLiteral("windowContent")).height(), 680);
}

TEST_F(MainWindowFrameTest, MainAreaShowsDetailThenResultsThenTheFiles)
{
    EXPECT_EQ(mainArea(), QStringLiteral("preRunArea"));
    EXPECT_TRUE(find(QStringLiteral("emptyState")).isVisible());
    // Listing files replaces the empty state with the file box on the same pre-run page.
    listFiles();
    EXPECT_TRUE(find(QStringLiteral("fileBox")).isVisible());

    model->showSpecDetail(model->specs()[0].id);
    EXPECT_EQ(mainArea(), QStringLiteral("specDetailView"));
    model->closeSpecDetail();
    EXPECT_EQ(mainArea(), QStringLiteral("preRunArea"));

    startRun();
    EXPECT_EQ(mainArea(), QStringLiteral("preRunArea")) << "the file box shows a running batch";
    model->cancelRun();
    // Cancelling a run still ends in the results area, and only Start Over returns to the files.
    EXPECT_EQ(mainArea(), QStringLiteral("resultsArea"));
    model->startOver();
    EXPECT_EQ(mainArea(), QStringLiteral("preRunArea"));
}

TEST_F(MainWindowFrameTest, TabGoesThroughTheCardsThenTheControlsThenTheFiles)
{
    // With one file listed, the run and remove buttons are enabled, so they appear in the chain.
    listFiles({"/filings/a.pdf"});
    const QString firstCard = QStringLiteral("specCard:") + QString::fromStdString(model->specs()[0].id);
    find(firstCard).setFocus();
    QStringList order;
    // Eight Tabs go through the second card, the six controls and the file list, and then wrap
    // back to the first card.
    for (int step = 0; step < 8; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("specCard:") + QString::fromStdString(model->specs()[1].id),
                                  QStringLiteral("chooseFolderButton"), QStringLiteral("addFilesButton"),
                                  QStringLiteral("includeSubfoldersToggle"), QStringLiteral("runCheckButton"),
                                  QStringLiteral("removeAllButton"), QStringLiteral("fileList"), firstCard}))
        << "disabled and hidden controls are passed over";
}

class MainWindowDropTest : public MainWindowFrameTest
{
protected:
    // A drag over the window with these addresses; whether the window took the drop.
    bool drop(const QList<QUrl>& urls)
    {
        // The data lives on the stack, so both events must be delivered before this method
        // returns.
        QMimeData data;
        data.setUrls(urls);
        const QPoint centre = window->rect().center();
        // Enter is sent before drop, as a real drag delivers them. The highlight is sampled
        // between the two, because the drop clears it.
        QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        highlightedDuringDrag = window->isDropTarget() && find(QStringLiteral("dropHighlight")).isVisible();
        QDropEvent dropped(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &dropped);
        // Accepted shows whether the window took the drop, not whether any file was added.
        return dropped.isAccepted();
    }
    static QUrl url(const fs::path& path)
    {
        return QUrl::fromLocalFile(QString::fromStdString(path.string()));
    }

    testing::TemporaryFolder folder;
    // Set only by drop(), and false until a drag has entered.
    bool highlightedDuringDrag = false;
};

TEST_F(MainWindowDropTest, DroppedFoldersAndFilesJoinTheListInDropOrder)
{
    const fs::path inner = folder.path() / "exhibits";
    fs::create_directory(inner);
    const fs::path exhibit = folder.write("exhibits/exhibit.pdf", "%PDF");
    const fs::path motion = folder.write("motion.pdf", "%PDF");
    const fs::path brief = folder.write("brief.pdf", "%PDF");
    const fs::path notes = folder.write("notes.txt", "notes");

    // The folder is expanded into its PDF in place of the folder itself, so the list reads
    // exhibit, motion, brief in drop order.
    EXPECT_TRUE(drop({url(inner), url(motion), url(brief), url(notes)}));
    EXPECT_TRUE(highlightedDuringDrag);
    EXPECT_FALSE(window->isDropTarget());
    EXPECT_FALSE(find(QStringLiteral("dropHighlight")).isVisible());
    EXPECT_EQ(model->files(), (std::vector<fs::path>{exhibit, motion, brief}));
    // The text file is left out of the list and counted as one skipped item.
    EXPECT_EQ(model->skippedItemCount(), 1);
}

TEST_F(MainWindowDropTest, DropsAreRefusedWhileRunningOrShowingResultsButStillHighlighted)
{
    const fs::path motion = folder.write("motion.pdf", "%PDF");
    startRun();
    // The files listed when the run started, which a refused drop must leave unchanged.
    const auto listed = model->files();
    // During a run the drop is refused, but the drag is still highlighted.
    EXPECT_FALSE(drop({url(motion)}));
    EXPECT_TRUE(highlightedDuringDrag);
    EXPECT_EQ(model->files(), listed);

    model->cancelRun();
    // Showing results refuses drops in the same way, and the highlight is gone once the drop ends.
    EXPECT_FALSE(drop({url(motion)}));
    EXPECT_TRUE(highlightedDuringDrag);
    EXPECT_EQ(model->files(), listed);
    EXPECT_FALSE(window->isDropTarget());
}

TEST_F(MainWindowDropTest, ADropWithoutFilesIsTakenAndChangesNothing)
{
    // A web address is accepted but yields no files, so the list and the progress text stay empty.
    EXPECT_TRUE(drop({QUrl(QStringLiteral("https://example.com/filing.pdf"))}));
    EXPECT_TRUE(model->files().empty());
    EXPECT_EQ(model->progressText(), QString());
}

TEST_F(MainWindowDropTest, TheSpecDetailScreenTakesDropsToo)
{
    const fs::path motion = folder.write("motion.pdf", "%PDF");
    model->showSpecDetail(model->specs()[0].id);
    // The spec detail screen passes drops on to the same file list.
    EXPECT_TRUE(drop({url(motion)}));
    EXPECT_EQ(model->files(), std::vector<fs::path>{motion});
}

TEST_F(MainWindowDropTest, LeavingTheWindowClearsTheHighlight)
{
    QMimeData data;
    data.setUrls({url(folder.path())});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(window->isDropTarget());
    // Leaving clears both the drop-target state and the visible highlight.
    QDragLeaveEvent leave;
    QApplication::sendEvent(window.get(), &leave);
    EXPECT_FALSE(window->isDropTarget());
    EXPECT_FALSE(find(QStringLiteral("dropHighlight")).isVisible());

    QMimeData text;
    text.setText(QStringLiteral("not a file"));
    // Data with text and no addresses does not start the highlight at all.
    QDragEnterEvent textEnter(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &textEnter);
    EXPECT_FALSE(window->isDropTarget());
}

using ErrorAlertTest = MainWindowFrameTest;

TEST_F(ErrorAlertTest, ShowsTheMessageAsPlainTextAndOKClearsIt)
{
    // The message holds markup, to show that it is displayed literally.
    model->setErrorMessage(QStringLiteral("The spec \"<b>Court</b>\" could not be read."));
    QMessageBox* alert = shownBox(QStringLiteral("errorAlert"));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Pallowmere"));
    EXPECT_EQ(alert->text(), QStringLiteral("The spec \"<b>Court</b>\" could not be read."));
    // The label is plain text, so the markup shows as characters instead of bold.
    EXPECT_EQ(child<QLabel>(*alert, QStringLiteral("qt_msgbox_label")).textFormat(), Qt::PlainText);
    // Window-modal, so the alert blocks only this window.
    EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
    ASSERT_EQ(alert->buttons().size(), 1);
    EXPECT_EQ(alert->buttons()[0]->text(), QStringLiteral("OK"));

    // OK clears the model's error, and that closes the alert.
    QTest::mouseClick(alert->buttons()[0], Qt::LeftButton);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_TRUE(shownBoxes().isEmpty());
}

TEST_F(ErrorAlertTest, EscapeClearsItAndALaterErrorOpensItAgain)
{
    model->setErrorMessage(QStringLiteral("First."));
    QMessageBox* alert = shownBox(QStringLiteral("errorAlert"));
    ASSERT_NE(alert, nullptr);
    // Escape clears the error just as OK does.
    QTest::keyClick(alert, Qt::Key_Escape);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_TRUE(shownBoxes().isEmpty());

    // The same window opens the alert again for a later error, showing the new text.
    model->setErrorMessage(QStringLiteral("Second."));
    ASSERT_NE(shownBox(QStringLiteral("errorAlert")), nullptr);
    EXPECT_EQ(shownBox(QStringLiteral("errorAlert"))->text(), QStringLiteral("Second."));
}

TEST_F(ErrorAlertTest, ANewMessageReplacesTheShownOne)
{
    model->setErrorMessage(QStringLiteral("First."));
    model->setErrorMessage(QStringLiteral("Second."));
    // Two messages in a row leave one visible box, showing the later text.
    ASSERT_EQ(shownBoxes().size(), 1);
    EXPECT_EQ(shownBoxes()[0]->text(), QStringLiteral("Second."));
    // Delivers deferred deletions now, so any box queued for deletion is gone before the fixture
    // ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ErrorAlertTest, EveryWindowFollowsTheModel)
{
    // A second window over the same model, which must show the same alert.
    MainWindow second(*model, *fixture.desktop);
    second.show();
    model->setErrorMessage(QStringLiteral("Shared."));
    auto secondAlerts = [&] {
        int shown = 0;
        for (const QMessageBox* box : second.findChildren<QMessageBox*>()) {
            shown += box->isVisible() ? 1 : 0;
        }
        return shown;
    };
    ASSERT_NE(shownBox(QStringLiteral("errorAlert")), nullptr);
    EXPECT_EQ(secondAlerts(), 1);

    QTest::mouseClick(shownBox(QStringLiteral("errorAlert"))->buttons()[0], Qt::LeftButton);
    // The alert follows the model's error, so clearing it from one window closes the alert in
    // every window.
    EXPECT_EQ(secondAlerts(), 0) << "one OK closes the alert everywhere";
    EXPECT_EQ(model->errorMessage(), std::nullopt);
}

class DuplicateSpecDialogTest : public MainWindowFrameTest
{
protected:
    void SetUp() override
    {
        // Seeded before makeWindow, so the library the window opens with already has the id
        // user-spec.
        fixture.specStore->saved = {userSpecDocument("user-spec")};
        makeWindow();
    }

    // Imports a document under the taken id, with that name.
    QMessageBox* importTakenID(const std::string& name = "Imported again")
    {
        // The same document with only the name changed, so its id collides with the seeded spec.
        const JSONValue document = *userSpecDocument("user-spec").withString("name", name);
        // The fake open chooser answers the next request with this file.
        fixture.openFileChooser->answers.push_back(
            {folder.write("again.json", document.toJSON(JSONValue::Layout::pretty))});
        model->importSpec();
        // The collision leaves the import pending until the dialog is answered.
        EXPECT_TRUE(model->pendingSpecImport());
        return shownBox(QStringLiteral("duplicateSpecDialog"));
    }
    QPushButton& button(const QMessageBox& dialog, const char* name) const
    {
        return child<QPushButton>(dialog, QString::fromLatin1(name));
    }
    const Spec& userSpec() const
    {
        // SetUp seeded this spec, so the search is expected to find it.
        return *std::find_if(model->specs().begin(), model->specs().end(),
                             [](const Spec& spec) { return spec.id == "user-spec"; });
    }

    testing::TemporaryFolder folder;
};

TEST_F(DuplicateSpecDialogTest, AsksWithThePendingImportsNameAndID)
{
    QMessageBox* dialog = importTakenID("<i>Court</i> of Appeal");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->text(), QStringLiteral("A spec with this id already exists."));
    // The name's markup stays literal, and the informative text names the id that is taken.
    EXPECT_EQ(dialog->informativeText(), QStringLiteral("<i>Court</i> of Appeal uses the id user-spec."));
    EXPECT_EQ(child<QLabel>(*dialog, QStringLiteral("qt_msgbox_informativelabel")).textFormat(),
              Qt::PlainText);
    EXPECT_EQ(button(*dialog, "replaceLocalSpecButton").text(), QStringLiteral("Replace Local Spec"));
    EXPECT_EQ(button(*dialog, "saveAsCopyButton").text(), QStringLiteral("Save as Copy"));
    EXPECT_EQ(button(*dialog, "cancelImportButton").text(), QStringLiteral("Cancel"));
}

TEST_F(DuplicateSpecDialogTest, ReplaceRunsBeforeThePendingImportIsCleared)
{
    const std::size_t before = model->specs().size();
    QMessageBox* dialog = importTakenID();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(&button(*dialog, "replaceLocalSpecButton"), Qt::LeftButton);

    EXPECT_EQ(model->pendingSpecImport(), std::nullopt);
    // Replacing keeps the number of specs the same and gives the existing spec the imported name.
    EXPECT_EQ(model->specs().size(), before);
    EXPECT_EQ(userSpec().name, "Imported again");
    EXPECT_TRUE(shownBoxes().isEmpty());
}

TEST_F(DuplicateSpecDialogTest, SaveAsCopyAddsASpec)
{
    const std::size_t before = model->specs().size();
    QMessageBox* dialog = importTakenID();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(&button(*dialog, "saveAsCopyButton"), Qt::LeftButton);

    EXPECT_EQ(model->pendingSpecImport(), std::nullopt);
    // Saving as a copy adds one spec at the end with the imported name.
    EXPECT_EQ(model->specs().size(), before + 1);
    EXPECT_EQ(model->specs().back().name, "Imported again");
}

TEST_F(DuplicateSpecDialogTest, CancelAndEscapeLeaveTheLibraryAlone)
{
    const std::vector<Spec> before = model->specs();
    QMessageBox* dialog = importTakenID();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(&button(*dialog, "cancelImportButton"), Qt::LeftButton);
    EXPECT_EQ(model->pendingSpecImport(), std::nullopt);
    // Cancel clears the pending import and leaves the library equal to what it was before.
    EXPECT_EQ(model->specs(), before);

    dialog = importTakenID();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_EQ(model->pendingSpecImport(), std::nullopt);
    EXPECT_EQ(model->specs(), before);
    EXPECT_TRUE(shownBoxes().isEmpty());

    dialog = importTakenID();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_Return);
    // Return is checked last, after Cancel and Escape, because it must act as Cancel and not as
    // Replace.
    EXPECT_EQ(model->specs(), before) << "Return cancels rather than replaces";
}

TEST_F(DuplicateSpecDialogTest, ASaveErrorAfterTheChoiceShowsInTheAlert)
{
    QMessageBox* dialog = importTakenID();
    ASSERT_NE(dialog, nullptr);
    // Saves fail only from here on, so the import itself gets as far as the dialog first.
    fixture.specStore->failSaves = true;
    QTest::mouseClick(&button(*dialog, "saveAsCopyButton"), Qt::LeftButton);

    ASSERT_TRUE(model->errorMessage());
    QMessageBox* alert = shownBox(QStringLiteral("errorAlert"));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->text(), *model->errorMessage());
    // Exactly one box remains: the duplicate dialog has closed and the alert shows the model's
    // error.
    EXPECT_EQ(shownBoxes().size(), 1);
}

} // namespace
} // namespace pallowmere
