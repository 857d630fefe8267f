/*
 * Tests how AppModel builds its file list from the folder and files dialogs, from dropped URLs and
 * from direct addItems calls. It checks what the model then reports through files(), folderPath(),
 * skippedItemCount(), progressText() and errorMessage(). The fixture lays out b.pdf, A.PDF,
 * notes.txt and sub/c.pdf in a temporary folder. Each test builds its model afterwards through
 * makeModel, so fakes set on the fixture, such as the file system probe or queued dialog answers,
 * must be in place before that call. Further tests cover the 500-file batch limit, removal by an
 * equivalent path, display names for duplicate file names, and the freeze on the list while a
 * batch runs or its results are shown.
 */
#include "AppModelTestSupport.h"
#include "DenyingFileSystemProbe.h"
#include "TemporaryFolder.h"

#include <QSignalSpy>

namespace pallowmere {
namespace {

namespace fs = std::filesystem;

// Creates missing parent folders and writes only a PDF header line. It returns the path so calls
// can sit inline in addItems lists.
fs::path touch(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    testing::writeWholeFile(file, "%PDF-1.4\n");
    return file;
}

class AppModelFilesTest : public ::testing::Test
{
protected:
    AppModelFilesTest()
    {
        // A.PDF checks that an upper-case extension counts as PDF. notes.txt becomes the one
        // skipped item, and sub/c.pdf appears only when subfolders are included.
        touch(root() / "b.pdf");
        touch(root() / "A.PDF");
        touch(root() / "notes.txt");
        touch(root() / "sub" / "c.pdf");
    }

    const fs::path& root() const { return folder_.path(); }

    // Models are built on demand so each test can configure the fixture first.
    std::unique_ptr<AppModel> makeModel() { return fixture.makeModel(); }

    AppModelFixture fixture;

private:
    testing::TemporaryFolder folder_;
};

TEST_F(AppModelFilesTest, TheDialogsAskForAFolderAndForPDFFiles)
{
    const auto model = makeModel();
    model->chooseFolder();
    model->addFiles();

    // Nothing is queued in answers, so both dialogs come back cancelled. The fixture still records
    // one request for each, with its title, prompt and MIME filter.
    EXPECT_EQ(
        fixture.openFileChooser->requests,
        (std::vector<OpenFileRequest>{
            {OpenFileRequest::Selection::oneFolder, "Choose a folder that contains PDF files.", "Choose", ""},
            {OpenFileRequest::Selection::files, "Choose one or more PDF files.", "Add", "application/pdf"},
        }));
    EXPECT_TRUE(model->files().empty()) << "both dialogs were cancelled";
    EXPECT_EQ(model->folderPath(), std::nullopt);
}

TEST_F(AppModelFilesTest, AChosenFolderFillsTheListAndTheStatusLine)
{
    const auto model = makeModel();
    fixture.openFileChooser->answers = {{root()}};
    model->chooseFolder();

    EXPECT_EQ(model->folderPath(), root());
    // Without subfolders, sub/c.pdf is left out, and notes.txt is counted rather than listed.
    EXPECT_EQ(model->files(), (std::vector<fs::path>{root() / "A.PDF", root() / "b.pdf"}));
    EXPECT_EQ(model->skippedItemCount(), 1);
    EXPECT_EQ(model->progressText(), QStringLiteral("2 PDF files · 1 item skipped (not PDF)"));
    EXPECT_EQ(model->lastReceiptPath(), std::nullopt) << "an addition clears the last batch's state";
    EXPECT_TRUE(model->canRunCheck());

    model->setIncludeSubfolders(true);
    fixture.openFileChooser->answers = {{root()}};
    // With subfolders on, choosing the same folder again ends with three entries and no duplicate
    // of A.PDF or b.pdf.
    model->chooseFolder();
    EXPECT_EQ(model->files(),
              (std::vector<fs::path>{root() / "A.PDF", root() / "b.pdf", root() / "sub" / "c.pdf"}));
}

TEST_F(AppModelFilesTest, ChosenFilesAndDropsKeepTheirOrder)
{
    const auto model = makeModel();
    fixture.openFileChooser->answers = {{root() / "b.pdf", root() / "notes.txt"}};
    model->addFiles();
    // notes.txt from the files dialog is dropped without being listed.
    EXPECT_EQ(model->files(), std::vector<fs::path>{root() / "b.pdf"});
    EXPECT_EQ(model->folderPath(), std::nullopt) << "only the folder dialog remembers a folder";

    // A dropped folder's PDFs stand where it stood; what is not a local file is passed over.
    model->addDroppedURLs({QUrl::fromLocalFile(QString::fromStdString((root() / "sub").string())),
                           QUrl(QStringLiteral("https://example.org/d.pdf")),
                           QUrl::fromLocalFile(QString::fromStdString((root() / "A.PDF").string()))});
    // The dropped folder's c.pdf is inserted where the folder stood in the drop, and the https URL
    // adds nothing.
    EXPECT_EQ(model->files(),
              (std::vector<fs::path>{root() / "b.pdf", root() / "sub" / "c.pdf", root() / "A.PDF"}));
    EXPECT_EQ(model->progressText(), QStringLiteral("3 PDF files"));
}

TEST_F(AppModelFilesTest, UnreadableFoldersShowTheirMessages)
{
    // The probe denies both "sub" and "denied". A recursive listing of the root therefore reads
    // only part of the tree, while "denied" cannot be read at all.
    fixture.fileSystem =
        std::make_shared<DenyingFileSystemProbe>(std::set<fs::path>{root() / "sub", root() / "denied"});
    fs::create_directories(root() / "denied");
    const auto model = makeModel();

    fixture.openFileChooser->answers = {{root() / "denied"}};
    model->chooseFolder();
    // A folder that cannot be listed at all gives the access-denied message and adds no files.
    EXPECT_EQ(model->errorMessage(), AppModel::folderAccessDeniedMessage);
    EXPECT_EQ(model->folderPath(), root() / "denied") << "remembered even when it cannot be read";
    EXPECT_TRUE(model->files().empty());

    model->setErrorMessage(std::nullopt);
    model->setIncludeSubfolders(true);
    fixture.openFileChooser->answers = {{root()}};
    model->chooseFolder();
    EXPECT_EQ(model->errorMessage(), AppModel::partialFolderAccessMessage);
    // The two top-level PDFs are found; only sub/c.pdf is lost behind the denied subfolder.
    EXPECT_EQ(model->files().size(), 2U);

    // The unreadable folder's message wins over the partly readable one's.
    model->addItems({root(), root() / "denied"});
    // One call meets both a partly readable and an unreadable folder, and the access-denied
    // message is the one kept.
    EXPECT_EQ(model->errorMessage(), AppModel::folderAccessDeniedMessage);
}

TEST_F(AppModelFilesTest, TheBatchLimitIsReported)
{
    const auto model = makeModel();
    std::vector<fs::path> listed;
    // 499 fake paths leave room for one more. Of the three real files only x.pdf fits the 500-file
    // limit, and y.pdf and z.pdf make the omitted count of 2.
    for (int index = 1; index <= 499; ++index) {
        listed.push_back(fs::path("/listed") / ("f" + std::to_string(index) + ".pdf"));
    }
    fixture.listFiles(*model, listed);
    model->addItems({touch(root() / "x.pdf"), touch(root() / "y.pdf"), touch(root() / "z.pdf")});

    EXPECT_EQ(model->files().size(), 500U);
    EXPECT_EQ(model->files().back(), root() / "x.pdf");
    EXPECT_EQ(model->omittedByLimitCount(), 2);
    EXPECT_EQ(model->errorMessage(),
              QStringLiteral("Pallowmere checks up to 500 files per batch. 2 files were not "
                             "added. Split the batch and check the rest separately."));
    EXPECT_EQ(model->progressText(), QStringLiteral("500 PDF files · 2 files not added (batch limit)"));
}

TEST_F(AppModelFilesTest, RemovalsAndDisplayNames)
{
    const auto model = makeModel();
    model->addItems({touch(root() / "A" / "brief.pdf"), touch(root() / "B" / "brief.pdf"), root() / "b.pdf",
                     root() / "notes.txt"});
    // Two files named brief.pdf are told apart by their parent folder after an em dash. The unique
    // b.pdf shows its bare name.
    EXPECT_EQ(model->displayName(root() / "A" / "brief.pdf"), QStringLiteral("brief.pdf — A"));
    EXPECT_EQ(model->displayName(root() / "b.pdf"), QStringLiteral("b.pdf"));

    // The path goes through "B/.." yet removes A/brief.pdf, so removal matches paths after
    // normalising them.
    model->removeFile(root() / "B" / ".." / "A" / "brief.pdf");
    EXPECT_EQ(model->files(), (std::vector<fs::path>{root() / "B" / "brief.pdf", root() / "b.pdf"}));
    // With its namesake gone, B/brief.pdf no longer needs its folder in the display name.
    EXPECT_EQ(model->displayName(root() / "B" / "brief.pdf"), QStringLiteral("brief.pdf"));
    // Removing a PDF leaves the skipped count from notes.txt in the status line.
    EXPECT_EQ(model->progressText(), QStringLiteral("2 PDF files · 1 item skipped (not PDF)"));

    model->removeAllFiles();
    EXPECT_TRUE(model->files().empty());
    EXPECT_EQ(model->skippedItemCount(), 0);
    // Clearing the list also resets the skipped count and empties the status line.
    EXPECT_EQ(model->progressText(), QString());
}

TEST_F(AppModelFilesTest, NothingChangesWhileABatchRunsOrResultsAreShown)
{
    // Covers both frozen states: a running batch, and a cancelled one whose results are still
    // shown.
    for (const bool running : {true, false}) {
        const auto model = makeModel();
        model->addItems({root() / "b.pdf"});
        if (running) {
            model->runCheck();
        } else {
            model->runCheck();
            model->cancelRun();
        }
        fixture.openFileChooser->requests.clear();
        fixture.openFileChooser->answers = {{root()}, {root() / "A.PDF"}};
        // The spy is created after setup, so it counts only signals from the five calls below.
        const QSignalSpy changes(model.get(), &AppModel::changed);

        model->chooseFolder();
        model->addFiles();
        model->addItems({root() / "A.PDF"});
        model->removeFile(root() / "b.pdf");
        model->removeAllFiles();

        EXPECT_TRUE(fixture.openFileChooser->requests.empty()) << "no dialog opens";
        EXPECT_EQ(changes.count(), 0);
        EXPECT_EQ(model->files(), std::vector<fs::path>{root() / "b.pdf"});
    }
}

TEST_F(AppModelFilesTest, AFolderChosenWhileABatchStartedIsNotAdded)
{
    const auto model = makeModel();
    // Queues a folder answer and a files answer. whileOpen starts a run while each dialog is open,
    // so the model is busy when the answer arrives and discards it.
    fixture.openFileChooser->answers = {{root()}, {{root() / "b.pdf"}}};
    fixture.listFiles(*model, {"/listed/a.pdf"});
    fixture.openFileChooser->whileOpen = [&] { model->runCheck(); };
    model->chooseFolder();
    model->cancelRun();
    // startOver clears the first cancelled run so the files dialog can open for the second
    // attempt.
    model->startOver();
    fixture.openFileChooser->whileOpen = [&] { model->runCheck(); };
    model->addFiles();

    EXPECT_EQ(model->files(), std::vector<fs::path>{"/listed/a.pdf"}) << "neither choice was added";
    EXPECT_EQ(model->folderPath(), std::nullopt);
}

} // namespace
} // namespace pallowmere
