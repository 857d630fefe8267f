#pragma once

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

namespace pallowmere::Files {

// An open file descriptor that is closed when its owner goes.
class ScopedFD
{
public:
    ScopedFD() = default;
    explicit ScopedFD(int descriptor) noexcept
        : descriptor_(descriptor)
    {}
    ScopedFD(ScopedFD&& other) noexcept;
    ScopedFD& operator=(ScopedFD&& other) noexcept;
    ScopedFD(const ScopedFD&) = delete;
    ScopedFD& operator=(const ScopedFD&) = delete;
    ~ScopedFD();

    int get() const { return descriptor_; }
    bool isValid() const { return descriptor_ >= 0; }

    // Closes now, so that a failing close (a delayed write error) can be reported: 0 or an errno value.
    int close();

private:
    int descriptor_ = -1;
};

// The system call again for as long as a signal interrupts it.
template <typename Call>
auto retryOnInterrupt(Call call)
{
    for (;;) {
        auto result = call();
        if (result != -1 || errno != EINTR) {
            return result;
        }
    }
}

// A file operation that failed. code() is the system's errno value (file_too_large and invalid_argument
// for the two refusals that are not the system's), path() the file concerned, step() what was being done.
// what() is "<path>: <system message>".
class FileError : public std::system_error
{
public:
    enum class Step
    {
        open,
        examine,
        notRegularFile, // a folder, or a pipe or device where only regular files are read
        tooLarge,
        read,
        create,
        write, // also the flush and close that complete a write
        replace,
    };

    FileError(Step step, std::filesystem::path path, std::error_code code);

    Step step() const { return step_; }
    const std::filesystem::path& path() const { return path_; }

private:
    Step step_;
    std::filesystem::path path_;
};

struct ReadLimits
{
    std::size_t maxBytes = 0;
    // The size the file system reports refuses an oversized file before it is opened, so also one that
    // could not be opened.
    bool sizeDecidesBeforeOpen = false;
    // Pipes and devices are read too, up to the cap; otherwise only regular files are.
    bool readsPipesAndDevices = false;
};

// The whole file, or FileError. The open does not block, so a pipe without a writer reads as empty
// instead of hanging, and no more than maxBytes + 1 bytes are ever read, so a device or a file that
// grows while it is read is refused as tooLarge without filling memory.
std::string readCapped(const std::filesystem::path& file, const ReadLimits& limits);

// Who may read a file that a write creates.
enum class Readers
{
    owner,         // mode 0600: the application's private data
    asUmaskAllows, // mode 0666 less the umask, like any document the user saves
};

// Replaces the file's content whole, or throws FileError and leaves the file as it was: the bytes go to
// a new temporary file in the same folder (".<file's name>.XXXXXX"), are flushed to the disk, and the
// temporary file is renamed over the file; the folder is flushed last. beforeReplacing runs once the
// new content is safely on disk, right before the rename; what it throws ends the write the same way.
void writeAtomically(const std::filesystem::path& file, std::span<const std::byte> bytes,
                     const std::function<void()>& beforeReplacing = {}, Readers readers = Readers::owner);

// Writes the bytes into a new file of the folder under the first free name that nameFor gives for
// 1, 2, 3 and so on, and returns its path; an existing file (a folder, a dangling link) is never
// replaced. The bytes are written and flushed under a hidden temporary name made of temporaryStem
// first and then renamed without replacing (or hard-linked where the file system cannot rename so),
// so the chosen name never shows a partial file; only where the file system can do neither is the
// file written in place, still created exclusively. A failure throws FileError and leaves nothing.
std::filesystem::path writeNewFile(std::span<const std::byte> bytes, const std::filesystem::path& folder,
                                   std::string_view temporaryStem,
                                   const std::function<std::string(std::uint64_t number)>& nameFor);

// Renames unless something (a dangling link included) is at `to`: false then. Atomic where the file
// system can refuse a replacement or hard-link; elsewhere it looks before it renames. Throws FileError.
bool renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Deletes the temporary files that writes killed before their rename left beside the file. Touches
// nothing else, and a folder that cannot be read is no failure. With a minimum age, only regular files
// unchanged for at least that long go: in a folder that others write to, a younger one may be the
// write of another running instance.
void removeTemporaryFilesOf(const std::filesystem::path& file,
                            std::chrono::seconds minimumAge = std::chrono::seconds::zero());

} // namespace pallowmere::Files
