/*
 * Keeps the saved spec documents in one JSON file and tracks whether that file could be read. load
 * clears leftover temporary files and treats a missing file as an empty list; otherwise it reads
 * at most maxFileBytes, parses the bytes and returns the "specs" array. Any failure after the
 * missing-file check records a free name beside the file in unreadableFileDestination_ and throws
 * readFailed naming it. save builds the bytes, refuses them when too large, creates the folder and
 * writes atomically, passing moveUnreadableFileAside as the callback. That recorded name is the
 * only state the two share, so a file is moved aside only when a save follows a failed load.
 */
#include "specs/FileSpecCustomizationStore.h"

#include "base/Files.h"
#include "base/NumberText.h"
#include "specs/SpecCustomizationStoreError.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <span>
#include <system_error>
#include <utility>

namespace pallowmere {
namespace {

// Detail used when the file parses but its top-level "specs" member is absent or is not an array.
constexpr std::string_view unexpectedFormat = "The saved override file has an unexpected format.";

std::string systemMessage(int error)
{
    // Turns an errno-style value into the platform's text for it through the generic category.
    return std::error_code(error, std::generic_category()).message();
}

// "<action> <path>: <system message>."
std::string describeFailure(std::string_view action, const std::filesystem::path& path, int error)
{
    std::string text(action);
    text += ' ';
    text += path.string();
    text += ": ";
    text += systemMessage(error);
    text += '.';
    return text;
}

// The failure of a read as the detail of readFailed.
std::string describeReadFailure(const Files::FileError& error, std::size_t maxBytes)
{
    const int code = error.code().value();
    // The action named in the text follows the step that failed; notRegularFile and tooLarge are
    // reported without the system message.
    switch (error.step()) {
    case Files::FileError::Step::open:
        return describeFailure("Could not open", error.path(), code);
    case Files::FileError::Step::examine:
        return describeFailure("Could not examine", error.path(), code);
    case Files::FileError::Step::notRegularFile:
        return error.path().string() + " is not a regular file.";
    case Files::FileError::Step::tooLarge:
        // The limit is reported, not the file's actual size.
        return "The file is larger than " + NumberText::integer(static_cast<std::int64_t>(maxBytes)) +
               " bytes.";
    default:
        return describeFailure("Could not read", error.path(), code);
    }
}

// The failure of a write as the detail of writeFailed.
std::string describeWriteFailure(const Files::FileError& error, const std::filesystem::path& folder)
{
    const int code = error.code().value();
    switch (error.step()) {
    case Files::FileError::Step::create:
        // A create failure is reported against the folder that save passes in, not against
        // error.path().
        return describeFailure("Could not create a file in", folder, code);
    case Files::FileError::Step::replace:
        return describeFailure("Could not replace", error.path(), code);
    default:
        return describeFailure("Could not write", error.path(), code);
    }
}

// {"schemaVersion": 1, "specs": [...]} indented like the pretty-printed writer would, but with each
// document in its compact form. The compact form is the canonical text, which every document has,
// whatever its kind.
std::string fileBytes(const std::vector<JSONValue>& documents)
{
    // Example: an empty vector gives "{\n  \"schemaVersion\": 1,\n  \"specs\": []\n}\n"; two
    // documents each get a line of their own after four spaces, joined by ",\n", with "\n  ]"
    // closing the list.
    std::string bytes = "{\n  \"schemaVersion\": 1,\n  \"specs\": [";
    for (std::size_t index = 0; index < documents.size(); ++index) {
        bytes += index == 0 ? "\n    " : ",\n    ";
        bytes += documents[index].canonicalString();
    }
    bytes += documents.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return bytes;
}

bool pathExists(const std::filesystem::path& path)
{
    struct stat info
    {};
    // lstat rather than stat, so a symbolic link counts as present even when its target is
    // missing, and such a name is never picked as a destination.
    return ::lstat(path.c_str(), &info) == 0;
}

// "spec-overrides.json.unreadable-20261217-052723" beside the file, numbered when that name is taken.
std::filesystem::path unreadableFileDestinationFor(const std::filesystem::path& file)
{
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    // Pads single-digit fields, so 5 becomes "05"; the year is used as it is.
    auto twoDigits = [](int value) {
        std::string text = NumberText::integer(value);
        return text.size() < 2 ? "0" + text : text;
    };
    std::string stamp = NumberText::integer(utc.tm_year + 1900) + twoDigits(utc.tm_mon + 1) +
                        twoDigits(utc.tm_mday) + "-" + twoDigits(utc.tm_hour) + twoDigits(utc.tm_min) +
                        twoDigits(utc.tm_sec);
    std::filesystem::path base = file;
    base += ".unreadable-" + stamp;
    std::filesystem::path candidate = base;
    // While the stamped name is taken, "-2", "-3" and so on are tried in turn; each candidate
    // starts again from base, so suffixes never pile up.
    for (std::uintmax_t number = 2; pathExists(candidate); ++number) {
        candidate = base;
        candidate += "-" + NumberText::integer(static_cast<std::int64_t>(number));
    }
    return candidate;
}

std::filesystem::path absoluteFolderFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    // An unset or empty variable counts as absent, which lets defaultFilePath fall back to the
    // next source.
    if (value == nullptr || *value == '\0') {
        return {};
    }
    std::filesystem::path path(value);
    // Relative values are invalid by the XDG base directory rules and are ignored.
    return path.is_absolute() ? path : std::filesystem::path();
}

} // namespace

FileSpecCustomizationStore::FileSpecCustomizationStore()
    : FileSpecCustomizationStore(defaultFilePath())
{}

FileSpecCustomizationStore::FileSpecCustomizationStore(std::filesystem::path filePath)
    : filePath_(std::move(filePath))
{}

std::filesystem::path FileSpecCustomizationStore::defaultFilePath()
{
    // Fallback order: an absolute XDG_DATA_HOME, then an absolute HOME plus .local/share, then the
    // system temporary folder, and "/tmp" when even that fails. With XDG_DATA_HOME unset and
    // HOME=/h, the result is /h/.local/share/ followed by folderName and fileName.
    std::filesystem::path dataFolder = absoluteFolderFromEnvironment("XDG_DATA_HOME");
    if (dataFolder.empty()) {
        std::filesystem::path home = absoluteFolderFromEnvironment("HOME");
        if (!home.empty()) {
            dataFolder = home / ".local" / "share";
        }
    }
    if (dataFolder.empty()) {
        std::error_code error;
        dataFolder = std::filesystem::temp_directory_path(error);
        if (error || dataFolder.empty()) {
            dataFolder = "/tmp";
        }
    }
    return dataFolder / folderName / fileName;
}

std::vector<JSONValue> FileSpecCustomizationStore::load()
{
    // A destination left by an earlier failed load is cleared first, so a successful load never
    // makes the next save move a good file aside.
    unreadableFileDestination_.reset();
    Files::removeTemporaryFilesOf(filePath_);
    struct stat info
    {};
    // Only a missing file, or a missing folder on its path, means nothing has been saved yet; any
    // other stat failure goes on to the read, which then reports it.
    if (::stat(filePath_.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        return {};
    }
    try {
        std::string bytes;
        try {
            // Each stage's own error becomes readFailed without a destination here; the outer
            // catch adds one.
            bytes = Files::readCapped(filePath_, Files::ReadLimits{.maxBytes = maxFileBytes});
        } catch (const Files::FileError& error) {
            throw SpecCustomizationStoreError::readFailed(describeReadFailure(error, maxFileBytes));
        }
        JSONValue file;
        try {
            // Scalars are refused at the top level, so a bare number or string fails as a parse
            // error before the "specs" lookup is reached.
            file = JSONValue::parse(bytes, JSONParseOptions{.allowScalarTop = false, .maxDepth = 512});
        } catch (const JSONParseError& error) {
            throw SpecCustomizationStoreError::readFailed(error.what());
        }
        // The key is matched by canonical equivalence; schemaVersion is not checked.
        const JSONValue* specs = file.value("specs");
        if (specs == nullptr || !specs->isArray()) {
            throw SpecCustomizationStoreError::readFailed(std::string(unexpectedFormat));
        }
        return *specs->arrayValue();
    } catch (const SpecCustomizationStoreError& error) {
        // The file is only given a destination here and is not touched until the next save; the
        // rethrown error carries that path along with the earlier detail.
        unreadableFileDestination_ = unreadableFileDestinationFor(filePath_);
        throw SpecCustomizationStoreError::readFailed(error.detail(), unreadableFileDestination_->string());
    } catch (const std::exception& error) {
        // Any other failure (such as running out of memory while converting) leaves the file just as
        // unread, so it is kept aside the same way.
        unreadableFileDestination_ = unreadableFileDestinationFor(filePath_);
        throw SpecCustomizationStoreError::readFailed(error.what(), unreadableFileDestination_->string());
    }
}

void FileSpecCustomizationStore::save(const std::vector<JSONValue>& documents)
{
    std::string bytes;
    try {
        // A failure while building the bytes, such as running out of memory, becomes writeFailed
        // before anything on disk is touched.
        bytes = fileBytes(documents);
    } catch (const std::exception& error) {
        throw SpecCustomizationStoreError::writeFailed(error.what());
    }
    // A file that load would refuse would lose every saved spec at the next start.
    if (bytes.size() > maxFileBytes) {
        throw SpecCustomizationStoreError::writeFailed(
            "The saved specs would take more than " +
            NumberText::integer(static_cast<std::int64_t>(maxFileBytes)) +
            " bytes, more than Pallowmere can read back.");
    }

    // The size check above runs before any folder is created, so a refused save changes nothing on
    // disk. A bare file name has an empty parent, so the current folder stands in for it.
    std::filesystem::path folder = filePath_.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::error_code folderError;
    std::filesystem::create_directories(folder, folderError);
    if (folderError) {
        throw SpecCustomizationStoreError::writeFailed("Could not create the folder " + folder.string() +
                                                       ": " + folderError.message() + ".");
    }

    try {
        // The lambda gives writeAtomically access to this store's recorded destination through
        // moveUnreadableFileAside.
        Files::writeAtomically(filePath_, std::as_bytes(std::span(bytes)),
                               [this] { moveUnreadableFileAside(); });
    } catch (const Files::FileError& error) {
        throw SpecCustomizationStoreError::writeFailed(describeWriteFailure(error, folder));
    }
}

void FileSpecCustomizationStore::moveUnreadableFileAside()
{
    // No recorded destination means the last load read the file or found none, or a save has
    // already moved it.
    if (!unreadableFileDestination_) {
        return;
    }
    // A file that has vanished since the load needs no move; the destination is cleared all the
    // same.
    if (pathExists(filePath_)) {
        try {
            // renameWithoutReplacing returns false when the destination is taken; a fresh name is
            // then computed and tried once more before giving up.
            bool moved = Files::renameWithoutReplacing(filePath_, *unreadableFileDestination_);
            if (!moved) {
                unreadableFileDestination_ = unreadableFileDestinationFor(filePath_);
                moved = Files::renameWithoutReplacing(filePath_, *unreadableFileDestination_);
            }
            if (!moved) {
                throw Files::FileError(Files::FileError::Step::replace, *unreadableFileDestination_,
                                       std::make_error_code(std::errc::file_exists));
            }
        } catch (const Files::FileError& error) {
            throw SpecCustomizationStoreError::writeFailed(
                "The unreadable saved spec file could not be moved to " +
                unreadableFileDestination_->string() + ": " + error.code().message() + ".");
        }
    }
    // Reached only after a move or a vanished file; a failed move throws before this and keeps a
    // destination, so the next save tries again.
    unreadableFileDestination_.reset();
}

} // namespace pallowmere
