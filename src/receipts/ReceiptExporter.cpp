#include "receipts/ReceiptExporter.h"

#include "base/Files.h"
#include "base/NumberText.h"
#include "receipts/FileNameParts.h"
#include "receipts/ReceiptDateFormat.h"

#include <unistd.h>

#include <system_error>

namespace pallowmere::ReceiptExporter {

namespace {

// The hidden name a receipt is written under before it gets its own.
constexpr std::string_view temporaryStem = "pallowmere-receipt";
// Far longer than any write takes, so that only what a killed save left behind is swept.
constexpr std::chrono::hours staleTemporaryAge{1};

std::string candidateName(const FileNameParts& name, const std::string& fileName, std::uint64_t number)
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

std::filesystem::path uniquePath(const std::filesystem::path& folder, const std::string& fileName)
{
    const auto name = FileNameParts::split(fileName);
    for (std::uint64_t number = 1;; ++number) {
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
    auto written =
        Files::writeNewFile(std::as_bytes(bytes), folder, temporaryStem,
                            [&](std::uint64_t number) { return candidateName(name, fileName, number); });
    Files::removeTemporaryFilesOf(folder / temporaryStem, staleTemporaryAge);
    return written;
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

std::optional<std::filesystem::path> save(std::span<const std::uint8_t> bytes,
                                          std::chrono::system_clock::time_point generatedAt,
                                          ReceiptSettingsStore& settings, SaveLocationChooser& chooser)
{
    const std::string fileName = defaultFileName(generatedAt);
    if (auto written = writeToRememberedFolder(bytes, fileName, settings)) {
        return *written;
    }

    const SaveLocationRequest request{std::string(saveDialogTitle), std::string(saveDialogPrompt), fileName,
                                      std::string(pdfMimeType), true};
    const auto chosen = chooser.chooseSaveLocation(request);
    if (!chosen) {
        return std::nullopt;
    }
    const auto chosenPath = std::filesystem::absolute(*chosen);
    const std::string chosenName = chosenPath.has_filename() ? chosenPath.filename().string() : fileName;
    // Even a name the dialog confirmed for replacing gets the first free name instead.
    const auto target = writeNewFile(bytes, chosenPath.parent_path(), chosenName);

    try {
        settings.setValue(outputFolderKey, target.parent_path().string());
    } catch (...) {
        // The receipt is saved; only the folder is not remembered for next time.
    }
    return target;
}

} // namespace pallowmere::ReceiptExporter
