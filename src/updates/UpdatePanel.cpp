/*
 * Gives each kind of update panel content a string identity; the update kind includes the version,
 * so updates to different versions get different identities.
 */
#include "updates/UpdatePanel.h"

#include "base/Overloaded.h"

namespace pallowmere {

QString UpdatePanel::id() const
{
    return std::visit(
        Overloaded{
            [](const Update& panel) { return QStringLiteral("update-") + panel.update.version; },
            [](const UpToDate&) { return QStringLiteral("up-to-date"); },
            [](const Failed&) { return QStringLiteral("failed"); },
        },
        content);
}

} // namespace pallowmere
