/*
 * Release store and acquire load: writes made before cancel() are visible once the flag reads set.
 */
#include "checking/CheckCancellation.h"

namespace pallowmere {

void CheckCancellation::cancel() noexcept
{
    cancelled_.store(true, std::memory_order_release);
}

bool CheckCancellation::isCancelled() const noexcept
{
    return cancelled_.load(std::memory_order_acquire);
}

} // namespace pallowmere
