#pragma once

#include <cstdint>

namespace pallowmere {

// What the allocator holds, asked of jemalloc where the process allocates with it (the check worker)
// and of glibc otherwise (the application, the tests).

/// Gives the memory the allocator holds free back to the system.
void releaseFreeMemory();

/// The bytes the calling thread holds allocated, counted from an arbitrary start.
class ThreadHeapUse
{
public:
    ThreadHeapUse();
    long long bytes() const;

private:
    // jemalloc's counters of the calling thread; null under glibc.
    const std::uint64_t* allocated_ = nullptr;
    const std::uint64_t* deallocated_ = nullptr;
};

} // namespace pallowmere
