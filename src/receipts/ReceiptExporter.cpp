#include "receipts/ReceiptExporter.h"

#include "checking/NumberText.h"
#include "receipts/FileNameParts.h"
#include "receipts/ReceiptDateFormat.h"
#include "receipts/ReceiptSaveCancelled.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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
    const auto name = FileNameParts::split(fileName);
    for (unsigned long long number = 1;; ++number) {
        const auto candidate = folder / candidateName(name, fileName, number);
        if (taken(candidate)) {
            continue;
        }
        // O_EXCL: the existence test above and the creation are separate steps, and a file that
        // appears in between must not be replaced.
        const int descriptor = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor < 0) {
            if (errno == EEXIST) {
                continue;
            }
            throw lastError(candidate);
        }
        try {
            writeAll(descriptor, bytes, candidate);
        } catch (...) {
            ::close(descriptor);
            ::unlink(candidate.c_str());
            throw;
        }
        if (::close(descriptor) != 0) {
            const auto error = lastError(candidate);
            ::unlink(candidate.c_str());
            throw error;
        }
        return candidate;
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
