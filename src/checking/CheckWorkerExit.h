#pragma once

namespace pallowmere {

// How a check worker's processes end, for the engine to tell the file why: the per-lane parent, and the
// process that checks one file. Any other exit status, or a signal, is a crash.
enum class WorkerExit : int
{
    checked = 0,         // answered, or the engine closed its socket
    failed = 1,          // a request or spec it could not read, or a check that gave no answer
    badArguments = 2,    // started without a memory limit, or one it could not set
    outOfMemory = 3,     // memory ran out under the limit, so the file's result is void
    sandboxProcess = 70, // its own session, not dumpable, no new privileges, no inherited descriptors
    sandboxFiles = 71,   // the file-access rules
    sandboxCalls = 72,   // the system-call filter
    couldNotStart = 127, // the program could not be run, or the engine was already gone
};

constexpr int exitStatus(WorkerExit exit)
{
    return static_cast<int>(exit);
}

} // namespace pallowmere
