#pragma once

#include "app/FileGathering.h"
#include "app/FileSystemProbe.h"
#include "app/ModelChanges.h"
#include "app/OpenFileChooser.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace pallowmere {

// The files of the next batch: the list, the last chosen folder, what the last addition left out, and
// the dialogs that add to it. It decides each change (FileGatherer); the model applies it, since a
// change also clears the last batch and writes the status line.
class FileList
{
public:
    FileList(ModelChanges& changes, std::shared_ptr<const FileSystemProbe> fileSystem,
             std::shared_ptr<OpenFileChooser> openFileChooser);

    const FileIntake& intake() const { return intake_; }
    bool includeSubfolders() const { return includeSubfolders_; }
    void setIncludeSubfolders(bool include);

    // The folder or the PDF files the user chose; empty when the dialog was cancelled.
    std::vector<std::filesystem::path> askForFolder() const;
    std::vector<std::filesystem::path> askForFiles() const;

    FileIntakeChange addFolder(const std::filesystem::path& folder) const;
    // Files and folders, in their order.
    FileIntakeChange addItems(const std::vector<std::filesystem::path>& items) const;
    FileIntakeChange removeFile(const std::filesystem::path& file) const;
    // The local files among dropped addresses.
    static std::vector<std::filesystem::path> localFiles(const QList<QUrl>& urls);

    void take(const FileIntake& intake);
    // The title of a file row: the name, and its folder's name when another listed file has that name.
    QString displayName(const std::filesystem::path& file) const;

private:
    Subfolders subfolders() const { return includeSubfolders_ ? Subfolders::included : Subfolders::excluded; }

    ModelChanges& changes_;
    FileGatherer gatherer_;
    std::shared_ptr<OpenFileChooser> openFileChooser_;
    FileIntake intake_;
    bool includeSubfolders_ = false;
};

} // namespace pallowmere
