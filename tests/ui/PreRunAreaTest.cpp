/*
 * Tests the main window's pre-run area. It covers the empty-state prompt, the file box that lists
 * the queued PDFs, removing files by the row's ⊗ button, by key and by the remove-all button, what
 * assistive tools see, and the locked state while a batch runs. SetUp builds a fresh window for
 * every test, and listFiles, startRun, model and fixture come from the shared main-window test
 * support. The helpers find a file's row by its position in model->files() and turn that position
 * into an index of the list view's model. Clicks, tooltips and accessibility queries all go
 * through that one row lookup.
 */
#include "MainWindowTestSupport.h"
#include "ui/ClampedLabel.h"
#include "ui/FileRowDelegate.h"

#include <QAccessible>
#include <QAction>
#include <QHelpEvent>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QToolTip>

namespace pallowmere {
namespace {

namespace fs = std::filesystem;
using testing::MainWindowTest;

class PreRunAreaTest : public MainWindowTest
{
protected:
    // Each test gets its own window, and the first test shows that a new window starts with no
    // files.
    void SetUp() override { makeWindow(); }

    // Reads a ClampedLabel by object name. This is how the headline, hint and last-finished lines
    // of the file box are checked.
    QString text(const char* name) const { return find<ClampedLabel>(QString::fromLatin1(name)).text(); }
    // isVisible is false when any ancestor is hidden, so this reports whether the widget really
    // appears, not just its own flag.
    bool shown(const char* name) const { return find(QString::fromLatin1(name)).isVisible(); }
    QListView& list() const { return find<QListView>(QStringLiteral("fileList")); }
    // Assumes the view's rows follow model->files() one to one and in the same order.
    QModelIndex row(const fs::path& file) const
    {
        const auto& files = model->files();
        const auto found = std::find(files.begin(), files.end(), file);
        // A missing file only records a failure here, and the test goes on with an index one past
        // the last row.
        EXPECT_NE(found, files.end()) << file;
        // For files {a, b, c} and file b, found - begin is 1, so this asks for index(1, 0).
        return list().model()->index(static_cast<int>(found - files.begin()), 0);
    }
    // The middle of a row's ⊗ button, in the list's viewport.
    QPoint removeButton(const fs::path& file) const
    {
        // removeButtonRect derives the button's area from the row's visual rect. Its centre is in
        // viewport coordinates, which is what both the mouse click and the help event below
        // expect.
        return FileRowDelegate::removeButtonRect(list().visualRect(row(file))).center();
    }
    void clickRemove(const fs::path& file) const
    {
        // The click goes to the viewport, not the list, because item views take mouse input on
        // their viewport and the point is relative to it.
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, removeButton(file));
    }
    // What assistive tools find for a row, and for its ⊗ button.
    QAccessibleInterface* accessibleRow(const fs::path& file) const
    {
        // The list's accessible child number matches the row number, which the accessibility test
        // confirms with indexOfChild.
        return QAccessible::queryAccessibleInterface(&list())->child(row(file).row());
    }
    QAccessibleInterface* accessibleRemoveButton(const fs::path& file) const
    {
        QAccessibleInterface* item = accessibleRow(file);
        // The ⊗ button is the row's single accessible child, at index 0. A missing row yields null
        // instead of being dereferenced.
        return item != nullptr ? item->child(0) : nullptr;
    }
};

TEST_F(PreRunAreaTest, AnEmptyListInvitesFiles)
{
    // Before any file is added, the invitation shows in place of the file box.
    EXPECT_TRUE(shown("emptyState"));
    EXPECT_FALSE(shown("fileBox"));
}

TEST_F(PreRunAreaTest, TheFileBoxListsTheBatchWithNamesThatTellTwinsApart)
{
    // Two files share the name motion.pdf in different folders. Rows are compared with
    // model->displayName, so whatever name tells them apart is what the row must show.
    listFiles({"/cases/a/motion.pdf", "/cases/b/motion.pdf", "/cases/brief.pdf"});
    EXPECT_FALSE(shown("emptyState"));
    EXPECT_TRUE(shown("fileBox"));
    EXPECT_EQ(text("fileBoxHeadline"), QStringLiteral("3 PDF files ready. Click Run Check."));
    EXPECT_EQ(text("fileBoxHint"),
              QStringLiteral("Remove a file with the ⊗ button, then add more files or another folder."));
    // The progress bar only appears once a run starts.
    EXPECT_FALSE(shown("fileBoxProgress"));

    ASSERT_EQ(list().model()->rowCount(), 3);
    for (const fs::path& file : model->files()) {
        const QString path = QString::fromStdString(file.string());
        EXPECT_EQ(row(file).data().toString(), model->displayName(file));
        EXPECT_EQ(row(file).data(Qt::AccessibleTextRole).toString(), model->displayName(file));
        // The row's display and accessible text are the short display name, and its tooltip is the
        // full path.
        EXPECT_EQ(row(file).data(Qt::ToolTipRole).toString(), path);
    }
    // The ⊗ button has its own help text.
    const QPoint button = removeButton(model->files().front());
    // A ToolTip help event at the button's centre, with the global position mapped from the
    // viewport, is sent straight to the viewport. The tooltip must then be the button's own text,
    // not the row's path.
    QHelpEvent help(QEvent::ToolTip, button, list().viewport()->mapToGlobal(button));
    QApplication::sendEvent(list().viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Remove this file from the batch"));
    // The tooltip is hidden again so it does not linger into later checks.
    QToolTip::hideText();

    // Listing one file replaces the batch, and the headline keeps the plural form even for a count
    // of 1.
    listFiles({"/cases/only.pdf"});
    EXPECT_EQ(text("fileBoxHeadline"), QStringLiteral("1 PDF files ready. Click Run Check."))
        << "the count never turns singular";
}

TEST_F(PreRunAreaTest, RemovingFiles)
{
    listFiles({"/cases/a.pdf", "/cases/b.pdf", "/cases/c.pdf"});
    // Only b is removed, and a and c keep their order.
    clickRemove("/cases/b.pdf");
    EXPECT_EQ(model->files(), (std::vector<fs::path>{"/cases/a.pdf", "/cases/c.pdf"}));
    ASSERT_EQ(list().model()->rowCount(), 2);
    // The rows shift up, so row 1 now holds c's path.
    EXPECT_EQ(list().model()->index(1, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("/cases/c.pdf"));

    // The keyboard removes the current row's file.
    list().setFocus();
    // Delete acts on the list's current index, so the test sets that index explicitly after giving
    // the list focus.
    list().setCurrentIndex(row("/cases/c.pdf"));
    QTest::keyClick(&list(), Qt::Key_Delete);
    EXPECT_EQ(model->files(), (std::vector<fs::path>{"/cases/a.pdf"}));
    // A second batch checks that Backspace is bound to the same removal as Delete.
    listFiles({"/cases/a.pdf", "/cases/b.pdf"});
    list().setFocus();
    list().setCurrentIndex(row("/cases/a.pdf"));
    QTest::keyClick(&list(), Qt::Key_Backspace);
    EXPECT_EQ(model->files(), (std::vector<fs::path>{"/cases/b.pdf"}));

    // Remove all empties the batch, and the empty state returns.
    QTest::mouseClick(&find<QPushButton>(QStringLiteral("removeAllButton")), Qt::LeftButton);
    EXPECT_TRUE(model->files().empty());
    EXPECT_TRUE(shown("emptyState"));
}

TEST_F(PreRunAreaTest, AssistiveToolsFindEachRowsRemoveButtonAndTheKeyboardsRemoval)
{
    listFiles({"/cases/a.pdf", "/cases/brief.pdf", "/cases/c.pdf"});
    // The list exposes itself as a List with one accessible child per row.
    QAccessibleInterface* files = QAccessible::queryAccessibleInterface(&list());
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->role(), QAccessible::List);
    EXPECT_EQ(files->childCount(), 3);

    QAccessibleInterface* item = accessibleRow("/cases/brief.pdf");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    EXPECT_EQ(item->text(QAccessible::Name), model->displayName("/cases/brief.pdf"));
    // The row for brief.pdf sits at child 1, the same as its row number.
    EXPECT_EQ(files->indexOfChild(item), 1);
    ASSERT_EQ(item->childCount(), 1);
    QAccessibleInterface* button = item->child(0);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->role(), QAccessible::Button);
    // The button's name carries the file's base name, and its description repeats the tooltip
    // text.
    EXPECT_EQ(button->text(QAccessible::Name), QStringLiteral("Remove brief.pdf"));
    EXPECT_EQ(button->text(QAccessible::Description), QStringLiteral("Remove this file from the batch"));
    EXPECT_EQ(button->parent(), item);
    EXPECT_EQ(item->indexOfChild(button), 0);
    EXPECT_FALSE(button->state().disabled);
    // Where the button is painted, so a pointer over it finds it.
    const QPoint painted = list().viewport()->mapToGlobal(removeButton("/cases/brief.pdf"));
    // The button's screen rect must cover the painted centre. Hit testing then resolves from the
    // list to the row and from the row to the button.
    EXPECT_TRUE(button->rect().contains(painted));
    EXPECT_EQ(files->childAt(painted.x(), painted.y()), item);
    EXPECT_EQ(item->childAt(painted.x(), painted.y()), button);

    ASSERT_NE(button->actionInterface(), nullptr);
    EXPECT_EQ(button->actionInterface()->actionNames(),
              QStringList{QAccessibleActionInterface::pressAction()});
    // The accessible press removes brief.pdf exactly as a click would. The remaining rows' buttons
    // are renamed for their new files.
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(model->files(), (std::vector<fs::path>{"/cases/a.pdf", "/cases/c.pdf"}));
    ASSERT_EQ(files->childCount(), 2);
    EXPECT_EQ(accessibleRemoveButton("/cases/c.pdf")->text(QAccessible::Name),
              QStringLiteral("Remove c.pdf"));

    // The keyboard's way, Delete on the current row, is an action of each row, with its keys.
    QAccessibleActionInterface* actions = accessibleRow("/cases/a.pdf")->actionInterface();
    // Each row offers the keyboard removal as a named action, listing Del and Backspace as its
    // keys, the same keys the list reacts to.
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QStringLiteral("Remove File")))
        << actions->actionNames().join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(actions->keyBindingsForAction(QStringLiteral("Remove File")),
              (QStringList{QStringLiteral("Del"), QStringLiteral("Backspace")}));
    actions->doAction(QStringLiteral("Remove File"));
    EXPECT_EQ(model->files(), (std::vector<fs::path>{"/cases/c.pdf"}));
}

TEST_F(PreRunAreaTest, ARunningBatchShowsItsProgressAndLocksTheList)
{
    // Later checks show that the started batch holds two files under /filings, a.pdf among them.
    startRun();
    EXPECT_EQ(text("fileBoxHeadline"), model->progressLabel());
    EXPECT_TRUE(shown("fileBoxProgress"));
    EXPECT_FALSE(shown("fileBoxHint"));
    EXPECT_EQ(text("fileBoxLastFinished"), QStringLiteral("Starting…"));
    // Both the remove-all button and the list's remove action are disabled during a run.
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("removeAllButton")).isEnabled());
    EXPECT_FALSE(list().findChild<QAction*>(QStringLiteral("removeFileAction"))->isEnabled());
    // The click is made anyway, to prove it has no effect, not only that it looks disabled.
    clickRemove("/filings/a.pdf");
    QAccessibleInterface* button = accessibleRemoveButton("/filings/a.pdf");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->state().disabled);
    // The accessible press is also sent, and rows stop offering Remove File as an action.
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(accessibleRow("/filings/a.pdf")
                     ->actionInterface()
                     ->actionNames()
                     .contains(QStringLiteral("Remove File")));
    list().setFocus();
    list().setCurrentIndex(row("/filings/a.pdf"));
    QTest::keyClick(&list(), Qt::Key_Delete);
    // All three ways of removing leave both files in place.
    EXPECT_EQ(model->files().size(), 2U)
        << "neither the button, its accessible press nor the key removes a file during a run";

    // With one of two files finished, the headline counts progress and the bar reads 500, not 1.
    fixture.publishFinished({finishedFile("/filings/a.pdf")});
    EXPECT_EQ(text("fileBoxHeadline"), QStringLiteral("Checking 1 of 2 — 1 file left"));
    EXPECT_EQ(text("fileBoxLastFinished"), QStringLiteral("Last finished: a.pdf"));
    EXPECT_EQ(find<QProgressBar>(QStringLiteral("fileBoxProgress")).value(), 500);
}

TEST_F(PreRunAreaTest, ALongListScrollsInsideTheBox)
{
    std::vector<fs::path> files;
    // Forty rows are far more than the box shows at once.
    for (int index = 0; index < 40; ++index) {
        files.push_back("/cases/file-" + std::to_string(index) + ".pdf");
    }
    // A single file gives the baseline height, which must stay small.
    listFiles({files.front()});
    const int oneRow = find(QStringLiteral("fileList")).height();
    EXPECT_LT(oneRow, 60);
    listFiles(files);
    // The box grows once the layouts have settled, which takes more than one turn of the event loop.
    auto& list = find(QStringLiteral("fileList"));
    // qWaitFor polls for up to 30 s until the list reaches exactly 260 px. The list stops growing
    // at that height and scrolls instead, while the box stays at most 680 px wide.
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.height() == 260; }, 30'000)) << list.height();
    EXPECT_LE(find(QStringLiteral("fileBox")).width(), 680);
}

} // namespace
} // namespace pallowmere
