#include "base/Allocator.h"

#include <malloc.h>

#include <cstddef>

// jemalloc's control call, present only in a process linked with jemalloc: the libraries that call it
// are linked into the application too, which allocates with glibc.
extern "C" int mallctl(const char* name, void* oldValue, std::size_t* oldLength, void* newValue,
                       std::size_t newLength) __attribute__((weak));

namespace pallowmere {

void releaseFreeMemory()
{
    if (mallctl != nullptr) {
        // 4096 is MALLCTL_ARENAS_ALL: every arena.
        mallctl("arena.4096.purge", nullptr, nullptr, nullptr, 0);
        return;
    }
    malloc_trim(0);
}

ThreadHeapUse::ThreadHeapUse()
{
    std::uint64_t* allocated = nullptr;
    std::uint64_t* deallocated = nullptr;
    std::size_t size = sizeof(std::uint64_t*);
    if (mallctl != nullptr && mallctl("thread.allocatedp", &allocated, &size, nullptr, 0) == 0 &&
        mallctl("thread.deallocatedp", &deallocated, &size, nullptr, 0) == 0) {
        allocated_ = allocated;
        deallocated_ = deallocated;
    }
}

long long ThreadHeapUse::bytes() const
{
    if (allocated_ && deallocated_) {
        return static_cast<long long>(*allocated_ - *deallocated_);
    }
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks) + static_cast<long long>(info.hblkhd);
}

} // namespace pallowmere
