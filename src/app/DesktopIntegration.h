#pragma once

#include "app/DesktopServices.h"
#include "receipts/SaveLocationChooser.h"

namespace pallowmere {

// The system's launcher (xdg-open behind Qt) for web addresses.
class SystemDesktopServices final : public DesktopServices
{
public:
    bool openURL(const QUrl& url) override;
};

// Qt's save dialog over the active window. It filters by MIME type, so a name such as "REPORT.PDF"
// still matches, and it adds no suffix of its own.
class FileDialogSaveLocationChooser final : public SaveLocationChooser
{
public:
    std::optional<std::filesystem::path> chooseSaveLocation(const SaveLocationRequest& request) override;
};

} // namespace pallowmere
