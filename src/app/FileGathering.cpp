/*
 * Turns dropped items and chosen folders into the file list of the next batch. Folders are walked
 * with an explicit stack of entry lists, hidden entries are left out, and the PDFs found are
 * sorted by file name with an ICU collator. appendFiles then checks each candidate's extension and
 * that it is a regular file, drops files already listed under the same normalized absolute path,
 * and caps the list at maxFilesPerBatch. Each public method returns a FileIntakeChange with the
 * new intake, the status line and any error message, and leaves the caller's intake untouched.
 */
#include "app/FileGathering.h"

#include "base/NumberText.h"
#include "base/TextJoin.h"
#include "base/UnicodeText.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace pallowmere {

namespace {

constexpr std::string_view noPDFsInFolderText = "No PDF files in this folder.";
constexpr std::string_view statusGlue = " \u00B7 ";

// Only a count of exactly 1 takes the singular, so 0 and 2 both take the plural form.
std::string counted(int count, std::string_view singular, std::string_view plural)
{
    return NumberText::integer(count) + " " + std::string(count == 1 ? singular : plural);
}

// The count is the running total left out by the limit, because appendFiles passes
// result.omittedByLimitCount, not just this addition's overflow.
std::string limitMessage(int omittedCount)
{
    return "Pallowmere checks up to " + NumberText::integer(FileGatherer::maxFilesPerBatch) +
           " files per batch. " + counted(omittedCount, "file was", "files were") +
           " not added. Split the batch and check the rest separately.";
}

bool isHidden(const std::filesystem::path& path)
{
    // Any name starting with a dot is hidden, at every level of a scan, so a hidden folder is
    // never entered.
    return path.filename().string().starts_with('.');
}

// Compared after lowercasing, so "a.PDF" matches, while "a.pdf.txt" does not because its extension
// is ".txt".
bool hasPDFExtension(const std::filesystem::path& path)
{
    // A name that is only a leading dot and a word, like ".pdf", has no extension.
    return UnicodeText::lowercased(path.extension().string()) == ".pdf";
}

// Two paths name the same file when their absolute paths are equal once "." and ".." and repeated
// separators are taken out; symbolic links are not resolved.
std::string identity(const std::filesystem::path& path)
{
    std::error_code ignored;
    // For example, "docs/./a.pdf" and "docs//x/../a.pdf" resolved from the same working directory
    // both become "<cwd>/docs/a.pdf".
    return std::filesystem::absolute(path, ignored).lexically_normal().string();
}

// The order of names a person expects: letters compared without regard to case, accented letters next
// to their base letter, and digits by their number ("file2" before "file10"). The root collation does
// not depend on the process locale, which is plain "C" in many sessions.
std::unique_ptr<icu::Collator> makeFileNameCollator()
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (collator) {
        // Both attribute calls share status, so a failure in either is caught by the single check
        // below.
        collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
        collator->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
    }
    // A null collator or a failed attribute throws, so the scan fails rather than returning the
    // PDFs unsorted.
    if (!collator || U_FAILURE(status)) {
        throw std::runtime_error("ICU cannot make a collator for file names");
    }
    return collator;
}

std::string sortKey(const icu::Collator& collator, const std::string& text)
{
    const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
    // A first call with no buffer returns the key's length, which includes ICU's terminating zero
    // byte; the second fills a string of exactly that size.
    const std::int32_t length = collator.getSortKey(unicode, nullptr, 0);
    std::string key(static_cast<std::size_t>(length), '\0');
    collator.getSortKey(unicode, reinterpret_cast<std::uint8_t*>(key.data()), length);
    return key;
}

// By file name only, so files from every level of a folder interleave. Case differences order names
// that are otherwise equal; the same name in two folders falls back to the whole path.
void sortByFileName(std::vector<std::filesystem::path>& paths)
{
    const auto collator = makeFileNameCollator();
    std::vector<std::pair<std::string, std::filesystem::path>> keyed;
    keyed.reserve(paths.size());
    for (auto& path : paths) {
        // Each key is made once per path, so the sort compares plain byte strings instead of
        // calling the collator on every comparison.
        keyed.emplace_back(sortKey(*collator, path.filename().string()), std::move(path));
    }
    // Sort keys compare as unsigned bytes, which std::string's comparison does.
    std::sort(keyed.begin(), keyed.end());
    // The paths were moved out one by one above, so the vector is emptied before the sorted paths
    // are moved back in.
    paths.clear();
    for (auto& [key, path] : keyed) {
        paths.push_back(std::move(path));
    }
}

int countOf(std::size_t size)
{
    return static_cast<int>(size);
}

} // namespace

FileGatherer::FileGatherer(std::shared_ptr<const FileSystemProbe> fileSystem)
    : fileSystem_(std::move(fileSystem))
{}

// Regular files named like PDFs are collected and other regular files counted as skipped. Readable
// subfolders are pushed as a new entry list for scanFolder's loop, and an unreadable subfolder is
// recorded as denied instead of stopping the scan.
void FileGatherer::takeEntry(const FileSystemProbe::Entry& entry, Subfolders subfolders, FolderScan& scan,
                             std::vector<std::vector<FileSystemProbe::Entry>>& pending) const
{
    switch (entry.kind) {
    case FileSystemProbe::Kind::regularFile:
        if (hasPDFExtension(entry.path)) {
            scan.pdfs.push_back(entry.path);
        } else {
            ++scan.skippedCount;
        }
        break;
    case FileSystemProbe::Kind::folder:
        // With subfolders excluded, a folder is neither entered nor counted as skipped.
        if (subfolders == Subfolders::excluded) {
            break;
        }
        if (auto subfolderEntries = fileSystem_->entries(entry.path)) {
            pending.push_back(std::move(*subfolderEntries));
        } else {
            scan.deniedFolders.push_back(entry.path);
        }
        break;
    case FileSystemProbe::Kind::unreachable:
        // Told of where it could have held PDFs to add, with its own reason: no permission would help.
        if (subfolders == Subfolders::included || hasPDFExtension(entry.path)) {
            scan.tooLongPaths.push_back(entry.path);
        }
        break;
    // Entries of any other kind are ignored and not counted.
    case FileSystemProbe::Kind::other:
        break;
    }
}

// Returns nothing only when the path is not a folder or its own entries cannot be read; problems
// further down go into the scan's lists.
std::optional<FolderScan> FileGatherer::scanFolder(const std::filesystem::path& folder,
                                                   Subfolders subfolders) const
{
    if (!fileSystem_->isFolder(folder)) {
        return std::nullopt;
    }
    auto topEntries = fileSystem_->entries(folder);
    if (!topEntries) {
        return std::nullopt;
    }
    FolderScan scan;
    std::vector<std::vector<FileSystemProbe::Entry>> pending;
    pending.push_back(std::move(*topEntries));
    // Depth-first through a stack of entry lists rather than recursion; the visiting order does
    // not matter because the PDFs are sorted at the end.
    while (!pending.empty()) {
        // Moved out before pop_back because takeEntry may push onto pending, which could
        // invalidate a reference to its last element.
        const std::vector<FileSystemProbe::Entry> entries = std::move(pending.back());
        pending.pop_back();
        for (const auto& entry : entries) {
            if (!isHidden(entry.path)) {
                takeEntry(entry, subfolders, scan, pending);
            }
        }
    }
    sortByFileName(scan.pdfs);
    return scan;
}

FileIntakeChange FileGatherer::addFolder(const FileIntake& intake, const std::filesystem::path& folder,
                                         Subfolders subfolders) const
{
    // The folder is remembered in the intake even when it turns out to be unreadable.
    FileIntake remembered = intake;
    remembered.folder = folder;
    const auto scan = scanFolder(folder, subfolders);
    if (!scan) {
        return FileIntakeChange{.intake = remembered, .errorMessage = std::string(folderAccessDeniedMessage)};
    }
    FileIntakeChange change;
    // Only one message is kept: a denied subfolder outranks a path that is too long.
    if (!scan->deniedFolders.empty()) {
        change.errorMessage = std::string(partialFolderAccessMessage);
    } else if (!scan->tooLongPaths.empty()) {
        change.errorMessage = std::string(pathTooLongMessage);
    }
    if (!scan->pdfs.empty()) {
        // appendFiles keeps this message unless the batch limit is exceeded, in which case the
        // limit message replaces it.
        return appendFiles(remembered, scan->pdfs, scan->skippedCount, std::move(change));
    }
    // Nothing to add: the list and the last batch stay as they were.
    remembered.skippedItemCount = scan->skippedCount;
    // When something was left out, the status line reports it. For example, a folder holding only
    // 2 text files, with nothing listed, gives "2 items skipped (not PDF)". The skipped count
    // replaces the earlier one rather than adding to it.
    if (!scan->deniedFolders.empty() || !scan->tooLongPaths.empty() || scan->skippedCount != 0) {
        change.progressText = statusLine(remembered);
        change.clearsCurrentFileName = true;
    } else {
        change.progressText = std::string(noPDFsInFolderText);
    }
    change.intake = std::move(remembered);
    return change;
}

FileIntakeChange FileGatherer::addItems(const FileIntake& intake,
                                        const std::vector<std::filesystem::path>& items,
                                        Subfolders subfolders) const
{
    std::vector<std::filesystem::path> collected;
    int skippedCount = 0;
    bool unreadable = false;
    bool partial = false;
    bool tooLong = false;
    for (const auto& item : items) {
        // Anything that is not a folder is collected as given and tested later in appendFiles;
        // folders add their PDFs in each folder's sorted order.
        if (!fileSystem_->isFolder(item)) {
            collected.push_back(item);
            continue;
        }
        const auto scan = scanFolder(item, subfolders);
        if (!scan) {
            unreadable = true;
            continue;
        }
        collected.insert(collected.end(), scan->pdfs.begin(), scan->pdfs.end());
        skippedCount += scan->skippedCount;
        partial = partial || !scan->deniedFolders.empty();
        tooLong = tooLong || !scan->tooLongPaths.empty();
    }
    FileIntakeChange change;
    // Only one message is kept, in this order: an unreadable folder, then a partly readable one,
    // then a path that is too long.
    if (unreadable) {
        change.errorMessage = std::string(folderAccessDeniedMessage);
    } else if (partial) {
        change.errorMessage = std::string(partialFolderAccessMessage);
    } else if (tooLong) {
        change.errorMessage = std::string(pathTooLongMessage);
    }
    // Returns before appendFiles, so the run state is not reset and only the error set above goes
    // back.
    if (collected.empty() && skippedCount == 0) {
        return change;
    }
    return appendFiles(intake, collected, skippedCount, std::move(change));
}

FileIntakeChange FileGatherer::appendFiles(const FileIntake& intake,
                                           const std::vector<std::filesystem::path>& incoming,
                                           int skippedCount, FileIntakeChange change) const
{
    // Every call that reaches here resets the run state, even when each incoming file is a
    // duplicate.
    change.resetsRunState = true;
    std::unordered_set<std::string> known;
    known.reserve(intake.files.size() + incoming.size());
    for (const auto& file : intake.files) {
        known.insert(identity(file));
    }
    // The extension test comes first, so only names that look like PDFs cost a file-system query.
    std::vector<std::filesystem::path> accepted;
    for (const auto& path : incoming) {
        // A wrong extension and a path that is not a regular file both add to the skipped count.
        if (!hasPDFExtension(path) || !fileSystem_->isRegularFile(path)) {
            ++skippedCount;
            continue;
        }
        // insert reports whether the identity was new, which also drops duplicates within incoming
        // itself.
        if (known.insert(identity(path)).second) {
            accepted.push_back(path);
        }
    }

    FileIntake result = intake;
    // With a limit of 100, 95 files listed and 8 accepted: room is 5, so 5 are taken and overflow
    // is 3. A list already over the limit gets a room of 0.
    const int room = std::max(maxFilesPerBatch - countOf(result.files.size()), 0);
    const int overflow = countOf(accepted.size()) - room;
    const int taken = std::min(room, countOf(accepted.size()));
    result.files.insert(result.files.end(), accepted.begin(), accepted.begin() + taken);
    if (overflow > 0) {
        // Overflow accumulates across additions, so the message gives the total left out so far.
        result.omittedByLimitCount += overflow;
        change.errorMessage = limitMessage(result.omittedByLimitCount);
    }
    // Replaced, not added to: the status line shows only this call's skipped items.
    result.skippedItemCount = skippedCount;
    change.progressText = statusLine(result);
    change.clearsCurrentFileName = true;
    change.intake = std::move(result);
    return change;
}

// Removes every listed entry with the same identity as the file; when none matches, an empty
// change is returned.
FileIntakeChange FileGatherer::removeFile(const FileIntake& intake, const std::filesystem::path& file)
{
    const std::string removed = identity(file);
    FileIntake result = intake;
    const auto erased =
        std::erase_if(result.files, [&](const auto& listed) { return identity(listed) == removed; });
    if (erased == 0) {
        return {};
    }
    // Any removal clears the over-limit count, so its piece drops out of the status line.
    result.omittedByLimitCount = 0;
    return FileIntakeChange{.resetsRunState = true,
                            .intake = result,
                            .progressText = statusLine(result),
                            .clearsCurrentFileName = true};
}

FileIntakeChange FileGatherer::removeAllFiles()
{
    // Clears the files and both counts and blanks the status line.
    return FileIntakeChange{.resetsRunState = true, .intake = FileIntake{}, .progressText = std::string()};
}

std::string FileGatherer::statusLine(const FileIntake& intake)
{
    std::vector<std::string> pieces;
    // Only non-zero pieces are joined. For example, 3 files, 0 skipped and 2 over the limit give
    // "3 PDF files · 2 files not added (batch limit)".
    if (!intake.files.empty()) {
        pieces.push_back(counted(countOf(intake.files.size()), "PDF file", "PDF files"));
    }
    if (intake.skippedItemCount > 0) {
        pieces.push_back(counted(intake.skippedItemCount, "item", "items") + " skipped (not PDF)");
    }
    if (intake.omittedByLimitCount > 0) {
        pieces.push_back(counted(intake.omittedByLimitCount, "file", "files") + " not added (batch limit)");
    }
    return TextJoin::joined(pieces, statusGlue);
}

std::string FileGatherer::displayName(const std::vector<std::filesystem::path>& files,
                                      const std::filesystem::path& file)
{
    const std::string name = file.filename().string();
    const std::string self = identity(file);
    // The folder is added only when another listed path has the same file name: /a/brief.pdf and
    // /b/brief.pdf show "brief.pdf — a" and "brief.pdf — b".
    const bool clashes = std::any_of(files.begin(), files.end(), [&](const auto& listed) {
        return listed.filename().string() == name && identity(listed) != self;
    });
    if (!clashes) {
        return name;
    }
    // The folder's name from the cleaned path, so "/a/./brief.pdf" shows "a", not ".".
    const std::filesystem::path folder = std::filesystem::path(self).parent_path();
    // A folder path with no file name part, such as the root "/", is shown whole.
    const std::string folderName = folder.has_filename() ? folder.filename().string() : folder.string();
    return name + " \u2014 " + folderName;
}

} // namespace pallowmere
