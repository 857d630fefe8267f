#include "checking/FreeMemory.h"

#include <malloc.h>

#include <cstddef>
#include <string>

// jemalloc's control call, present only in a process linked with jemalloc: this library is linked into
// the application too, which allocates with glibc.
extern "C" int mallctl(const char* name, void* oldValue, std::size_t* oldLength, void* newValue,
                       std::size_t newLength) __attribute__((weak));

namespace pallowmere {

void releaseFreeMemory()
{
    if (mallctl != nullptr) {
        // 4096 is MALLCTL_ARENAS_ALL: every arena.
        static const std::string purgeAll = "arena.4096.purge";
        mallctl(purgeAll.c_str(), nullptr, nullptr, nullptr, 0);
        return;
    }
    malloc_trim(0);
}

} // namespace pallowmere
