#pragma once

namespace pallowmere {

/// Gives the memory the allocator holds free back to the system: jemalloc's arenas are purged when the
/// process allocates with jemalloc (the check worker does), glibc's heap is trimmed otherwise.
void releaseFreeMemory();

} // namespace pallowmere
