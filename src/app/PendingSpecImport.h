#pragma once

#include <QUuid>

#include <string>

namespace pallowmere {

// An imported spec whose id is already taken, waiting for the user to replace, copy or cancel.
struct PendingSpecImport
{
    QUuid id; // a new one for every import, so a replaced dialog is a new dialog
    std::string data;
    std::string specID;
    std::string specName;

    bool operator==(const PendingSpecImport&) const = default;
};

} // namespace pallowmere
