/*
 * Sends one launcher-entry Update signal per showBadge call on a D-Bus connection, taken from the
 * constructor or from the session bus on first use. The count is always 1; only count-visible
 * follows the argument.
 */
#include "ui/LauncherEntry.h"

#include <QDBusMessage>
#include <QGuiApplication>
#include <QVariantMap>

namespace pallowmere {

namespace {

const QString objectPath = QStringLiteral("/org/pallowmere/Pallowmere/LauncherEntry");
const QString interfaceName = QStringLiteral("com.canonical.Unity.LauncherEntry");

} // namespace

LauncherEntry::LauncherEntry(QDBusConnection bus)
    : bus_(std::move(bus))
{}

void LauncherEntry::showBadge(bool shown)
{
    if (!bus_) {
        bus_ = QDBusConnection::sessionBus();
    }
    // Without a connection nothing is sent; the check runs again on every call.
    if (!bus_->isConnected()) {
        return;
    }
    QDBusMessage update = QDBusMessage::createSignal(objectPath, interfaceName, QStringLiteral("Update"));
    update << QStringLiteral("application://") + QGuiApplication::desktopFileName() +
                  QStringLiteral(".desktop")
           << QVariantMap{{QStringLiteral("count"), QVariant::fromValue(qint64{1})},
                          {QStringLiteral("count-visible"), shown}};
    bus_->send(update);
}

} // namespace pallowmere
