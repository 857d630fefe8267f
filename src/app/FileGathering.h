#pragma once

#include "app/FileSystemProbe.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallowmere {

// The file list of the next batch and what its additions keep count of.
struct FileIntake
{
    std::vector<std::filesystem::path> files{};    // in list order, each as it arrived (not cleaned)
    std::optional<std::filesystem::path> folder{}; // the last folder chosen in the folder panel
    int skippedItemCount = 0;                      // items the last addition skipped as not PDF
    int omittedByLimitCount = 0;                   // files left out by the batch limit since the last removal

    bool operator==(const FileIntake&) const = default;
};

// What one intake operation does to the model's state. Each empty field leaves its state alone, so a
// default value means the operation did nothing.
struct FileIntakeChange
{
    bool resetsRunState = false; // the last batch's state is cleared before the rest applies
    std::optional<FileIntake> intake{};
    std::optional<std::string> progressText{};
    bool clearsCurrentFileName = false;
    std::optional<std::string> errorMessage{}; // gathering only ever shows a message, never clears one

    bool operator==(const FileIntakeChange&) const = default;
};

enum class Subfolders
{
    excluded,
    included,
};

// The PDFs of a folder scan and what it passed over.
struct FolderScan
{
    std::vector<std::filesystem::path> pdfs;          // in file-name order, subfolders interleaved
    int skippedCount = 0;                             // regular files that are not PDFs
    std::vector<std::filesystem::path> deniedFolders; // subfolders that could not be read
    std::vector<std::filesystem::path> tooLongPaths;  // entries whose paths are longer than the system opens

    bool operator==(const FolderScan&) const = default;
};

// Builds the file list of the next batch from a chosen folder, chosen files and dropped items: only
// regular files named *.pdf in any case, each file once, at most maxFilesPerBatch of them. Hidden
// entries are never seen, and symbolic links inside a folder are neither followed nor counted.
//
// The operations assume that no batch runs and no batch result is shown: the model refuses them
// before calling (and again after a panel closes, since the state may have changed meanwhile).
class FileGatherer
{
public:
    static constexpr int maxFilesPerBatch = 500;
    static constexpr std::string_view folderAccessDeniedMessage =
        "Pallowmere doesn't have permission to read this folder. Choose it again or check the folder's "
        "permissions.";
    static constexpr std::string_view partialFolderAccessMessage =
        "Some folders could not be read because access was denied. Readable PDFs were added. Check the "
        "folders' permissions, or move the PDFs to a readable folder.";
    static constexpr std::string_view pathTooLongMessage =
        "Some files or folders could not be read because their paths are too long. Readable PDFs were "
        "added. Move the PDFs to a folder with a shorter path.";

    explicit FileGatherer(std::shared_ptr<const FileSystemProbe> fileSystem);

    // None when the folder is missing, not a folder or cannot be read.
    std::optional<FolderScan> scanFolder(const std::filesystem::path& folder, Subfolders subfolders) const;

    // A folder chosen in the folder panel: remembered even when it cannot be read.
    FileIntakeChange addFolder(const FileIntake& intake, const std::filesystem::path& folder,
                               Subfolders subfolders) const;
    // Chosen files or dropped items, in their order; each folder among them is scanned and its PDFs
    // stand where it stood.
    FileIntakeChange addItems(const FileIntake& intake, const std::vector<std::filesystem::path>& items,
                              Subfolders subfolders) const;

    // Removes every listed path that names the same file; a file not listed changes nothing.
    static FileIntakeChange removeFile(const FileIntake& intake, const std::filesystem::path& file);
    static FileIntakeChange removeAllFiles();

    // The status line of the file list, for example "500 PDF files · 3 items skipped (not PDF)".
    static std::string statusLine(const FileIntake& intake);
    // The file's name, followed by its folder's name when another listed file has the same name.
    static std::string displayName(const std::vector<std::filesystem::path>& files,
                                   const std::filesystem::path& file);

private:
    FileIntakeChange appendFiles(const FileIntake& intake, const std::vector<std::filesystem::path>& incoming,
                                 int skippedCount, FileIntakeChange change) const;
    // Files an entry of a folder into the scan; a readable subfolder's entries join the pending ones.
    void takeEntry(const FileSystemProbe::Entry& entry, Subfolders subfolders, FolderScan& scan,
                   std::vector<std::vector<FileSystemProbe::Entry>>& pending) const;

    std::shared_ptr<const FileSystemProbe> fileSystem_;
};

} // namespace pallowmere
