#pragma once

#include <QDBusConnection>

#include <optional>

namespace pallowmere {

// The application's entry in a dock that reads the launcher-entry signal (KDE Plasma, Ubuntu Dock,
// Dash to Dock): com.canonical.Unity.LauncherEntry.Update with the desktop-file id of the application.
// Where no bus or no dock listens, nothing happens.
class LauncherEntry
{
public:
    // On the session bus, connected to when the first signal is sent.
    LauncherEntry() = default;
    explicit LauncherEntry(QDBusConnection bus);

    // A count of 1 on the entry, or none.
    void showBadge(bool shown);

private:
    std::optional<QDBusConnection> bus_;
};

} // namespace pallowmere
