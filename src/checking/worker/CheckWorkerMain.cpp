// pallowmere-check-worker: a lane's worker. It checks each file the engine sends in a process of its
// own, which ends with its answer; see runCheckWorker.

#include "checking/FileCheck.h"
#include "checking/worker/CheckWorker.h"

#ifdef PALLOWMERE_WORKER_JEMALLOC
// jemalloc keeps every mapping it ever made for reuse unless told otherwise, and that address space
// counts against the worker's cap; it unmaps what it no longer uses instead.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the allocator reads this name
const char* malloc_conf = "retain:false";
#endif

namespace {

pallowmere::FileCheckResult check(const std::filesystem::path& path, const pallowmere::Spec& spec,
                                  int pageReaders)
{
    return pallowmere::checkFileSplittingPages(path, spec, pallowmere::StopCheck(), pageReaders);
}

} // namespace

int main(int argc, char** argv)
{
    return pallowmere::runCheckWorker(argc, argv, check);
}
