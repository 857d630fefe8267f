#pragma once

#include "checking/CheckResults.h"
#include "specs/Spec.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pallowmere {

// One batch being checked, as the model reads it: the events of CheckEngine::run in their order.
// Destroying it cancels the batch, and once the destructor has returned the ready callback is never
// called again, so the model can go away while files are still being checked.
class CheckRun
{
public:
    virtual ~CheckRun() = default;

    // The next event if one is waiting; never blocks.
    virtual std::optional<CheckEvent> tryNext() = 0;
};

// Starts a batch of the spec over the files. ready is called on any thread each time an event is
// waiting and must not block. The model starts a fresh one per run; tests hand in a fake engine.
// Throws CheckWorkerUnavailable when no file could be checked because the checker cannot run.
using CheckRunStarter = std::function<std::unique_ptr<CheckRun>(
    const Spec& spec, std::vector<std::filesystem::path> files, std::function<void()> ready)>;

// A new CheckEngine for each batch, with its default parallelism and time-out; why a worker failed
// goes to the log.
std::unique_ptr<CheckRun> startEngineRun(const Spec& spec, std::vector<std::filesystem::path> files,
                                         std::function<void()> ready);

} // namespace pallowmere
