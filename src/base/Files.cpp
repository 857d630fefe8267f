/*
 * Reads and writes files through POSIX calls so that reads stay within a cap and a target name
 * shows only complete content where the file system allows it. Writes go first to a hidden
 * temporary file that is created exclusively, written whole, flushed and closed, and unlinked on
 * failure. That file is then renamed over the target, or into a free name through renameat2, a
 * hard link, or at last a non-atomic path. ScopedFD owns each descriptor, retryOnInterrupt repeats
 * calls that a signal cut short, and failures become FileError with their step and path.
 */
#include "base/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <random>
#include <utility>

namespace pallowmere::Files {
namespace {

constexpr std::size_t readChunkBytes = 64 * 1024;
constexpr std::string_view temporaryNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Six picks from 62 letters and digits give 62^6, about 56.8 billion, possible names per stem.
constexpr std::size_t temporaryNameSuffixLength = 6;
constexpr int temporaryNameAttempts = 100;
constexpr mode_t privateFileMode = 0600;
// New receipts and exported documents are meant to be shared like any other.
constexpr mode_t newFileMode = 0666;

// The default errno is read when the call is made, so it must come straight after the failing
// system call; close() returns its error instead, so completeFile passes that in.
FileError systemFailure(FileError::Step step, const std::filesystem::path& path, int error = errno)
{
    return FileError(step, path, std::error_code(error, std::generic_category()));
}

// ".<stem>.XXXXXX", the X being letters and digits.
std::string temporaryName(std::string_view stem)
{
    // One generator per thread, seeded once, so threads writing at the same time share no state.
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, temporaryNameCharacters.size() - 1);
    std::string name = "." + std::string(stem) + ".";
    for (std::size_t index = 0; index < temporaryNameSuffixLength; ++index) {
        name += temporaryNameCharacters[pick(generator)];
    }
    return name;
}

bool isTemporaryNameOf(std::string_view name, std::string_view stem)
{
    // Two dots around the stem: for "a.txt" the prefix is 7 characters, the name 13, and name[6]
    // must be '.'; the size test runs first, so indexing never passes a short name.
    const std::size_t prefixLength = stem.size() + 2;
    if (name.size() != prefixLength + temporaryNameSuffixLength || name[0] != '.' ||
        name.substr(1, stem.size()) != stem || name[prefixLength - 1] != '.') {
        return false;
    }
    return std::ranges::all_of(name.substr(prefixLength), [](char c) {
        return temporaryNameCharacters.find(c) != std::string_view::npos;
    });
}

// Creates the file, failing when anything is at the path; none when that is so.
ScopedFD createExclusively(const std::filesystem::path& path, mode_t mode)
{
    // O_EXCL fails on any existing entry, a dangling link included, so nothing is ever
    // overwritten.
    ScopedFD file(retryOnInterrupt(
        [&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode); }));
    // Only EEXIST yields the empty descriptor that tells callers to try another name; any other
    // failure throws.
    if (!file.isValid() && errno != EEXIST) {
        throw systemFailure(FileError::Step::create, path);
    }
    return file;
}

// Writes, flushes to the disk and closes; a failure removes the file.
void completeFile(ScopedFD file, std::span<const std::byte> bytes, const std::filesystem::path& path)
{
    // Any failure below removes the file being written, so no partial file stays under that path.
    try {
        // write may take only part of the bytes, so the span advances by each count until nothing
        // is left.
        while (!bytes.empty()) {
            const ssize_t count =
                retryOnInterrupt([&] { return ::write(file.get(), bytes.data(), bytes.size()); });
            if (count < 0) {
                throw systemFailure(FileError::Step::write, path);
            }
            bytes = bytes.subspan(static_cast<std::size_t>(count));
        }
        // The flush comes before the close and any rename, so a name only ever points at content
        // already on disk.
        if (::fsync(file.get()) != 0) {
            throw systemFailure(FileError::Step::write, path);
        }
        if (const int error = file.close(); error != 0) {
            throw systemFailure(FileError::Step::write, path, error);
        }
    } catch (...) {
        ::unlink(path.c_str());
        throw;
    }
}

// A complete new file under a fresh temporary name in the folder.
std::filesystem::path writeTemporaryFile(const std::filesystem::path& folder, std::string_view stem,
                                         std::span<const std::byte> bytes, mode_t mode)
{
    // Each attempt draws a fresh random name; the 100th collision throws EEXIST for the last name
    // tried.
    for (int attempt = 1;; ++attempt) {
        const std::filesystem::path path = folder / temporaryName(stem);
        ScopedFD file = createExclusively(path, mode);
        if (file.isValid()) {
            completeFile(std::move(file), bytes, path);
            return path;
        }
        if (attempt == temporaryNameAttempts) {
            throw systemFailure(FileError::Step::create, path, EEXIST);
        }
    }
}

// Makes a completed rename durable; a failure here cannot undo the rename, so it is not reported.
void syncFolder(const std::filesystem::path& folder)
{
    // Flushing the folder itself makes its new directory entry durable.
    const ScopedFD directory(
        retryOnInterrupt([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (directory.isValid()) {
        ::fsync(directory.get());
    }
}

std::filesystem::path folderOf(const std::filesystem::path& file)
{
    std::filesystem::path folder = file.parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

enum class Renamed
{
    done,
    taken,
    unsupported,
};

// Renames unless something exists at the target, atomically: with a replace-free rename, or else with
// a hard link, which never replaces either. Unsupported where the file system offers neither.
Renamed renameAtomicallyWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return Renamed::done;
    }
    if (errno == EEXIST) {
        return Renamed::taken;
    }
    // These three errors mean the flag is not supported here; anything else is a real failure of
    // the rename.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        throw systemFailure(FileError::Step::replace, to);
    }
    // A hard link fails with EEXIST too; once it succeeds the old name is dropped, leaving the
    // file only under the new one.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return Renamed::done;
    }
    if (errno == EEXIST) {
        return Renamed::taken;
    }
    // No hard links on this file system, or the two names lie on different devices.
    if (errno == EPERM || errno == ENOTSUP || errno == ENOSYS || errno == EXDEV) {
        return Renamed::unsupported;
    }
    throw systemFailure(FileError::Step::replace, to);
}

} // namespace

// The source is left at -1, so only one object ever closes the descriptor.
ScopedFD::ScopedFD(ScopedFD&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1))
{}

ScopedFD& ScopedFD::operator=(ScopedFD&& other) noexcept
{
    if (this != &other) {
        close();
        descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
}

ScopedFD::~ScopedFD()
{
    close();
}

int ScopedFD::close()
{
    if (descriptor_ < 0) {
        return 0;
    }
    // Never retried: Linux releases the descriptor even when close reports EINTR.
    const int result = ::close(std::exchange(descriptor_, -1));
    return result == 0 ? 0 : errno;
}

FileError::FileError(Step step, std::filesystem::path path, std::error_code code)
    : std::system_error(code, path.string())
    , step_(step)
    , path_(std::move(path))
{}

std::string readCapped(const std::filesystem::path& file, const ReadLimits& limits)
{
    const auto tooLarge = [&] {
        return FileError(FileError::Step::tooLarge, file, std::make_error_code(std::errc::file_too_large));
    };
    // Only a regular file's reported size is judged; pipes and devices are judged by what is read
    // from them.
    const auto oversized = [&](const struct stat& status) {
        return S_ISREG(status.st_mode) && static_cast<std::uintmax_t>(status.st_size) > limits.maxBytes;
    };

    if (limits.sizeDecidesBeforeOpen) {
        struct stat status
        {};
        if (::stat(file.c_str(), &status) == 0 && oversized(status)) {
            throw tooLarge();
        }
    }

    const ScopedFD descriptor(
        retryOnInterrupt([&] { return ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY); }));
    if (!descriptor.isValid()) {
        throw systemFailure(FileError::Step::open, file);
    }
    struct stat status
    {};
    if (::fstat(descriptor.get(), &status) != 0) {
        throw systemFailure(FileError::Step::examine, file);
    }
    if (S_ISDIR(status.st_mode) || (!S_ISREG(status.st_mode) && !limits.readsPipesAndDevices)) {
        throw FileError(FileError::Step::notRegularFile, file,
                        std::make_error_code(std::errc::invalid_argument));
    }
    // Checked again on the opened file, since the path may now name another file than the one
    // examined before opening.
    if (oversized(status)) {
        throw tooLarge();
    }

    std::string bytes;
    std::array<char, readChunkBytes> chunk{};
    // At most maxBytes + 1 bytes are read: with maxBytes 100 the first read asks for min(65536,
    // 101) = 101; getting all 101 ends the loop as too large, while exactly 100 leads to a read of
    // 1 that returns 0, a success.
    while (bytes.size() <= limits.maxBytes) {
        const std::size_t wanted = std::min(chunk.size(), limits.maxBytes + 1 - bytes.size());
        const ssize_t count =
            retryOnInterrupt([&] { return ::read(descriptor.get(), chunk.data(), wanted); });
        if (count < 0) {
            throw systemFailure(FileError::Step::read, file);
        }
        if (count == 0) {
            return bytes;
        }
        bytes.append(chunk.data(), static_cast<std::size_t>(count));
    }
    throw tooLarge();
}

void writeAtomically(const std::filesystem::path& file, std::span<const std::byte> bytes,
                     const std::function<void()>& beforeReplacing, Readers readers)
{
    const std::filesystem::path folder = folderOf(file);
    // The file's own name is the stem, so removeTemporaryFilesOf finds what a killed write leaves.
    const std::filesystem::path temporary = writeTemporaryFile(
        folder, file.filename().string(), bytes, readers == Readers::owner ? privateFileMode : newFileMode);
    // If beforeReplacing or the rename throws, the temporary file goes and the target keeps its
    // old content.
    try {
        if (beforeReplacing) {
            beforeReplacing();
        }
        if (::rename(temporary.c_str(), file.c_str()) != 0) {
            throw systemFailure(FileError::Step::replace, file);
        }
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    syncFolder(folder);
}

std::filesystem::path writeNewFile(std::span<const std::byte> bytes, const std::filesystem::path& folder,
                                   std::string_view temporaryStem,
                                   const std::function<std::string(std::uint64_t number)>& nameFor)
{
    const std::filesystem::path temporary = writeTemporaryFile(folder, temporaryStem, bytes, newFileMode);
    for (std::uint64_t number = 1;; ++number) {
        const std::filesystem::path candidate = folder / nameFor(number);
        Renamed renamed = Renamed::taken;
        try {
            // Taken moves on to the next number; a thrown failure first removes the temporary
            // file.
            renamed = renameAtomicallyWithoutReplacing(temporary, candidate);
        } catch (...) {
            ::unlink(temporary.c_str());
            throw;
        }
        if (renamed == Renamed::done) {
            syncFolder(folder);
            return candidate;
        }
        // Without atomic renames the temporary file is discarded and numbering restarts at 1 with
        // in-place writes.
        if (renamed == Renamed::unsupported) {
            ::unlink(temporary.c_str());
            break;
        }
    }
    // Some network and FAT volumes can neither rename without replacing nor link.
    for (std::uint64_t number = 1;; ++number) {
        const std::filesystem::path candidate = folder / nameFor(number);
        ScopedFD file = createExclusively(candidate, newFileMode);
        if (file.isValid()) {
            completeFile(std::move(file), bytes, candidate);
            syncFolder(folder);
            return candidate;
        }
    }
}

bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    switch (renameAtomicallyWithoutReplacing(from, to)) {
    case Renamed::done:
        return true;
    case Renamed::taken:
        return false;
    case Renamed::unsupported:
        break;
    }
    // Nothing atomic is left: look first, then rename.
    struct stat status
    {};
    // lstat does not follow links, so a dangling link at the target counts as taken.
    if (::lstat(to.c_str(), &status) == 0) {
        return false;
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        throw systemFailure(FileError::Step::replace, to);
    }
    return true;
}

void removeTemporaryFilesOf(const std::filesystem::path& file, std::chrono::seconds minimumAge)
{
    const std::string stem = file.filename().string();
    // The cutoff: with a minimum age of 3600 s, only files last changed an hour or more ago
    // qualify.
    const std::time_t newest = std::time(nullptr) - static_cast<std::time_t>(minimumAge.count());
    const auto oldEnough = [&](const std::filesystem::path& path) {
        struct stat status
        {};
        return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_mtime <= newest;
    };
    // The error_code forms never throw; an unreadable folder or a failed step just ends the loop.
    std::error_code error;
    for (std::filesystem::directory_iterator entries(folderOf(file), error), end; !error && entries != end;
         entries.increment(error)) {
        if (isTemporaryNameOf(entries->path().filename().string(), stem) &&
            (minimumAge == std::chrono::seconds::zero() || oldEnough(entries->path()))) {
            ::unlink(entries->path().c_str());
        }
    }
}

} // namespace pallowmere::Files
