#pragma once

#include "checking/CheckResults.h"
#include "checking/CheckWorkerProcess.h"
#include "checking/FileCheck.h"
#include "specs/Spec.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace pallowmere {

// Where a batch checks one file at a time: a worker process, or a thread of this process for per-file
// work that tests inject. A batch owns one lane per file it may check at once.
class FileCheckLane
{
public:
    virtual ~FileCheckLane() = default;

    // Begins checking the file, reading up to pageReaders of its pages at once; the lane must be idle.
    virtual void start(const std::filesystem::path& path, int pageReaders) = 0;
    // A descriptor that turns readable when the file's result may be nearer, or -1 when the lane
    // announces its results through the batch's wake-up instead.
    virtual int descriptor() const = 0;
    // When takeResult() must be called again even if the descriptor stays quiet, if ever.
    virtual std::optional<std::chrono::steady_clock::time_point> checkBackBy() const { return std::nullopt; }
    // The file's result once it is complete, after which the lane is idle; none while the check goes on.
    // Never throws: a worker that fails costs its file "could not be determined".
    virtual std::optional<FileCheckResult> takeResult() = 0;
    // Ends the file's check now; its result is dropped and the lane is idle.
    virtual void abandon() = 0;
};

// Where the engine tells why a worker failed; called on the batch's thread.
using WorkerFailureLog = std::function<void(const std::string& message)>;

// A lane whose worker is started when first needed, and again after one that failed; it checks each
// file in a process of its own. The spec goes to the worker once, as its document text. A check that
// fails costs its file alone: the file is undetermined with a reason that names the failure, which goes
// to the log.
std::unique_ptr<FileCheckLane> makeWorkerProcessLane(std::shared_ptr<const Spec> spec,
                                                     CheckWorkerProcess::Settings settings,
                                                     WorkerFailureLog log = {});

// A lane that runs the work on a thread of its own per file, with a stop check under the batch's; the
// work reads its pages as it will, one reader or several.
// `wake` is called on that thread once the work has returned. An abandoned file's work is asked to stop
// and its thread is joined when the lane is destroyed, so the work must heed its stop check.
std::unique_ptr<FileCheckLane> makeThreadLane(std::shared_ptr<const Spec> spec, FileCheckFunction work,
                                              StopCheck batchStop, std::function<void()> wake);

} // namespace pallowmere
