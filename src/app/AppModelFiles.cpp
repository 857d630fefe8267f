/*
 * Connects the file-picking actions to FileGatherer. Each action takes a FileIntake snapshot of
 * the current list, folder and counts, hands it to the gatherer with the new items, and applies
 * the returned FileIntakeChange one optional field at a time. The changing actions check
 * acceptsFileChanges first, and applyIntakeChange checks it again before it writes anything.
 */
#include "app/AppModel.h"

#include <QFile>

#include <utility>

namespace pallowmere {
namespace {

// Picks exactly one folder.
const OpenFileRequest folderRequest{
    .selection = OpenFileRequest::Selection::oneFolder,
    .title = "Choose a folder that contains PDF files.",
    .prompt = "Choose",
    .mimeType = "",
};

// A multi-file picker limited to PDF; its result goes through addItems, as a drop does.
const OpenFileRequest filesRequest{
    .selection = OpenFileRequest::Selection::files,
    .title = "Choose one or more PDF files.",
    .prompt = "Add",
    .mimeType = "application/pdf",
};

} // namespace

// Collects the model's intake fields for FileGatherer, whose answer comes back through
// applyIntakeChange.
FileIntake AppModel::intake() const
{
    return FileIntake{
        .files = files_,
        .folder = folderPath_,
        .skippedItemCount = skippedItemCount_,
        .omittedByLimitCount = omittedByLimitCount_,
    };
}

void AppModel::applyIntakeChange(const FileIntakeChange& change)
{
    // Asked again: the state may have changed while a dialog was open.
    if (!acceptsFileChanges()) {
        return;
    }
    const Publication publication(*this);
    // Each part of the change is applied only when present, and a run reset comes before the new
    // list is written.
    if (change.resetsRunState) {
        resetRunState();
    }
    if (change.intake) {
        assign(files_, change.intake->files, Property::files);
        assign(folderPath_, change.intake->folder, Property::folderPath);
        assign(skippedItemCount_, change.intake->skippedItemCount, Property::skippedItemCount);
        assign(omittedByLimitCount_, change.intake->omittedByLimitCount, Property::omittedByLimitCount);
    }
    if (change.progressText) {
        assign(progressText_, QString::fromStdString(*change.progressText), Property::progressText);
    }
    if (change.clearsCurrentFileName) {
        assign(currentFileName_, QString(), Property::currentFileName);
    }
    if (change.errorMessage) {
        assign(errorMessage_, std::optional(QString::fromStdString(*change.errorMessage)),
               Property::errorMessage);
    }
}

void AppModel::chooseFolder()
{
    if (!acceptsFileChanges()) {
        return;
    }
    const auto chosen = openFileChooser_->chooseToOpen(folderRequest);
    // If nothing was chosen, or changes are no longer accepted after the dialog, nothing happens.
    // Only the first chosen path is used.
    if (chosen.empty() || !acceptsFileChanges()) {
        return;
    }
    // The subfolder setting is read when the folder is added, not when it was chosen.
    const auto subfolders = includeSubfolders_ ? Subfolders::included : Subfolders::excluded;
    applyIntakeChange(fileGatherer_.addFolder(intake(), chosen.front(), subfolders));
}

void AppModel::addFiles()
{
    if (!acceptsFileChanges()) {
        return;
    }
    // addItems checks again whether changes are still accepted after the dialog.
    const auto chosen = openFileChooser_->chooseToOpen(filesRequest);
    if (!chosen.empty()) {
        addItems(chosen);
    }
}

void AppModel::addItems(const std::vector<std::filesystem::path>& items)
{
    if (!acceptsFileChanges()) {
        return;
    }
    const auto subfolders = includeSubfolders_ ? Subfolders::included : Subfolders::excluded;
    applyIntakeChange(fileGatherer_.addItems(intake(), items, subfolders));
}

void AppModel::addDroppedURLs(const QList<QUrl>& urls)
{
    std::vector<std::filesystem::path> items;
    for (const QUrl& url : urls) {
        // URLs that are not local files are dropped without a message; a drop made only of such
        // URLs changes nothing.
        if (url.isLocalFile()) {
            // The file system's own bytes for the name, whatever the locale.
            items.emplace_back(QFile::encodeName(url.toLocalFile()).toStdString());
        }
    }
    if (!items.empty()) {
        addItems(items);
    }
}

void AppModel::removeFile(const std::filesystem::path& file)
{
    if (acceptsFileChanges()) {
        // FileGatherer works out the new intake without the file; the model only applies the
        // result.
        applyIntakeChange(FileGatherer::removeFile(intake(), file));
    }
}

void AppModel::removeAllFiles()
{
    if (acceptsFileChanges()) {
        applyIntakeChange(FileGatherer::removeAllFiles());
    }
}

QString AppModel::displayName(const std::filesystem::path& file) const
{
    return QString::fromStdString(FileGatherer::displayName(files_, file));
}

} // namespace pallowmere
