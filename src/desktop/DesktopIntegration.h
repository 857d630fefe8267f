#pragma once

#include "app/DesktopServices.h"
#include "app/OpenFileChooser.h"
#include "receipts/SaveLocationChooser.h"

#include <QString>

#include <map>
#include <string>

namespace pallowmere {

// The system's launcher (xdg-open behind Qt) for web addresses; the freedesktop file manager
// interface for a saved file, or the launcher on its folder where no file manager offers it.
class SystemDesktopServices final : public DesktopServices
{
public:
    bool openURL(const QUrl& url) override;
    void showInFolder(const std::filesystem::path& file) override;
};

// Qt's open dialog over the active window, filtering by MIME type like the save dialog below. It opens
// where the last folder or file of the same kind was chosen, else in the home folder.
class FileDialogOpenFileChooser final : public OpenFileChooser
{
public:
    std::vector<std::filesystem::path> chooseToOpen(const OpenFileRequest& request) override;

private:
    std::map<std::string, QString> lastFolders_; // by MIME type, "" for folders
};

// Qt's save dialog over the active window. It filters by MIME type, so a name such as "REPORT.PDF"
// still matches, and it adds no suffix of its own. It opens where the last file of the same type was
// saved, else in the home folder.
class FileDialogSaveLocationChooser final : public SaveLocationChooser
{
public:
    std::optional<std::filesystem::path> chooseSaveLocation(const SaveLocationRequest& request) override;

private:
    std::map<std::string, QString> lastFolders_; // by MIME type
};

} // namespace pallowmere
