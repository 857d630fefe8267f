#pragma once

#include "checking/CheckResults.h"
#include "specs/Spec.h"

#include <filesystem>

namespace pallowmere {

// The check a worker makes of one file, in a process of its own that ends right after.
using CheckOneFile = FileCheckResult (*)(const std::filesystem::path& path, const Spec& spec,
                                         int pageReaders);

// Runs a lane's worker, started as `NAME --memory-limit BYTES` with the engine's socket as standard
// input: caps its address space, reads the lane's spec, loads the libraries, enters its sandbox, and
// then for each request starts a process that enters a sandbox of its own for its one file, checks
// it with `check` and answers on the socket that came with the request. Gives the worker's exit status.
int runCheckWorker(int argc, char** argv, CheckOneFile check);

} // namespace pallowmere
