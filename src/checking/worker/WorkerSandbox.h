#pragma once

#include "checking/CheckWorkerExit.h"

#include <filesystem>
#include <optional>

namespace pallowmere::WorkerSandbox {

// The sanitizers' runtimes need what a plain worker is refused: terabytes of address space for their
// shadow memory, and calls of their own (they write their reports and test whether memory is readable
// by writing it into a pipe).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool sanitizedBuild = true;
#else
inline constexpr bool sanitizedBuild = false;
#endif

// Confines a lane's worker, the parent that never reads a PDF, for good, in this order: its own
// session, not dumpable, no new privileges and no descriptors beyond standard input, output and error;
// then no change to any file, no program run, no TCP (where the kernel has Landlock; reads stay open,
// as the rules of each file's process narrow them); then only the calls its processes make, and the
// starting of those processes. None once inside; else the step that failed, as the worker's exit.
std::optional<WorkerExit> enterParent();

// Confines the process that checks one file, inside its parent's sandbox and before it reads a byte:
// reads limited to that file as it is now and what the PDF libraries read (where the kernel has
// Landlock), then only the system calls a check makes. Threads started before stay outside the file
// rules, so call it before any is started.
std::optional<WorkerExit> enterCheck(const std::filesystem::path& file);

// The Landlock ABI version of the running kernel; 0 where it has none or it is disabled.
int landlockVersion();

} // namespace pallowmere::WorkerSandbox
