#pragma once

#include "checking/CheckWorkerProcess.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace pallowmere::WorkerSandbox {

// Confines this process for good, in this order: its own session, not dumpable, no new privileges and
// no descriptors beyond standard input, output and error; then reads limited to readableFiles and what
// the PDF libraries read (where the kernel has Landlock); then only the system calls a check makes.
// None once inside; else the step that failed. Threads started before stay outside the file rules, so
// call it before any is started.
std::optional<CheckWorkerProcess::SandboxStep> enter(const std::vector<std::filesystem::path>& readableFiles);

// The Landlock ABI version of the running kernel; 0 where it has none or it is disabled.
int landlockVersion();

} // namespace pallowmere::WorkerSandbox
