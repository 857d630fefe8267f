/*
 * Implements the two FileCheckLane kinds that a batch drives by calling start, then polling
 * takeResult until it gives a result, or calling abandon. WorkerProcessLane sends each file to a
 * CheckWorkerProcess that it creates lazily and keeps across files while the worker is usable. It
 * turns start failures, worker failures and implausible answers into an undetermined result, which
 * it parks in failed_ for the next takeResult. ThreadLane runs the injected work on a new thread
 * per file with a child stop check, takes the result through a mutex-guarded Run that it shares
 * with the thread, and is told of completion through wake.
 */
#include "checking/FileCheckLane.h"

#include "checking/WorkerAnswerCheck.h"

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace pallowmere {

namespace {

const std::string notStartedReason = "The check of the file could not be started.";
const std::string endedReason = "The check of the file stopped unexpectedly. The file may be damaged.";
const std::string outOfMemoryReason =
    "The file needed more memory than a check may use. It may be too large or damaged.";
const std::string refusedSandboxReason =
    "The file was not checked, because its check could not be shut off from the rest of the computer.";
const std::string brokeProtocolReason =
    "The check of the file gave an invalid answer, which was set aside. The file may be damaged.";

// Maps a failure kind to the reason shown for the file; ended, and any kind outside the listed
// cases, fall through to endedReason.
const std::string& reason(CheckWorkerFailure::Kind kind)
{
    switch (kind) {
    case CheckWorkerFailure::Kind::outOfMemory:
        return outOfMemoryReason;
    case CheckWorkerFailure::Kind::brokeProtocol:
        return brokeProtocolReason;
    case CheckWorkerFailure::Kind::refusedSandbox:
        return refusedSandboxReason;
    case CheckWorkerFailure::Kind::ended:
        break;
    }
    return endedReason;
}

class WorkerProcessLane final : public FileCheckLane
{
public:
    // The spec's canonical text is computed once here and reused for every worker this lane
    // creates.
    WorkerProcessLane(std::shared_ptr<const Spec> spec, CheckWorkerProcess::Settings settings,
                      WorkerFailureLog log)
        : spec_(std::move(spec))
        , specDocument_(spec_->raw.canonicalString())
        , settings_(std::move(settings))
        , log_(std::move(log))
    {}

    void start(const std::filesystem::path& path, int pageReaders) override
    {
        // The path is stored first so that fail(), even on a start failure, names the right file.
        path_ = path;
        try {
            // A worker is created on the first file, and again after keepUsableWorker has dropped
            // one that failed.
            if (!worker_) {
                worker_.emplace(settings_, specDocument_);
            }
        } catch (const std::exception& error) {
            // Returning here skips worker_->start, since there is no worker to start.
            fail(notStartedReason, error.what());
            return;
        }
        try {
            // A start failure parks the undetermined result in failed_, and the next takeResult
            // returns it.
            worker_->start({path, pageReaders});
        } catch (const CheckWorkerFailure& failure) {
            fail(reason(failure.kind()), failure.what());
        }
    }

    // Without a worker the descriptor is -1, so the batch has nothing to wait on.
    int descriptor() const override { return worker_ ? worker_->descriptor() : -1; }

    // A worker late with its report on the file's process is replaced.
    std::optional<std::chrono::steady_clock::time_point> checkBackBy() const override
    {
        return worker_ ? worker_->reportDue() : std::nullopt;
    }

    std::optional<FileCheckResult> takeResult() override
    {
        if (failed_) {
            // exchange clears the parked failure, so it is delivered once only.
            return std::exchange(failed_, std::nullopt);
        }
        // A negative descriptor means the worker has no file in flight.
        if (!worker_ || worker_->descriptor() < 0) {
            return std::nullopt; // idle
        }
        try {
            // None means the worker's answer is not complete yet.
            std::optional<FileCheckResult> result = worker_->receive();
            if (!result) {
                return std::nullopt;
            }
            // A result that implausibility rejects for this path and spec is treated as a protocol
            // break, so the catch below turns it into the same undetermined result as any other
            // failure.
            if (auto problem = implausibility(*result, path_, *spec_)) {
                throw CheckWorkerFailure(*problem, CheckWorkerFailure::Kind::brokeProtocol);
            }
            return result;
        } catch (const CheckWorkerFailure& failure) {
            fail(reason(failure.kind()), failure.what());
            return std::exchange(failed_, std::nullopt);
        }
    }

    void abandon() override
    {
        if (worker_) {
            worker_->abandon();
            // After abandoning, the worker is kept only if it is still usable.
            keepUsableWorker();
        }
        // A parked failure is cleared so that it cannot surface as the next file's result.
        failed_.reset();
    }

private:
    // A file whose process could not start, ran out of memory, crashed or broke the protocol: the file
    // says which and the log says how. The worker serves the next file unless it failed itself.
    void fail(const std::string& fileReason, const std::string& detail)
    {
        // An unusable worker is dropped first, so that the next start creates a fresh one.
        keepUsableWorker();
        failed_ = undeterminedResult(path_, *spec_, fileReason);
        // An empty log function skips logging; the file's reason is set either way.
        if (log_) {
            log_("check worker failed on " + path_.string() + ": " + detail);
        }
    }

    void keepUsableWorker()
    {
        if (worker_ && !worker_->usable()) {
            worker_.reset();
        }
    }

    std::shared_ptr<const Spec> spec_;
    std::string specDocument_;
    CheckWorkerProcess::Settings settings_;
    WorkerFailureLog log_;
    std::optional<CheckWorkerProcess> worker_;
    std::filesystem::path path_;
    std::optional<FileCheckResult> failed_;
};

class ThreadLane final : public FileCheckLane
{
public:
    ThreadLane(std::shared_ptr<const Spec> spec, FileCheckFunction work, StopCheck batchStop,
               std::function<void()> wake)
        : spec_(std::move(spec))
        , work_(std::move(work))
        , batchStop_(std::move(batchStop))
        , wake_(std::move(wake))
    {}

    ~ThreadLane() override
    {
        // Abandoning first asks any running work to stop; each join then blocks until that
        // thread's work has heeded its stop and returned.
        abandon();
        for (std::thread& thread : abandoned_) {
            thread.join();
        }
    }

    void start(const std::filesystem::path& path, int /*pageReaders*/) override
    {
        // Each file gets a new Run with a child of the batch's stop, so abandoning one file stops
        // only it, while cancelling the batch reaches every file.
        run_ = std::make_shared<Run>(batchStop_.child());
        // The lambda holds its own shared copies of the run, spec, work and wake, so an abandoned
        // thread can still write its result after the lane has reset run_.
        thread_ = std::thread([run = run_, path, spec = spec_, work = work_, wake = wake_] {
            FileCheckResult result = work(path, *spec, run->stop);
            {
                std::lock_guard lock(run->mutex);
                run->result = std::move(result);
            }
            // wake is called after the lock is released, so it never runs while holding the run's
            // mutex.
            wake();
        });
    }

    int descriptor() const override { return -1; }

    std::optional<FileCheckResult> takeResult() override
    {
        std::optional<FileCheckResult> result;
        {
            std::lock_guard lock(run_->mutex);
            result = std::move(run_->result);
        }
        // A result is present only after the thread has stored it, so the join waits only for the
        // thread to finish calling wake.
        if (result) {
            thread_.join(); // it is returning
            run_.reset();
        }
        return result;
    }

    void abandon() override
    {
        // The thread is moved to abandoned_ without a join, so abandon never blocks on work that
        // is slow to stop.
        if (run_) {
            run_->stop.requestStop();
            abandoned_.push_back(std::move(thread_));
            run_.reset();
        }
    }

private:
    // The state one file's thread shares with the lane: the mutex guards result, and stop is that
    // file's own stop check.
    struct Run
    {
        explicit Run(StopCheck fileStop)
            : stop(std::move(fileStop))
        {}

        std::mutex mutex;
        std::optional<FileCheckResult> result;
        StopCheck stop;
    };

    std::shared_ptr<const Spec> spec_;
    FileCheckFunction work_;
    StopCheck batchStop_;
    std::function<void()> wake_;
    std::shared_ptr<Run> run_;
    std::thread thread_;
    std::vector<std::thread> abandoned_;
};

} // namespace

std::unique_ptr<FileCheckLane> makeWorkerProcessLane(std::shared_ptr<const Spec> spec,
                                                     CheckWorkerProcess::Settings settings,
                                                     WorkerFailureLog log)
{
    return std::make_unique<WorkerProcessLane>(std::move(spec), std::move(settings), std::move(log));
}

std::unique_ptr<FileCheckLane> makeThreadLane(std::shared_ptr<const Spec> spec, FileCheckFunction work,
                                              StopCheck batchStop, std::function<void()> wake)
{
    return std::make_unique<ThreadLane>(std::move(spec), std::move(work), std::move(batchStop),
                                        std::move(wake));
}

} // namespace pallowmere
