#include "receipts/ReceiptExporter.h"

#include "receipts/FileNameParts.h"
#include "receipts/ReceiptDateFormat.h"
#include "receipts/ReceiptSaveCancelled.h"
#include "base/NumberText.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

namespace pallowmere::ReceiptExporter {

namespace {

std::string candidateName(const FileNameParts& name, const std::string& fileName, unsigned long long number)
{
    if (number < 2) {
        return fileName;
    }
    std::string candidate = name.base + "-" + NumberText::integer(static_cast<std::int64_t>(number));
    if (!name.extension.empty()) {
        candidate += "." + name.extension;
    }
    return candidate;
}

// Anything at the path counts as taken, a dangling symbolic link included.
bool taken(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

std::system_error lastError(const std::filesystem::path& path)
{
    return std::system_error(errno, std::generic_category(), path.string());
}

void writeAll(int descriptor, std::span<const std::uint8_t> bytes, const std::filesystem::path& path)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t result = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (result < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw lastError(path);
        }
        written += static_cast<std::size_t>(result);
    }
    if (::fsync(descriptor) != 0) {
        throw lastError(path);
    }
}

// Creates the file exclusively and writes all bytes into it; a failure leaves no file behind.
// Returns false when the name is already taken.
bool writeExclusively(std::span<const std::uint8_t> bytes, const std::filesystem::path& path)
{
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        if (errno == EEXIST) {
            return false;
        }
        throw lastError(path);
    }
    try {
        writeAll(descriptor, bytes, path);
    } catch (...) {
        ::close(descriptor);
        ::unlink(path.c_str());
        throw;
    }
    if (::close(descriptor) != 0) {
        const auto error = lastError(path);
        ::unlink(path.c_str());
        throw error;
    }
    return true;
}

std::filesystem::path writeTemporaryFile(std::span<const std::uint8_t> bytes,
                                         const std::filesystem::path& folder)
{
    std::random_device random;
    for (int attempt = 0;; ++attempt) {
        std::string name = ".pallowmere-receipt-";
        for (int index = 0; index < 2; ++index) {
            name += NumberText::integer(static_cast<std::int64_t>(random()));
        }
        const auto path = folder / (name + ".tmp");
        if (writeExclusively(bytes, path)) {
            return path;
        }
        if (attempt == 100) {
            throw std::system_error(EEXIST, std::generic_category(), path.string());
        }
    }
}

enum class Published
{
    done,
    taken,
    unsupported
};

// Gives the temporary file the target's name unless something exists there already.
Published publish(const std::filesystem::path& temporary, const std::filesystem::path& target)
{
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return Published::done;
    }
    if (errno == EEXIST) {
        return Published::taken;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        const auto error = lastError(target);
        ::unlink(temporary.c_str());
        throw error;
    }
    // No replace-free rename here: a hard link never replaces either.
    if (::link(temporary.c_str(), target.c_str()) == 0) {
        ::unlink(temporary.c_str());
        return Published::done;
    }
    if (errno == EEXIST) {
        return Published::taken;
    }
    if (errno == EPERM || errno == ENOTSUP || errno == ENOSYS || errno == EXDEV) {
        return Published::unsupported;
    }
    const auto error = lastError(target);
    ::unlink(temporary.c_str());
    throw error;
}

std::filesystem::path writeInPlace(std::span<const std::uint8_t> bytes, const std::filesystem::path& folder,
                                   const FileNameParts& name, const std::string& fileName)
{
    for (unsigned long long number = 1;; ++number) {
        const auto candidate = folder / candidateName(name, fileName, number);
        if (!taken(candidate) && writeExclusively(bytes, candidate)) {
            return candidate;
        }
    }
}

bool isWritableFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    return folder.is_absolute() && std::filesystem::is_directory(folder, error) &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
}

} // namespace

std::string defaultFileName(std::chrono::system_clock::time_point time)
{
    return "pallowmere-receipt-" + ReceiptDateFormat::format(time, "yyyyMMdd-HHmm") + ".pdf";
}

std::filesystem::path uniqueURL(const std::filesystem::path& folder, const std::string& fileName)
{
    const auto name = FileNameParts::split(fileName);
    for (unsigned long long number = 1;; ++number) {
        auto candidate = folder / candidateName(name, fileName, number);
        if (!taken(candidate)) {
            return candidate;
        }
    }
}

std::filesystem::path writeNewFile(std::span<const std::uint8_t> bytes, const std::filesystem::path& folder,
                                   const std::string& fileName)
{
    // The receipt is written completely under a hidden name first and only then given its own
    // name, so that no one ever sees a half-written receipt under it, even after a crash.
    const auto temporary = writeTemporaryFile(bytes, folder);
    const auto name = FileNameParts::split(fileName);
    for (unsigned long long number = 1;; ++number) {
        const auto candidate = folder / candidateName(name, fileName, number);
        if (taken(candidate)) {
            continue;
        }
        switch (publish(temporary, candidate)) {
        case Published::done:
            return candidate;
        case Published::taken:
            continue;
        case Published::unsupported:
            // A file system that can neither rename without replacing nor link (some network
            // and FAT volumes): the receipt is written in place, still created exclusively.
            ::unlink(temporary.c_str());
            return writeInPlace(bytes, folder, name, fileName);
        }
    }
}

std::optional<std::filesystem::path> writeToRememberedFolder(std::span<const std::uint8_t> bytes,
                                                             const std::string& fileName,
                                                             ReceiptSettingsStore& settings)
{
    const auto stored = settings.value(outputFolderKey);
    if (!stored) {
        return std::nullopt;
    }
    const std::filesystem::path folder(*stored);
    if (!isWritableFolder(folder)) {
        settings.remove(outputFolderKey);
        return std::nullopt;
    }
    try {
        return writeNewFile(bytes, folder, fileName);
    } catch (const std::system_error&) {
        // A folder that no longer takes receipts is forgotten; the user is asked instead.
        settings.remove(outputFolderKey);
        return std::nullopt;
    }
}

std::filesystem::path save(std::span<const std::uint8_t> bytes,
                           std::chrono::system_clock::time_point generatedAt, ReceiptSettingsStore& settings,
                           SaveLocationChooser& chooser)
{
    const std::string fileName = defaultFileName(generatedAt);
    if (auto written = writeToRememberedFolder(bytes, fileName, settings)) {
        return *written;
    }

    const SaveLocationRequest request{std::string(saveDialogTitle), std::string(saveDialogPrompt), fileName,
                                      std::string(pdfMimeType), true};
    const auto chosen = chooser.chooseSaveLocation(request);
    if (!chosen) {
        throw ReceiptSaveCancelled();
    }
    const auto chosenPath = std::filesystem::absolute(*chosen);
    const std::string chosenName = chosenPath.has_filename() ? chosenPath.filename().string() : fileName;
    // Even a name the dialog confirmed for replacing gets the first free name instead.
    auto target = writeNewFile(bytes, chosenPath.parent_path(), chosenName);

    try {
        settings.setValue(outputFolderKey, target.parent_path().string());
    } catch (...) {
        // The receipt is saved; only the folder is not remembered for next time.
    }
    return target;
}

} // namespace pallowmere::ReceiptExporter
