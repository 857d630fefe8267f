#pragma once

#include <QUrl>

namespace pallowmere {

// What the model asks of the desktop: opening web addresses in the user's browser. The application
// hands over the system's launcher; tests record the requests.
class DesktopServices
{
public:
    virtual ~DesktopServices() = default;

    // Whether the desktop took the request; says nothing about whether the page loads.
    virtual bool openURL(const QUrl& url) = 0;
};

} // namespace pallowmere
