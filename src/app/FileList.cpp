/*
 * Wires the file list to its dialogs and to FileGatherer. askForFolder and askForFiles show the
 * open dialog. addFolder, addItems and removeFile pass the current intake and the subfolder
 * setting to the gatherer and return its change without applying it. take writes an intake back
 * once the model applies a change. Every write goes through ModelChanges inside a Scope, so
 * observers hear of it only when the outermost operation ends.
 */
#include "app/FileList.h"

#include <QFile>

#include <utility>

namespace pallowmere {
namespace {

// The folder dialog offers no file type, so its mime type stays empty.
const OpenFileRequest folderRequest{
    .selection = OpenFileRequest::Selection::oneFolder,
    .title = "Choose a folder that contains PDF files.",
    .prompt = "Choose",
    .mimeType = "",
};

// Several files may be chosen at once, and only the PDF type is offered.
const OpenFileRequest filesRequest{
    .selection = OpenFileRequest::Selection::files,
    .title = "Choose one or more PDF files.",
    .prompt = "Add",
    .mimeType = "application/pdf",
};

} // namespace

FileList::FileList(ModelChanges& changes, std::shared_ptr<const FileSystemProbe> fileSystem,
                   std::shared_ptr<OpenFileChooser> openFileChooser)
    : changes_(changes)
    , gatherer_(std::move(fileSystem))
    , openFileChooser_(std::move(openFileChooser))
{}

void FileList::setIncludeSubfolders(bool include)
{
    const ModelChanges::Scope scope(changes_);
    // Marked even when the value does not change, as every assignment is.
    changes_.assign(includeSubfolders_, include, ModelProperty::includeSubfolders);
}

std::vector<std::filesystem::path> FileList::askForFolder() const
{
    return openFileChooser_->chooseToOpen(folderRequest);
}

std::vector<std::filesystem::path> FileList::askForFiles() const
{
    return openFileChooser_->chooseToOpen(filesRequest);
}

FileIntakeChange FileList::addFolder(const std::filesystem::path& folder) const
{
    // Only computes the change: intake_ stays as it is until take() is called with the change's
    // intake.
    return gatherer_.addFolder(intake_, folder, subfolders());
}

FileIntakeChange FileList::addItems(const std::vector<std::filesystem::path>& items) const
{
    return gatherer_.addItems(intake_, items, subfolders());
}

FileIntakeChange FileList::removeFile(const std::filesystem::path& file) const
{
    return FileGatherer::removeFile(intake_, file);
}

std::vector<std::filesystem::path> FileList::localFiles(const QList<QUrl>& urls)
{
    std::vector<std::filesystem::path> items;
    for (const QUrl& url : urls) {
        // Addresses that are not local files are left out here, so they never reach the gatherer
        // or its skipped count.
        if (url.isLocalFile()) {
            // The file system's own bytes for the name, whatever the locale.
            items.emplace_back(QFile::encodeName(url.toLocalFile()).toStdString());
        }
    }
    return items;
}

void FileList::take(const FileIntake& intake)
{
    const ModelChanges::Scope scope(changes_);
    // All four fields are marked, changed or not, within one scope, so observers see the whole
    // intake at once.
    changes_.assign(intake_.files, intake.files, ModelProperty::files);
    changes_.assign(intake_.folder, intake.folder, ModelProperty::folderPath);
    changes_.assign(intake_.skippedItemCount, intake.skippedItemCount, ModelProperty::skippedItemCount);
    changes_.assign(intake_.omittedByLimitCount, intake.omittedByLimitCount,
                    ModelProperty::omittedByLimitCount);
}

QString FileList::displayName(const std::filesystem::path& file) const
{
    return QString::fromStdString(FileGatherer::displayName(intake_.files, file));
}

} // namespace pallowmere
