#pragma once

#include "checking/CheckResults.h"
#include "checking/FileCheck.h"
#include "checking/WorkerThread.h"
#include "specs/Spec.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

namespace pallowmere {

// One file's check running on its own thread against a deadline. Exactly one of the work and the
// time-out claims the right to deliver the file's result; the other one's result is dropped.
class TimedFileCheck
{
public:
    using Clock = std::chrono::steady_clock;

    // Starts the work at once, with a stop check that stops with the batch's and at the time-out. `wake`
    // is called on the work's thread once the work has returned, whether or not its result is
    // delivered; it must not block.
    TimedFileCheck(std::filesystem::path path, std::shared_ptr<const Spec> spec,
                   std::chrono::duration<double> timeout, const StopCheck& batchStop,
                   const FileCheckFunction& work, std::function<void()> wake);

    Clock::time_point deadline() const { return deadline_; }

    // The file's result, once: the work's as soon as it delivered, or else the time-out result once
    // `now` has reached the deadline (which also tells the work to stop). None before that and after.
    std::optional<FileCheckResult> takeResult(Clock::time_point now);

    // Claims the result for nobody, so the work's result is dropped (the batch was cancelled).
    void abandon();

    // Whether the work has not returned yet.
    bool isWorkRunning() const;

private:
    struct State;

    std::filesystem::path path_;
    std::shared_ptr<const Spec> spec_;
    std::chrono::duration<double> timeout_;
    Clock::time_point deadline_;
    std::shared_ptr<State> state_;
    WorkerThread thread_; // last: started once everything above is set
};

} // namespace pallowmere
