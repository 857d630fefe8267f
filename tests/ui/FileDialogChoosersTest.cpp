/*
 * Drives the real Qt file dialogs behind the open and save choosers to check which folder each
 * dialog opens in. The choose calls block in the dialog's modal loop, so a DialogAnswer is created
 * before each call. Its timer fires inside that loop, records the starting folder, and then picks
 * a path or cancels. The fixture points HOME at a temporary folder and moves the working directory
 * to another one, which makes a start at home distinguishable from a start at the working
 * directory. Both are restored after each test.
 */
#include "TemporaryFolder.h"
#include "desktop/DesktopIntegration.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>

namespace pallowmere {
namespace {

namespace fs = std::filesystem;

// Converts a filesystem path to the QString form the dialog calls take.
QString text(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// Waits for the next file dialog, notes the folder it opened in, and chooses the path (a folder is
// chosen by opening it) or, without one, cancels.
class DialogAnswer
{
public:
    // Only starts polling, so it must be made before the blocking choose call that opens the
    // dialog it answers.
    explicit DialogAnswer(std::optional<fs::path> choice)
    {
        // Polls every 10 ms. A tick that finds no modal file dialog does nothing, so the answer
        // simply waits for the dialog to appear.
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this, choice] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            // Only the first tick that sees the dialog records the folder, before the setDirectory
            // below can move it.
            if (!openedIn) {
                openedIn = dialog->directory().absolutePath().toStdString();
            }
            // With no choice the dialog is rejected on the first tick. In that case the open
            // chooser returns an empty list and the save chooser returns nullopt.
            if (!choice) {
                timer_.stop();
                dialog->reject();
                return;
            }
            if (fs::is_directory(*choice)) {
                dialog->setDirectory(text(*choice));
            } else {
                dialog->selectFile(text(*choice));
            }
            // The dialog selects its proposed name again once its folder has loaded; until then the
            // choice is made again on the next tick.
            if (dialog->selectedFiles() == QStringList{text(*choice)}) {
                timer_.stop();
                // The dialog's own accept, as its button would call it.
                static_cast<QDialog*>(dialog)->accept();
            }
        });
        timer_.start();
    }

    // The dialog's absolute starting folder, which the tests compare with home or with the
    // remembered folder. It stays empty until a dialog has been seen.
    std::optional<std::string> openedIn;

private:
    // Owned by the answer, so destroying the answer also ends any polling still pending.
    QTimer timer_;
};

class FileDialogChoosersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved so that TearDown can give later tests in the same process their environment back.
        previousHome_ = qgetenv("HOME");
        previousDirectory_ = QDir::currentPath();
        // With HOME pointing here, a dialog that has nothing remembered is expected to open in
        // this temporary folder.
        qputenv("HOME", home.path().c_str());
        // Started from somewhere else than home, as scripts/run-app.sh starts it in the source tree.
        QDir::setCurrent(text(elsewhere.path()));
    }

    void TearDown() override
    {
        QDir::setCurrent(previousDirectory_);
        qputenv("HOME", previousHome_);
    }

    // Three separate folders: the fake home, the working directory, and the place test files are
    // chosen from, so each start folder can be told apart.
    testing::TemporaryFolder home;
    testing::TemporaryFolder elsewhere;
    testing::TemporaryFolder documents;

private:
    QByteArray previousHome_;
    QString previousDirectory_;
};

// Two file kinds with different MIME types plus a folder request. The tests show each kind keeps
// its own remembered folder.
const OpenFileRequest pdfFiles{OpenFileRequest::Selection::files, "Add PDFs", "Add", "application/pdf"};
const OpenFileRequest specFile{OpenFileRequest::Selection::oneFile, "Import", "Import", "application/json"};
const OpenFileRequest pdfFolder{OpenFileRequest::Selection::oneFolder, "Choose Folder", "Choose", ""};

TEST_F(FileDialogChoosersTest, OpenDialogsStartAtHomeThenWhereTheirKindWasLastChosen)
{
    const fs::path filings = documents.path() / "filings";
    fs::create_directories(filings / "batch");
    // Creates a real file so the dialog has something existing to select.
    std::ofstream(filings / "motion.pdf") << "%PDF-1.4\n";
    FileDialogOpenFileChooser chooser;

    DialogAnswer first(filings / "motion.pdf");
    EXPECT_EQ(chooser.chooseToOpen(pdfFiles), std::vector<fs::path>{filings / "motion.pdf"});
    // Nothing is remembered yet, so the first PDF dialog opens at home.
    EXPECT_EQ(first.openedIn, (home.path()).string());

    DialogAnswer again(std::nullopt);
    EXPECT_TRUE(chooser.chooseToOpen(pdfFiles).empty());
    // The remembered folder is the chosen file's parent, not the file itself.
    EXPECT_EQ(again.openedIn, (filings).string());

    DialogAnswer otherKind(std::nullopt);
    chooser.chooseToOpen(specFile);
    // A JSON request does not share the folder remembered for PDFs.
    EXPECT_EQ(otherKind.openedIn, (home.path()).string());

    DialogAnswer folder(filings / "batch");
    EXPECT_EQ(chooser.chooseToOpen(pdfFolder), std::vector<fs::path>{filings / "batch"});
    // Folder requests have their own memory, so this one starts at home even though PDF files were
    // chosen in filings.
    EXPECT_EQ(folder.openedIn, (home.path()).string());
    DialogAnswer folderAgain(std::nullopt);
    chooser.chooseToOpen(pdfFolder);
    // For a folder choice the chosen folder itself is remembered, not its parent.
    EXPECT_EQ(folderAgain.openedIn, (filings / "batch").string());

    // A remembered folder that is gone is not offered.
    fs::remove_all(filings);
    DialogAnswer gone(std::nullopt);
    chooser.chooseToOpen(pdfFiles);
    // Once the remembered folder is deleted, the dialog falls back to home.
    EXPECT_EQ(gone.openedIn, (home.path()).string());
}

TEST_F(FileDialogChoosersTest, SaveDialogsStartAtHomeThenWhereTheirTypeWasLastSaved)
{
    const SaveLocationRequest exportRequest{"Export", "Export", "spec.json", "application/json"};
    const SaveLocationRequest receiptRequest{"Save Receipt", "Save", "receipt.pdf", "application/pdf"};
    FileDialogSaveLocationChooser chooser;

    DialogAnswer first(documents.path() / "exported.json");
    EXPECT_EQ(chooser.chooseSaveLocation(exportRequest), documents.path() / "exported.json");
    EXPECT_EQ(first.openedIn, (home.path()).string());

    DialogAnswer again(std::nullopt);
    EXPECT_EQ(chooser.chooseSaveLocation(exportRequest), std::nullopt);
    // A save remembers the folder of the saved file, kept per MIME type, as the receipt request
    // below shows.
    EXPECT_EQ(again.openedIn, (documents.path()).string());

    DialogAnswer otherType(std::nullopt);
    chooser.chooseSaveLocation(receiptRequest);
    EXPECT_EQ(otherType.openedIn, (home.path()).string());
}

} // namespace
} // namespace pallowmere
