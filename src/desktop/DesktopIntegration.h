#pragma once

#include "app/DesktopServices.h"
#include "app/OpenFileChooser.h"
#include "receipts/SaveLocationChooser.h"

namespace pallowmere {

// The system's launcher (xdg-open behind Qt) for web addresses; the freedesktop file manager
// interface for a saved file, or the launcher on its folder where no file manager offers it.
class SystemDesktopServices final : public DesktopServices
{
public:
    bool openURL(const QUrl& url) override;
    void showInFolder(const std::filesystem::path& file) override;
};

// Qt's open dialog over the active window, filtering by MIME type like the save dialog below.
class FileDialogOpenFileChooser final : public OpenFileChooser
{
public:
    std::vector<std::filesystem::path> chooseToOpen(const OpenFileRequest& request) override;
};

// Qt's save dialog over the active window. It filters by MIME type, so a name such as "REPORT.PDF"
// still matches, and it adds no suffix of its own.
class FileDialogSaveLocationChooser final : public SaveLocationChooser
{
public:
    std::optional<std::filesystem::path> chooseSaveLocation(const SaveLocationRequest& request) override;
};

} // namespace pallowmere
