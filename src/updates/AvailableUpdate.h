#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace pallowmere {

// An update that a check offers; identified by its version.
struct AvailableUpdate
{
    QString version;
    // The running version it was compared with.
    QString currentVersion;
    // Always https with a host.
    QUrl downloadURL;
    // The product's web page; https with a host when present.
    std::optional<QUrl> productURL;
    // The release-note summary: at most 160 Unicode scalars and "…".
    std::optional<QString> notes;

    bool operator==(const AvailableUpdate&) const = default;
};

} // namespace pallowmere
