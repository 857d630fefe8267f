#pragma once

#include "updates/AvailableUpdate.h"

#include <QString>

#include <variant>

namespace pallowmere {

// What the update panel shows.
struct UpdatePanel
{
    struct Update
    {
        AvailableUpdate update;
        bool operator==(const Update&) const = default;
    };
    struct UpToDate
    {
        QString currentVersion;
        bool operator==(const UpToDate&) const = default;
    };
    struct Failed
    {
        QString message;
        bool operator==(const Failed&) const = default;
    };

    std::variant<Update, UpToDate, Failed> content;

    // The panel's identity for the views: "update-" and the version, "up-to-date" or "failed".
    QString id() const;

    bool operator==(const UpdatePanel&) const = default;
};

} // namespace pallowmere
