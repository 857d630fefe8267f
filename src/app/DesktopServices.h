#pragma once

#include <QUrl>

#include <filesystem>

namespace pallowmere {

// What the model asks of the desktop: opening web addresses in the user's browser and showing a saved
// file in the file manager. The application hands over the system's services; tests record the
// requests.
class DesktopServices
{
public:
    virtual ~DesktopServices() = default;

    // Whether the desktop took the request; says nothing about whether the page loads.
    virtual bool openURL(const QUrl& url) = 0;
    // Shows the file selected in its folder, or at least the folder.
    virtual void showInFolder(const std::filesystem::path& file) = 0;
};

} // namespace pallowmere
