/*
 * Tests how FileGatherer turns a chosen folder or dropped items into a FileIntake, and a
 * FileIntakeChange that tells the interface what to update: the ordered PDF list, the skipped and
 * batch-limit counts, the status line, whether run state and the current file name are cleared,
 * and an error message. Every scan goes through a FileSystemProbe. Most tests use the real local
 * probe; DenyingFileSystemProbe makes chosen folders unreadable, because tests run as root.
 * Fixtures build real trees under temporary folders: a folder with every kind of entry, folders
 * nested past PATH_MAX, and 503 PDFs shared by one suite for the 500-file limit. The static
 * helpers removeFile, statusLine and displayName are checked on fixed paths that are never
 * created.
 */
#include "app/FileGathering.h"

#include "DenyingFileSystemProbe.h"
#include "TemporaryFolder.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace pallowmere {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryFolder;

// Expected when a top-level folder itself cannot be listed. It outranks partialMessage even when
// other items in the same call were added.
const std::string deniedMessage =
    "Pallowmere doesn't have permission to read this folder. Choose it again or "
    "check the folder's permissions.";
// Expected when a folder opens but one of its subfolders does not. A batch-limit message takes its
// place when the list overflows.
const std::string partialMessage =
    "Some folders could not be read because access was denied. Readable PDFs "
    "were added. Check the folders' permissions, or move the PDFs to a readable "
    "folder.";
// Expected when entries lie deeper than the system can open by path.
const std::string tooLongMessage =
    "Some files or folders could not be read because their paths are too long. "
    "Readable PDFs were added. Move the PDFs to a folder with a shorter path.";

// omitted carries both the count and the verb, so callers write "3 files were" or "1 file was", as
// the FullFolder tests do.
std::string limitMessage(const std::string& omitted)
{
    return "Pallowmere checks up to 500 files per batch. " + omitted +
           " not added. Split the batch and check the rest separately.";
}

FileGatherer localGatherer()
{
    // The gatherer shares ownership of its probe, so a temporary probe stays alive with the
    // returned gatherer.
    return FileGatherer(std::make_shared<LocalFileSystemProbe>());
}

// The probe compares with std::set::contains and does no normalising, so each denied path must be
// spelled exactly as the gatherer will ask for it.
FileGatherer gathererDenying(std::set<fs::path> denied)
{
    return FileGatherer(std::make_shared<DenyingFileSystemProbe>(std::move(denied)));
}

// Makes any missing parent folders first, so nested names such as "sub/c.pdf" work. Returns the
// path so that tests can keep it as an expected value.
fs::path touch(const fs::path& file)
{
    fs::create_directories(file.parent_path());
    testing::writeWholeFile(file, "%PDF-1.4\n");
    return file;
}

// Keeps only the last component, so files from subfolders lose their folder. Tests use it to
// compare order alone.
std::vector<std::string> namesOf(const std::vector<fs::path>& paths)
{
    std::vector<std::string> names;
    for (const auto& path : paths) {
        names.push_back(path.filename().string());
    }
    return names;
}

// A folder with one entry of every kind the scan tells apart.
class MixedFolder : public ::testing::Test
{
protected:
    // Builds one tree for each test, since gtest makes a new fixture object per test.
    void SetUp() override
    {
        // The names cover: an upper-case extension, a mixed-case extension, a plain one, a double
        // extension, no extension, a hidden file, a PDF and a non-PDF in a subfolder, a PDF in a
        // hidden folder, and a PDF in a folder that is also reached through a link.
        for (const char* name : {"REPORT.PDF", "a.Pdf", "b.pdf", "a.pdf.txt", "readme", ".x.pdf", "sub/c.pdf",
                                 "sub/notes.txt", ".hidden/d.pdf", "elsewhere/e.pdf"}) {
            touch(root() / name);
        }
        // A folder whose name ends in .pdf must be neither added nor counted.
        fs::create_directory(root() / "folder.pdf");
        // A link to a regular PDF is still excluded, as the next test's expected list shows.
        fs::create_symlink(root() / "b.pdf", root() / "link.pdf");
        // If the recursive scan followed this link, e/elsewhere's PDF would appear twice.
        fs::create_directory_symlink(root() / "elsewhere", root() / "linked");
        // mkfifo returns 0 on success. ASSERT here aborts the test before it runs.
        ASSERT_EQ(::mkfifo((root() / "pipe.pdf").c_str(), 0644), 0);
    }

    // The tree lives in a subfolder of the temporary folder, so everything it names is below one
    // root.
    fs::path root() const { return temporary_.path() / "mixed"; }

private:
    TemporaryFolder temporary_;
};

TEST_F(MixedFolder, ScanKeepsRegularFilesNamedPDFInAnyCase)
{
    // With subfolders excluded, only the entries directly in root are looked at.
    const auto scan = localGatherer().scanFolder(root(), Subfolders::excluded);

    ASSERT_TRUE(scan.has_value());
    // Hidden files, links, pipes and folders are neither added nor counted.
    EXPECT_EQ(namesOf(scan->pdfs), (std::vector<std::string>{"a.Pdf", "b.pdf", "REPORT.PDF"}));
    // Subfolder contents are not counted here; sub/notes.txt joins the count only when subfolders
    // are included.
    EXPECT_EQ(scan->skippedCount, 2); // a.pdf.txt, readme
    // The local probe runs as root, so nothing here is refused.
    EXPECT_TRUE(scan->deniedFolders.empty());
}

TEST_F(MixedFolder, ScanWithSubfoldersSkipsHiddenAndLinkedFolders)
{
    const auto scan = localGatherer().scanFolder(root(), Subfolders::included);

    // Subfolder files are sorted among the top-level ones by file name alone: a, b, c, e, then
    // REPORT.
    ASSERT_TRUE(scan.has_value());
    // elsewhere/e.pdf is reached through the real folder only, never through the link to it.
    EXPECT_EQ(scan->pdfs, (std::vector<fs::path>{root() / "a.Pdf", root() / "b.pdf", root() / "sub/c.pdf",
                                                 root() / "elsewhere/e.pdf", root() / "REPORT.PDF"}));
    // The count is a.pdf.txt, readme and sub/notes.txt. The hidden folder is skipped whole, so
    // .hidden/d.pdf counts nowhere.
    EXPECT_EQ(scan->skippedCount, 3);
}

TEST(FileGathererScan, FolderThatCannotBeScannedGivesNoResult)
{
    TemporaryFolder folder;
    const fs::path file = touch(folder.path() / "a.pdf");
    const fs::path denied = folder.path() / "denied";
    fs::create_directory(denied);
    const FileGatherer gatherer = gathererDenying({denied});

    // A missing path, a regular file and an unreadable folder all give the same empty result, with
    // no reason attached.
    EXPECT_EQ(gatherer.scanFolder(folder.path() / "missing", Subfolders::included), std::nullopt);
    EXPECT_EQ(gatherer.scanFolder(file, Subfolders::included), std::nullopt);
    EXPECT_EQ(gatherer.scanFolder(denied, Subfolders::included), std::nullopt);
}

TEST(FileGathererScan, OrdersNamesNaturallyWithoutRegardToCaseInTheCLocale)
{
    // setlocale returns null on failure. Under the C locale, ordering cannot lean on the
    // environment's collation. The setting stays in force for the rest of the process.
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    struct Case
    {
        const char* name;
        std::vector<std::string> created;
        std::vector<std::string> expected;
    };
    // Traces: file2 comes before file10 by value. "b" comes before "B2" because it is shorter. é
    // sorts as e, so "ecole" falls between "eclair" (l < o) and "elan". e plus a combining accent
    // sorts like é. When names differ only in case, lower case comes first.
    const std::vector<Case> cases = {
        {"numbers by value",
         {"file10.pdf", "file2.pdf", "file1.pdf"},
         {"file1.pdf", "file2.pdf", "file10.pdf"}},
        {"case ignored", {"C.pdf", "b.pdf", "B2.pdf", "a.pdf"}, {"a.pdf", "b.pdf", "B2.pdf", "C.pdf"}},
        {"accents beside their letter",
         {"zebra.pdf", "\u00E9cole.pdf", "elan.pdf", "eclair.pdf"},
         {"eclair.pdf", "\u00E9cole.pdf", "elan.pdf", "zebra.pdf"}},
        {"decomposed accents like composed ones",
         {"ezra.pdf", "e\u0301cole.pdf", "ebony.pdf"},
         {"ebony.pdf", "e\u0301cole.pdf", "ezra.pdf"}},
        {"names equal but for case in a fixed order", {"A.pdf", "a.pdf"}, {"a.pdf", "A.pdf"}},
    };
    for (const Case& c : cases) {
        // Each case gets its own folder, so the cases' files never mix, and both "A.pdf" and
        // "a.pdf" can exist.
        TemporaryFolder folder;
        for (const auto& name : c.created) {
            touch(folder.path() / name);
        }
        const auto scan = localGatherer().scanFolder(folder.path(), Subfolders::excluded);
        // Streaming the case name labels any failure with the case it came from.
        ASSERT_TRUE(scan.has_value()) << c.name;
        EXPECT_EQ(namesOf(scan->pdfs), c.expected) << c.name;
    }
}

TEST(FileGathererScan, SubfolderFilesInterleaveByNameAndSameNamesFollowTheirPath)
{
    TemporaryFolder folder;
    const fs::path root = folder.path();
    for (const char* name : {"c.pdf", "sub/b.pdf", "file10.pdf", "sub/file2.pdf", "x/c.pdf"}) {
        touch(root / name);
    }

    const auto scan = localGatherer().scanFolder(root, Subfolders::included);

    ASSERT_TRUE(scan.has_value());
    // Names order first: b, c, c, file2, file10. The two c.pdf files then order by path, so root's
    // c.pdf comes before x/c.pdf.
    EXPECT_EQ(scan->pdfs, (std::vector<fs::path>{root / "sub/b.pdf", root / "c.pdf", root / "x/c.pdf",
                                                 root / "sub/file2.pdf", root / "file10.pdf"}));
}

TEST(FileGathererFolder, AddsTheSortedPDFsAndCountsTheRest)
{
    TemporaryFolder folder;
    touch(folder.path() / "b.pdf");
    touch(folder.path() / "a.pdf");
    touch(folder.path() / "notes.txt");
    const FileGatherer gatherer = localGatherer();

    // Starting from an empty intake, the folder is both scanned and remembered.
    const FileIntakeChange first = gatherer.addFolder(FileIntake{}, folder.path(), Subfolders::excluded);

    // Positional fields in declaration order: files, folder, skippedItemCount,
    // omittedByLimitCount.
    const FileIntake added{{folder.path() / "a.pdf", folder.path() / "b.pdf"}, folder.path(), 1, 0};
    // A count of one takes the singular "item", and counts are joined by a middle dot.
    EXPECT_EQ(first, (FileIntakeChange{.resetsRunState = true,
                                       .intake = added,
                                       .progressText = "2 PDF files \u00B7 1 item skipped (not PDF)",
                                       .clearsCurrentFileName = true}));

    // The same folder again adds nothing, yet clears the last batch and counts the skipped item anew.
    FileIntake before = added;
    // If addFolder added to the old count, the result would show 8 rather than 1. The change also
    // still resets run state, although no file is new.
    before.skippedItemCount = 7;
    EXPECT_EQ(gatherer.addFolder(before, folder.path(), Subfolders::excluded), first);
}

TEST(FileGathererFolder, FolderWithoutPDFsLeavesTheListAndTheLastBatch)
{
    TemporaryFolder temporary;
    const fs::path empty = temporary.path() / "empty";
    fs::create_directory(empty);
    const fs::path notes = touch(temporary.path() / "notes/notes.txt").parent_path();
    const FileGatherer gatherer = localGatherer();

    // An empty folder is remembered. The list is untouched and resetsRunState stays false, so the
    // last batch survives. No file-name clearing is asked for.
    EXPECT_EQ(gatherer.addFolder(FileIntake{}, empty, Subfolders::included),
              (FileIntakeChange{.intake = FileIntake{.folder = empty},
                                .progressText = "No PDF files in this folder."}));
    // A skipped item alone refreshes the status and clears the file name, but does not reset run
    // state.
    EXPECT_EQ(gatherer.addFolder(FileIntake{}, notes, Subfolders::included),
              (FileIntakeChange{.intake = FileIntake{.folder = notes, .skippedItemCount = 1},
                                .progressText = "1 item skipped (not PDF)",
                                .clearsCurrentFileName = true}));
}

TEST(FileGathererFolder, UnreadableFolderIsRememberedAndReported)
{
    TemporaryFolder temporary;
    const fs::path denied = temporary.path() / "denied";
    touch(denied / "a.pdf");
    // Positional: one listed file, folder /listed, 2 skipped, 1 omitted.
    const FileIntake listed{{"/listed/x.pdf"}, fs::path("/listed"), 2, 1};

    const FileIntakeChange change = gathererDenying({denied}).addFolder(listed, denied, Subfolders::excluded);

    // Only the remembered folder changes. The list, both counts and the status line are left as
    // they were, and the message is the only report.
    FileIntake expected = listed;
    expected.folder = denied;
    EXPECT_EQ(change, (FileIntakeChange{.intake = expected, .errorMessage = deniedMessage}));
}

TEST(FileGathererFolder, DeniedSubfolderIsReportedAndTheRestAdded)
{
    TemporaryFolder temporary;
    const fs::path root = temporary.path();
    const fs::path a = touch(root / "a.pdf");
    touch(root / "locked/b.pdf");
    const FileGatherer gatherer = gathererDenying({root / "locked"});

    const FileIntakeChange change = gatherer.addFolder(FileIntake{}, root, Subfolders::included);

    ASSERT_TRUE(change.intake.has_value());
    // a.pdf is added although locked/b.pdf was refused.
    EXPECT_EQ(change.intake->files, std::vector<fs::path>{a});
    EXPECT_EQ(change.errorMessage, partialMessage);
}

TEST(FileGathererFolder, DeniedSubfolderWithoutPDFsRefreshesTheStatusLine)
{
    TemporaryFolder temporary;
    const fs::path root = temporary.path() / "root";
    touch(root / "locked/b.pdf");
    // The listed file is never created; the change only counts it.
    const FileIntake listed{.files = {"/listed/x.pdf"}};

    const FileIntakeChange change =
        gathererDenying({root / "locked"}).addFolder(listed, root, Subfolders::included);

    // Nothing new is found, yet the denied subfolder makes the gatherer rewrite the status line
    // from the existing list ("1 PDF file"). Run state is kept.
    EXPECT_EQ(change, (FileIntakeChange{.intake = FileIntake{{"/listed/x.pdf"}, root, 0, 0},
                                        .progressText = "1 PDF file",
                                        .clearsCurrentFileName = true,
                                        .errorMessage = partialMessage}));
}

TEST(FileGathererItems, FolderPDFsStandWhereTheFolderStood)
{
    TemporaryFolder temporary;
    const fs::path folder = temporary.path() / "folder";
    const fs::path a = touch(folder / "a.pdf");
    const fs::path b = touch(folder / "b.pdf");
    // Named "0-loose" so that it would sort first if items were merged and sorted. The two calls
    // below give different orders, so dropped items keep their drop order, and only a folder's own
    // contents are sorted.
    const fs::path loose = touch(temporary.path() / "0-loose.pdf");
    const FileGatherer gatherer = localGatherer();

    const auto folderFirst = gatherer.addItems(FileIntake{}, {folder, loose}, Subfolders::excluded);
    const auto fileFirst = gatherer.addItems(FileIntake{}, {loose, folder}, Subfolders::excluded);

    ASSERT_TRUE(folderFirst.intake && fileFirst.intake);
    EXPECT_EQ(folderFirst.intake->files, (std::vector<fs::path>{a, b, loose}));
    EXPECT_EQ(fileFirst.intake->files, (std::vector<fs::path>{loose, a, b}));
    // Dropped items never change the remembered folder.
    EXPECT_EQ(folderFirst.intake->folder, std::nullopt);
}

// Folders nested until their paths pass the system's path-length limit, each step taken relative to the
// one before, as only relative paths reach there; a PDF at every level. Removed with the object.
class DeepFolders
{
public:
    // Each pass writes level.pdf into the current folder, then makes the next folder and enters
    // it. Every system call therefore sees only a short relative name. 280 levels of 16 characters
    // (15 plus a separator) add 4480 characters below root.
    DeepFolders(const fs::path& root, std::size_t depth)
        : root_(root)
        , depth_(depth)
    {
        const fs::path previous = fs::current_path();
        fs::current_path(root_);
        for (std::size_t level = 0; level < depth_; ++level) {
            testing::writeWholeFile("level.pdf", "%PDF-1.4\n");
            fs::create_directory(name_);
            fs::current_path(name_);
        }
        // The working directory belongs to the whole process, so it is put back for the tests that
        // follow.
        fs::current_path(previous);
    }

    // From the bottom up, one short relative path at a time.
    ~DeepFolders()
    {
        // Goes down to the deepest folder first. Then it climbs one level at a time and removes
        // the folder it just left. By then, each remove_all deals with one short name whose own
        // subfolders are already gone. Removing top in one call would have to reach entries whose
        // full paths pass the limit.
        const fs::path previous = fs::current_path();
        fs::current_path(root_);
        for (std::size_t level = 0; level < depth_; ++level) {
            fs::current_path(name_);
        }
        for (std::size_t level = 0; level < depth_; ++level) {
            fs::current_path("..");
            fs::remove_all(name_);
        }
        fs::current_path(previous);
    }

    // A copy would try to remove the same tree a second time.
    DeepFolders(const DeepFolders&) = delete;
    DeepFolders& operator=(const DeepFolders&) = delete;

    // A short absolute path to the first level. The gatherer must find everything below it on its
    // own.
    fs::path top() const { return root_ / name_; }

private:
    fs::path root_;
    std::size_t depth_;
    // 15 characters per level, so the limit is passed within a known number of levels.
    std::string name_ = std::string(15, 'd');
};

// What the system cannot open by its path is unreadable, and no permission would change that: the
// message gives the path's length as the reason.
TEST(FileGathererItems, FilesDeeperThanThePathLimitAreReportedAsTooLong)
{
    TemporaryFolder temporary;
    // At 280 levels, the deepest paths are far past PATH_MAX.
    const DeepFolders deep(temporary.path(), 280);
    const fs::path top = deep.top();
    const FileGatherer gatherer = localGatherer();

    const auto change = gatherer.addItems(FileIntake{}, {top}, Subfolders::included);

    // Files near the top are still added; the deep ones are reported rather than failing the whole
    // call.
    EXPECT_EQ(change.errorMessage, tooLongMessage);
    ASSERT_TRUE(change.intake.has_value());
    ASSERT_FALSE(change.intake->files.empty());
    // Each returned path must be shorter than PATH_MAX bytes, so that it can be opened later by
    // that path.
    for (const fs::path& file : change.intake->files) {
        EXPECT_LT(file.native().size(), static_cast<std::size_t>(PATH_MAX)) << file.native().size();
    }
    // A chosen folder must give the same message and the same files as the same folder dropped as
    // an item.
    const auto folderChange = gatherer.addFolder(FileIntake{}, top, Subfolders::included);
    EXPECT_EQ(folderChange.errorMessage, tooLongMessage);
    EXPECT_EQ(folderChange.intake->files, change.intake->files);
}

TEST(FileGathererItems, OnlyRegularPDFFilesAreAddedAndTheRestCounted)
{
    TemporaryFolder temporary;
    const fs::path root = temporary.path();
    const fs::path report = touch(root / "REPORT.PDF");
    const fs::path notes = touch(root / "notes.txt");
    fs::create_symlink(report, root / "link.pdf");
    ASSERT_EQ(::mkfifo((root / "pipe.pdf").c_str(), 0644), 0);

    // Skipped 5 traces as: the missing file, the link, notes.txt, the pipe, and notes.txt again. A
    // repeated non-PDF counts each time, unlike a repeated PDF in the next test.
    const auto change = localGatherer().addItems(
        FileIntake{}, {root / "missing.pdf", root / "link.pdf", notes, root / "pipe.pdf", report, notes},
        Subfolders::excluded);

    EXPECT_EQ(change, (FileIntakeChange{.resetsRunState = true,
                                        .intake = FileIntake{.files = {report}, .skippedItemCount = 5},
                                        .progressText = "1 PDF file \u00B7 5 items skipped (not PDF)",
                                        .clearsCurrentFileName = true}));
}

TEST(FileGathererItems, SameFileUnderAnotherSpellingIsDroppedSilently)
{
    TemporaryFolder temporary;
    const fs::path root = temporary.path();
    const fs::path a = touch(root / "x/a.pdf");
    const fs::path b = touch(root / "x/b.pdf");
    const fs::path dottedB = root / "x/./b.pdf";
    // x/y is created so that the spelling through x/y/.. names an existing file.
    fs::create_directory(root / "x/y");
    const FileIntake listed{.files = {a}, .skippedItemCount = 4};

    // x/y/../a.pdf is the already listed a. dottedB is the first spelling of b to arrive. The last
    // three spellings are b again.
    const auto change = localGatherer().addItems(
        listed, {root / "x/y/../a.pdf", dottedB, root / "x//b.pdf", b, root / "x/b.pdf"},
        Subfolders::excluded);

    ASSERT_TRUE(change.intake.has_value());
    // The first to arrive keeps its spelling; repeats count nowhere.
    EXPECT_EQ(change.intake->files, (std::vector<fs::path>{a, dottedB}));
    // The listed 4 is not carried over: the skipped count reflects only this addition, where
    // nothing was skipped.
    EXPECT_EQ(change.intake->skippedItemCount, 0);
    EXPECT_EQ(change.progressText, "2 PDF files");
}

TEST(FileGathererItems, NothingCollectedChangesNothingButTheAlert)
{
    TemporaryFolder temporary;
    const fs::path empty = temporary.path() / "empty";
    const fs::path denied = temporary.path() / "denied";
    fs::create_directory(empty);
    touch(denied / "a.pdf");
    const FileGatherer gatherer = gathererDenying({denied});
    // Non-zero counts make any accidental reset visible in the comparisons below.
    const FileIntake listed{.files = {"/listed/x.pdf"}, .skippedItemCount = 3, .omittedByLimitCount = 2};

    // A default change means: no new intake, no reset, no status line and no message.
    EXPECT_EQ(gatherer.addItems(listed, {}, Subfolders::included), FileIntakeChange{});
    // An empty folder among dropped items, unlike a chosen one, leaves even the remembered folder
    // unchanged.
    EXPECT_EQ(gatherer.addItems(listed, {empty}, Subfolders::included), FileIntakeChange{});
    // A denied folder that yields nothing changes only the alert.
    EXPECT_EQ(gatherer.addItems(listed, {denied}, Subfolders::included),
              FileIntakeChange{.errorMessage = deniedMessage});
}

TEST(FileGathererItems, UnreadableFolderOutranksPartlyReadableOne)
{
    TemporaryFolder temporary;
    const fs::path root = temporary.path();
    touch(root / "denied/a.pdf");
    const fs::path b = touch(root / "partly/b.pdf");
    touch(root / "partly/locked/c.pdf");
    const FileGatherer gatherer = gathererDenying({root / "denied", root / "partly/locked"});

    // With partly listed first, the denial found later still decides the message, and b is kept.
    const auto both =
        gatherer.addItems(FileIntake{}, {root / "partly", root / "denied"}, Subfolders::included);
    const auto partlyOnly = gatherer.addItems(FileIntake{}, {root / "partly"}, Subfolders::included);

    EXPECT_EQ(both.errorMessage, deniedMessage);
    EXPECT_EQ(partlyOnly.errorMessage, partialMessage);
    ASSERT_TRUE(both.intake.has_value());
    EXPECT_EQ(both.intake->files, std::vector<fs::path>{b});
}

class FullFolder : public ::testing::Test
{
protected:
    // file1.pdf to file503.pdf, so the natural order is also the order of their numbers.
    static void SetUpTestSuite()
    {
        // Made once for the whole suite, shared by its tests and deleted in TearDownTestSuite.
        // Suite-level setup is static, so the folder is held through a static pointer.
        temporary_ = new TemporaryFolder;
        for (int number = 1; number <= 503; ++number) {
            touch(folder() / ("file" + std::to_string(number) + ".pdf"));
        }
    }
    static void TearDownTestSuite()
    {
        delete temporary_;
        temporary_ = nullptr;
    }

    // The PDFs sit in "many", so a test can put another file beside that folder without adding it
    // to the folder's scan.
    static fs::path folder() { return temporary_->path() / "many"; }
    static fs::path file(int number) { return folder() / ("file" + std::to_string(number) + ".pdf"); }
    // Both bounds are inclusive, so files(1, 500) has 500 paths.
    static std::vector<fs::path> files(int first, int last)
    {
        std::vector<fs::path> result;
        for (int number = first; number <= last; ++number) {
            result.push_back(file(number));
        }
        return result;
    }

private:
    static TemporaryFolder* temporary_;
};

TemporaryFolder* FullFolder::temporary_ = nullptr;

TEST_F(FullFolder, FolderOverTheLimitFillsTheListInOrder)
{
    // The text file is created outside "many", so later tests that scan folder() still see only
    // PDFs.
    const fs::path extra = touch(folder().parent_path() / "notes.txt");
    const FileGatherer gatherer = localGatherer();

    const auto change = gatherer.addItems(FileIntake{}, {folder(), extra}, Subfolders::excluded);

    ASSERT_TRUE(change.intake.has_value());
    // file1 to file500 fit. file501 to file503 make the 3 omitted, while notes.txt is still
    // counted as skipped.
    EXPECT_EQ(change.intake->files, files(1, 500));
    EXPECT_EQ(change.intake->omittedByLimitCount, 3);
    EXPECT_EQ(change.errorMessage, limitMessage("3 files were"));
    EXPECT_EQ(change.progressText,
              "500 PDF files \u00B7 1 item skipped (not PDF) \u00B7 3 files not added (batch limit)");
}

TEST_F(FullFolder, LimitCountsTheRunningTotal)
{
    const FileGatherer gatherer = localGatherer();
    // Paths in the intake are only counted; nothing here re-reads them.
    const FileIntake almostFull{.files = files(1, 499)};

    // With 499 already listed, only file500 fits, so 2 of the 3 are omitted.
    const auto three = gatherer.addItems(almostFull, files(500, 502), Subfolders::excluded);

    ASSERT_TRUE(three.intake.has_value());
    EXPECT_EQ(three.intake->files, files(1, 500));
    EXPECT_EQ(three.errorMessage, limitMessage("2 files were"));
    EXPECT_EQ(three.progressText, "500 PDF files \u00B7 2 files not added (batch limit)");

    // The omitted count grows from 2 to 3 across calls, while the skipped count starts anew with
    // each addition.
    const auto one = gatherer.addItems(*three.intake, {file(503)}, Subfolders::excluded);

    ASSERT_TRUE(one.intake.has_value());
    EXPECT_EQ(one.intake->files, files(1, 500));
    EXPECT_EQ(one.intake->omittedByLimitCount, 3);
    EXPECT_EQ(one.errorMessage, limitMessage("3 files were"));

    // An omitted count of 0 that becomes 1 gives the singular "1 file was".
    const auto single =
        gatherer.addItems(FileIntake{.files = files(1, 500)}, {file(501)}, Subfolders::excluded);
    EXPECT_EQ(single.errorMessage, limitMessage("1 file was"));
    EXPECT_EQ(single.progressText, "500 PDF files \u00B7 1 file not added (batch limit)");
}

TEST_F(FullFolder, LimitMessageReplacesThePartialAccessMessage)
{
    TemporaryFolder temporary;
    const fs::path root = temporary.path();
    touch(root / "new.pdf");
    touch(root / "locked/old.pdf");

    // new.pdf is the one file over the limit. Its limit message replaces the partial-access one
    // that locked would otherwise give.
    const auto change = gathererDenying({root / "locked"})
                            .addFolder(FileIntake{.files = files(1, 500)}, root, Subfolders::included);

    EXPECT_EQ(change.errorMessage, limitMessage("1 file was"));
}

TEST(FileGathererRemoval, RemovingAFileKeepsTheSkippedCount)
{
    // The third entry is a second spelling of /x/a.pdf. Fields: folder /x, 2 skipped, 4 omitted.
    const FileIntake listed{{"/x/a.pdf", "/x/b.pdf", "/y/../x/a.pdf"}, fs::path("/x"), 2, 4};

    // Removing a file that is not listed changes nothing.
    EXPECT_EQ(FileGatherer::removeFile(listed, "/x/c.pdf"), FileIntakeChange{});
    // None of these paths exist, yet /x/./a.pdf matches both spellings of a. The omitted count
    // drops to 0; the skipped count and the folder stay.
    EXPECT_EQ(FileGatherer::removeFile(listed, "/x/./a.pdf"),
              (FileIntakeChange{.resetsRunState = true,
                                .intake = FileIntake{{"/x/b.pdf"}, fs::path("/x"), 2, 0},
                                .progressText = "1 PDF file \u00B7 2 items skipped (not PDF)",
                                .clearsCurrentFileName = true}));
    // Clearing gives a fresh intake, forgetting the folder too. The status line is empty and the
    // file name is not cleared.
    EXPECT_EQ(FileGatherer::removeAllFiles(),
              (FileIntakeChange{.resetsRunState = true, .intake = FileIntake{}, .progressText = ""}));
}

TEST(FileGathererStatus, StatusLineNamesEachCountInTheRightNumber)
{
    struct Case
    {
        int files;
        int skipped;
        int omitted;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, ""},
        {1, 0, 0, "1 PDF file"},
        {2, 1, 0, "2 PDF files \u00B7 1 item skipped (not PDF)"},
        {0, 2, 1, "2 items skipped (not PDF) \u00B7 1 file not added (batch limit)"},
        {500, 3, 12,
         "500 PDF files \u00B7 3 items skipped (not PDF) \u00B7 12 files not added (batch limit)"},
        {1000, 1000, 1000,
         "1000 PDF files \u00B7 1000 items skipped (not PDF) \u00B7 1000 files not added (batch limit)"},
    };
    for (const Case& c : cases) {
        FileIntake intake{.skippedItemCount = c.skipped, .omittedByLimitCount = c.omitted};
        // statusLine only counts entries, so one repeated path is enough.
        intake.files.assign(static_cast<std::size_t>(c.files), "/x/a.pdf");
        // A zero count drops its part entirely. 1000 prints without a thousands separator.
        EXPECT_EQ(FileGatherer::statusLine(intake), c.expected);
    }
}

TEST(FileGathererDisplayName, NamesClashingFilesByTheirFolder)
{
    const std::vector<fs::path> files = {"/cases/A/brief.pdf", "/cases/B/./brief.pdf", "/cases/A/Brief.pdf",
                                         "/cases/exhibit.pdf"};

    // brief.pdf exists in A and B, so each gets its folder after an em dash.
    EXPECT_EQ(FileGatherer::displayName(files, "/cases/A/brief.pdf"), "brief.pdf \u2014 A");
    EXPECT_EQ(FileGatherer::displayName(files, "/cases/B/./brief.pdf"), "brief.pdf \u2014 B");
    // Brief.pdf differs from brief.pdf only in case, so it is not treated as a clash.
    EXPECT_EQ(FileGatherer::displayName(files, "/cases/A/Brief.pdf"), "Brief.pdf");
    EXPECT_EQ(FileGatherer::displayName(files, "/cases/exhibit.pdf"), "exhibit.pdf");
    // Two spellings of one file do not clash with each other.
    EXPECT_EQ(
        FileGatherer::displayName({"/cases/A/brief.pdf", "/cases/A/../A/brief.pdf"}, "/cases/A/brief.pdf"),
        "brief.pdf");
}

// Root reads every folder, so the real probe's refusal is seen only in a child that gives up root.
TEST(LocalFileSystemProbe, FolderWithoutPermissionsIsDeniedToAnOrdinaryUser)
{
    // Without root, the process cannot switch to another user, so the test is skipped rather than
    // failed.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to switch to an ordinary user";
    }
    TemporaryFolder temporary;
    const fs::path root = temporary.path();
    const fs::path a = touch(root / "a.pdf");
    touch(root / "locked/b.pdf");
    // Others may list and enter root but not write to it. locked grants nothing to anyone.
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read |
                              fs::perms::others_exec);
    fs::permissions(root / "locked", fs::perms::none);

    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        constexpr uid_t nobody = 65534;
        // Supplementary groups and the group go first: once the user ID is switched away from
        // root, the process can no longer change them. Exit code 2 marks this failure.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0) {
            ::_exit(2);
        }
        // gtest expectations in the child would not reach the parent's result. The outcome is
        // therefore folded into the exit code. _exit leaves without running the copied process's
        // exit handlers.
        const FileGatherer gatherer = localGatherer();
        const auto partial = gatherer.addFolder(FileIntake{}, root, Subfolders::included);
        const auto denied = gatherer.addFolder(FileIntake{}, root / "locked", Subfolders::included);
        const bool expected = partial.errorMessage == partialMessage && partial.intake &&
                              partial.intake->files == std::vector<fs::path>{a} &&
                              denied.errorMessage == deniedMessage;
        ::_exit(expected ? 0 : 1);
    }
    int status = 0;
    // The parent waits for this child only, then reads how it ended.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong gathering, 2: could not switch user";
}

} // namespace
} // namespace pallowmere
