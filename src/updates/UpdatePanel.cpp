#include "updates/UpdatePanel.h"

namespace pallowmere {
namespace {

template <class... Cases>
struct Overloaded : Cases...
{
    using Cases::operator()...;
};

} // namespace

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
