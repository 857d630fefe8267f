#include "MainWindowTestSupport.h"
#include "ui/ClampedLabel.h"
#include "ui/FileRowDelegate.h"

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
    void SetUp() override { makeWindow(); }

    QString text(const char* name) const { return find<ClampedLabel>(QString::fromLatin1(name)).text(); }
    bool shown(const char* name) const { return find(QString::fromLatin1(name)).isVisible(); }
    QListView& list() const { return find<QListView>(QStringLiteral("fileList")); }
    QModelIndex row(const fs::path& file) const
    {
        const auto& files = model->files();
        const auto found = std::find(files.begin(), files.end(), file);
        EXPECT_NE(found, files.end()) << file;
        return list().model()->index(static_cast<int>(found - files.begin()), 0);
    }
    // The middle of a row's ⊗ button, in the list's viewport.
    QPoint removeButton(const fs::path& file) const
    {
        return FileRowDelegate::removeButtonRect(list().visualRect(row(file))).center();
    }
    void clickRemove(const fs::path& file) const
    {
        QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, removeButton(file));
    }
};

TEST_F(PreRunAreaTest, AnEmptyListInvitesFiles)
{
    EXPECT_TRUE(shown("emptyState"));
    EXPECT_FALSE(shown("fileBox"));
}

TEST_F(PreRunAreaTest, TheFileBoxListsTheBatchWithNamesThatTellTwinsApart)
{
    listFiles({"/cases/a/motion.pdf", "/cases/b/motion.pdf", "/cases/brief.pdf"});
    EXPECT_FALSE(shown("emptyState"));
    EXPECT_TRUE(shown("fileBox"));
    EXPECT_EQ(text("fileBoxHeadline"), QStringLiteral("3 PDF files ready. Click Run Check."));
    EXPECT_EQ(text("fileBoxHint"),
              QStringLiteral("Remove a file with the ⊗ button, then add more files or another folder."));
    EXPECT_FALSE(shown("fileBoxProgress"));

    ASSERT_EQ(list().model()->rowCount(), 3);
    for (const fs::path& file : model->files()) {
        const QString path = QString::fromStdString(file.string());
        EXPECT_EQ(row(file).data().toString(), model->displayName(file));
        EXPECT_EQ(row(file).data(Qt::AccessibleTextRole).toString(), model->displayName(file));
        EXPECT_EQ(row(file).data(Qt::ToolTipRole).toString(), path);
    }
    // The ⊗ button has its own help text.
    const QPoint button = removeButton(model->files().front());
    QHelpEvent help(QEvent::ToolTip, button, list().viewport()->mapToGlobal(button));
    QApplication::sendEvent(list().viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Remove this file from the batch"));
    QToolTip::hideText();

    listFiles({"/cases/only.pdf"});
    EXPECT_EQ(text("fileBoxHeadline"), QStringLiteral("1 PDF files ready. Click Run Check."))
        << "the count never turns singular";
}

TEST_F(PreRunAreaTest, RemovingFiles)
{
    listFiles({"/cases/a.pdf", "/cases/b.pdf", "/cases/c.pdf"});
    clickRemove("/cases/b.pdf");
    EXPECT_EQ(model->files(), (std::vector<fs::path>{"/cases/a.pdf", "/cases/c.pdf"}));
    ASSERT_EQ(list().model()->rowCount(), 2);
    EXPECT_EQ(list().model()->index(1, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("/cases/c.pdf"));

    // The keyboard removes the current row's file.
    list().setFocus();
    list().setCurrentIndex(row("/cases/c.pdf"));
    QTest::keyClick(&list(), Qt::Key_Delete);
    EXPECT_EQ(model->files(), (std::vector<fs::path>{"/cases/a.pdf"}));
    listFiles({"/cases/a.pdf", "/cases/b.pdf"});
    list().setFocus();
    list().setCurrentIndex(row("/cases/a.pdf"));
    QTest::keyClick(&list(), Qt::Key_Backspace);
    EXPECT_EQ(model->files(), (std::vector<fs::path>{"/cases/b.pdf"}));

    QTest::mouseClick(&find<QPushButton>(QStringLiteral("removeAllButton")), Qt::LeftButton);
    EXPECT_TRUE(model->files().empty());
    EXPECT_TRUE(shown("emptyState"));
}

TEST_F(PreRunAreaTest, ARunningBatchShowsItsProgressAndLocksTheList)
{
    startRun();
    EXPECT_EQ(text("fileBoxHeadline"), model->progressLabel());
    EXPECT_TRUE(shown("fileBoxProgress"));
    EXPECT_FALSE(shown("fileBoxHint"));
    EXPECT_EQ(text("fileBoxLastFinished"), QStringLiteral("Starting…"));
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("removeAllButton")).isEnabled());
    EXPECT_FALSE(list().findChild<QAction*>(QStringLiteral("removeFileAction"))->isEnabled());
    clickRemove("/filings/a.pdf");
    list().setFocus();
    list().setCurrentIndex(row("/filings/a.pdf"));
    QTest::keyClick(&list(), Qt::Key_Delete);
    EXPECT_EQ(model->files().size(), 2U) << "neither the button nor the key removes a file during a run";

    fixture.publishFinished({finishedFile("/filings/a.pdf")});
    EXPECT_EQ(text("fileBoxHeadline"), QStringLiteral("Checking 1 of 2 — 1 file left"));
    EXPECT_EQ(text("fileBoxLastFinished"), QStringLiteral("Last finished: a.pdf"));
    EXPECT_EQ(find<QProgressBar>(QStringLiteral("fileBoxProgress")).value(), 500);
}

TEST_F(PreRunAreaTest, ALongListScrollsInsideTheBox)
{
    std::vector<fs::path> files;
    for (int index = 0; index < 40; ++index) {
        files.push_back("/cases/file-" + std::to_string(index) + ".pdf");
    }
    listFiles({files.front()});
    const int oneRow = find(QStringLiteral("fileList")).height();
    EXPECT_LT(oneRow, 60);
    listFiles(files);
    // The box grows once the layouts have settled, which takes more than one turn of the event loop.
    auto& list = find(QStringLiteral("fileList"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return list.height() == 260; }, 30'000)) << list.height();
    EXPECT_LE(find(QStringLiteral("fileBox")).width(), 680);
}

} // namespace
} // namespace pallowmere
