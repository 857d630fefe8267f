#include "specs/FileSpecCustomizationStore.h"

#include "base/NumberText.h"
#include "specs/SpecCustomizationStoreError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <utility>

namespace pallowmere {
namespace {

constexpr std::string_view unexpectedFormat = "The saved override file has an unexpected format.";
constexpr std::size_t readChunkBytes = 64 * 1024;

std::string systemMessage(int error)
{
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

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd)
        : fd_(fd)
    {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    // Closes now so that a failing close (delayed write errors) can be reported.
    int close()
    {
        int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// The whole file, or readFailed. Reads at most maxBytes + 1 bytes, so a huge or endless file is refused
// without filling memory.
std::string readFileCapped(const std::filesystem::path& path, std::size_t maxBytes)
{
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.get() < 0) {
        throw SpecCustomizationStoreError::readFailed(describeFailure("Could not open", path, errno));
    }
    struct stat info
    {};
    if (::fstat(file.get(), &info) != 0) {
        throw SpecCustomizationStoreError::readFailed(describeFailure("Could not examine", path, errno));
    }
    if (!S_ISREG(info.st_mode)) {
        throw SpecCustomizationStoreError::readFailed(path.string() + " is not a regular file.");
    }
    std::string bytes;
    for (;;) {
        std::size_t start = bytes.size();
        bytes.resize(start + readChunkBytes);
        ssize_t count = ::read(file.get(), bytes.data() + start, readChunkBytes);
        if (count < 0) {
            if (errno == EINTR) {
                bytes.resize(start);
                continue;
            }
            throw SpecCustomizationStoreError::readFailed(describeFailure("Could not read", path, errno));
        }
        bytes.resize(start + static_cast<std::size_t>(count));
        if (bytes.size() > maxBytes) {
            throw SpecCustomizationStoreError::readFailed(
                "The file is larger than " + NumberText::integer(static_cast<std::int64_t>(maxBytes)) +
                " bytes.");
        }
        if (count == 0) {
            return bytes;
        }
    }
}

bool pathExists(const std::filesystem::path& path)
{
    struct stat info
    {};
    return ::lstat(path.c_str(), &info) == 0;
}

// "spec-overrides.json.unreadable-20261217-052723" beside the file, numbered when that name is taken.
std::filesystem::path unreadableFileDestinationFor(const std::filesystem::path& file)
{
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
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
    for (std::uintmax_t number = 2; pathExists(candidate); ++number) {
        candidate = base;
        candidate += "-" + NumberText::integer(static_cast<std::int64_t>(number));
    }
    return candidate;
}

// Renames without ever replacing an existing file. Returns 0 or an errno value.
int renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // The file system cannot refuse a replacement itself.
    if (pathExists(to)) {
        return EEXIST;
    }
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void writeAll(int fd, std::string_view bytes, const std::filesystem::path& path)
{
    while (!bytes.empty()) {
        ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw SpecCustomizationStoreError::writeFailed(describeFailure("Could not write", path, errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

// Writes the bytes to a new temporary file in the folder and flushes them to the disk. Returns its path.
std::filesystem::path writeTemporaryFile(const std::filesystem::path& folder, std::string_view bytes)
{
    std::string pattern =
        (folder / ("." + std::string(FileSpecCustomizationStore::fileName) + ".XXXXXX")).string();
    FileDescriptor file(::mkostemp(pattern.data(), O_CLOEXEC));
    if (file.get() < 0) {
        throw SpecCustomizationStoreError::writeFailed(
            describeFailure("Could not create a file in", folder, errno));
    }
    std::filesystem::path temporary(pattern);
    try {
        writeAll(file.get(), bytes, temporary);
        if (::fsync(file.get()) != 0) {
            throw SpecCustomizationStoreError::writeFailed(
                describeFailure("Could not write", temporary, errno));
        }
        if (file.close() != 0) {
            throw SpecCustomizationStoreError::writeFailed(
                describeFailure("Could not write", temporary, errno));
        }
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    return temporary;
}

// Makes a completed rename durable; a failure here cannot undo the rename, so it is not reported.
void syncFolder(const std::filesystem::path& folder)
{
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) {
        ::fsync(directory.get());
    }
}

std::filesystem::path absoluteFolderFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return {};
    }
    std::filesystem::path path(value);
    // Relative values are invalid by the XDG base directory rules and are ignored.
    return path.is_absolute() ? path : std::filesystem::path();
}

} // namespace

FileSpecCustomizationStore::FileSpecCustomizationStore()
    : FileSpecCustomizationStore(defaultFileURL())
{}

FileSpecCustomizationStore::FileSpecCustomizationStore(std::filesystem::path fileURL)
    : fileURL_(std::move(fileURL))
{}

std::filesystem::path FileSpecCustomizationStore::defaultFileURL()
{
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
    unreadableFileDestination_.reset();
    struct stat info
    {};
    if (::stat(fileURL_.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        return {};
    }
    try {
        std::string bytes = readFileCapped(fileURL_, maxFileBytes);
        JSONValue file;
        try {
            file = JSONValue::parse(bytes, JSONParseOptions{.allowScalarTop = false, .maxDepth = 512});
        } catch (const JSONParseError& error) {
            throw SpecCustomizationStoreError::readFailed(error.what());
        }
        const JSONValue* specs = file.value("specs");
        if (specs == nullptr || !specs->isArray()) {
            throw SpecCustomizationStoreError::readFailed(std::string(unexpectedFormat));
        }
        return *specs->arrayValue();
    } catch (const SpecCustomizationStoreError& error) {
        unreadableFileDestination_ = unreadableFileDestinationFor(fileURL_);
        throw SpecCustomizationStoreError::readFailed(error.detail(), unreadableFileDestination_->string());
    } catch (const std::exception& error) {
        // Any other failure (such as running out of memory while converting) leaves the file just as
        // unread, so it is kept aside the same way.
        unreadableFileDestination_ = unreadableFileDestinationFor(fileURL_);
        throw SpecCustomizationStoreError::readFailed(error.what(), unreadableFileDestination_->string());
    }
}

void FileSpecCustomizationStore::save(const std::vector<JSONValue>& documents)
{
    std::string bytes;
    try {
        JSONValue file = JSONValue::object({
            {"schemaVersion", JSONValue::number(std::int64_t{1})},
            {"specs", JSONValue::array(documents)},
        });
        bytes = file.toJSON(JSONValue::Layout::pretty);
        bytes += '\n';
    } catch (const std::exception& error) {
        throw SpecCustomizationStoreError::writeFailed(error.what());
    }

    std::filesystem::path folder = fileURL_.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    std::error_code folderError;
    std::filesystem::create_directories(folder, folderError);
    if (folderError) {
        throw SpecCustomizationStoreError::writeFailed("Could not create the folder " + folder.string() +
                                                       ": " + folderError.message() + ".");
    }

    std::filesystem::path temporary = writeTemporaryFile(folder, bytes);
    try {
        moveUnreadableFileAside();
        if (::rename(temporary.c_str(), fileURL_.c_str()) != 0) {
            throw SpecCustomizationStoreError::writeFailed(
                describeFailure("Could not replace", fileURL_, errno));
        }
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    syncFolder(folder);
}

void FileSpecCustomizationStore::moveUnreadableFileAside()
{
    if (!unreadableFileDestination_) {
        return;
    }
    if (pathExists(fileURL_)) {
        int error = renameWithoutReplacing(fileURL_, *unreadableFileDestination_);
        if (error == EEXIST) {
            unreadableFileDestination_ = unreadableFileDestinationFor(fileURL_);
            error = renameWithoutReplacing(fileURL_, *unreadableFileDestination_);
        }
        if (error != 0) {
            throw SpecCustomizationStoreError::writeFailed(
                "The unreadable saved spec file could not be moved to " +
                unreadableFileDestination_->string() + ": " + systemMessage(error) + ".");
        }
    }
    unreadableFileDestination_.reset();
}

} // namespace pallowmere
