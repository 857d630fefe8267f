#include "app/ModelChanges.h"

#include <QtGlobal>

namespace pallowmere {

void ModelChanges::mark(ModelProperty property)
{
    Q_ASSERT(depth_ > 0);
    changed_ |= bit(property);
}

void ModelChanges::publish()
{
    // Taken first: an observer may start another operation, which publishes its own changes.
    const unsigned changed = std::exchange(changed_, 0);
    if (changed != 0) {
        publish_(changed);
    }
}

} // namespace pallowmere
