#include "MainWindowTestSupport.h"
#include "ui/ClampedLabel.h"

#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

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
    QToolButton& removeButton(const char* path) const
    {
        return find<QToolButton>(QStringLiteral("removeFile:") + QString::fromLatin1(path));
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

    for (const fs::path& file : model->files()) {
        const QString path = QString::fromStdString(file.string());
        const auto& row = find(QStringLiteral("fileRow:") + path);
        const auto* name = row.findChild<ClampedLabel*>();
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), model->displayName(file));
        EXPECT_EQ(name->toolTip(), path);
        const auto& remove = find<QToolButton>(QStringLiteral("removeFile:") + path);
        EXPECT_EQ(remove.toolTip(), QStringLiteral("Remove this file from the batch"));
        EXPECT_FALSE(remove.accessibleName().isEmpty());
    }

    listFiles({"/cases/only.pdf"});
    EXPECT_EQ(text("fileBoxHeadline"), QStringLiteral("1 PDF files ready. Click Run Check."))
        << "the count never turns singular";
}

TEST_F(PreRunAreaTest, RemovingFiles)
{
    listFiles({"/cases/a.pdf", "/cases/b.pdf", "/cases/c.pdf"});
    QTest::mouseClick(&removeButton("/cases/b.pdf"), Qt::LeftButton);
    EXPECT_EQ(model->files(), (std::vector<fs::path>{"/cases/a.pdf", "/cases/c.pdf"}));
    EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("fileRow:/cases/b.pdf")), nullptr);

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
    EXPECT_FALSE(removeButton("/filings/a.pdf").isEnabled());

    AppModelTestAccess::setProgress(*model, 1, 2, QStringLiteral("Checking"), QStringLiteral("a.pdf"));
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
