#include "checking/CheckEngine.h"

#include "checking/CheckEventBuffer.h"
#include "checking/TimedFileCheck.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>

namespace pallowmere {

namespace {

// Wakes the batch's coordinator: a file's work returned, or the reader ended the stream.
struct BatchSignal
{
    std::mutex mutex;
    std::condition_variable changed;
    bool pending = false;

    void notify()
    {
        {
            std::lock_guard lock(mutex);
            pending = true;
        }
        changed.notify_all();
    }

    // Waits until notified or until the deadline, if there is one, whichever comes first.
    void waitUntil(std::optional<TimedFileCheck::Clock::time_point> deadline)
    {
        std::unique_lock lock(mutex);
        if (deadline) {
            changed.wait_until(lock, *deadline, [this] { return pending; });
        } else {
            changed.wait(lock, [this] { return pending; });
        }
        pending = false;
    }
};

struct RunningFile
{
    std::size_t index;
    std::unique_ptr<TimedFileCheck> check;
};

// Everything one batch needs, copied out of the engine so that the batch does not depend on it.
struct Batch
{
    std::vector<std::filesystem::path> paths;
    std::shared_ptr<const Spec> spec;
    std::size_t concurrency;
    std::chrono::duration<double> fileTimeout;
    FileCheckFunction work;
    StopCheck cancellation;
    std::shared_ptr<BatchSignal> signal;
    std::shared_ptr<CheckEventBuffer> events;
};

// The batch's coordinator: the only code that touches the results, the next index and the running
// files. It never waits for file work: a file that timed out, or every running file once the batch is
// cancelled, is left to stop at its next stop point while its thread is joined elsewhere.
class BatchRun
{
public:
    explicit BatchRun(const Batch& batch)
        : batch_(batch)
        , results_(batch.paths.size())
    {}

    void run()
    {
        const auto startedAt = std::chrono::system_clock::now();
        const auto startedTick = std::chrono::steady_clock::now();
        batch_.events->push(CheckEvent::started(static_cast<int>(batch_.paths.size())));
        for (;;) {
            if (batch_.cancellation.stopRequested()) {
                abandonRunning();
                return; // the stream has ended: nobody reads the batch result
            }
            startFiles();
            if (running_.empty() && nextIndex_ == batch_.paths.size()) {
                break;
            }
            if (!deliverResults(TimedFileCheck::Clock::now())) {
                batch_.signal->waitUntil(earliestDeadline());
            }
        }
        batch_.events->push(CheckEvent::finished(batchResult(startedAt, startedTick)));
        batch_.events->finish();
    }

private:
    void abandonRunning()
    {
        for (RunningFile& file : running_) {
            file.check->abandon();
        }
    }

    // Starts files while the concurrency and the thread bound allow.
    void startFiles()
    {
        // Timed-out files whose work has not returned yet count against the thread bound, so hanging
        // files can never make the batch hold more than twice its concurrency of threads.
        const std::size_t threadLimit = 2 * batch_.concurrency;
        std::erase_if(abandoned_, [](const auto& check) { return !check->isWorkRunning(); });
        while (running_.size() < batch_.concurrency && nextIndex_ < batch_.paths.size() &&
               running_.size() + abandoned_.size() < threadLimit) {
            running_.push_back(RunningFile{
                nextIndex_,
                std::make_unique<TimedFileCheck>(batch_.paths[nextIndex_], batch_.spec, batch_.fileTimeout,
                                                 batch_.cancellation, batch_.work,
                                                 [signal = batch_.signal] { signal->notify(); })});
            ++nextIndex_;
        }
    }

    // Hands on every result that is ready; false when none was (a result dropped because the batch
    // was cancelled counts as handed on).
    bool deliverResults(TimedFileCheck::Clock::time_point now)
    {
        bool delivered = false;
        for (auto it = running_.begin(); it != running_.end();) {
            std::optional<FileCheckResult> result = it->check->takeResult(now);
            if (!result) {
                ++it;
                continue;
            }
            if (batch_.cancellation.stopRequested()) {
                return true; // the next round ends the batch
            }
            const std::size_t index = it->index;
            if (it->check->isWorkRunning()) {
                abandoned_.push_back(std::move(it->check));
            }
            it = running_.erase(it);
            results_[index] = *result;
            batch_.events->push(CheckEvent::fileFinished(std::move(*result)));
            delivered = true;
        }
        return delivered;
    }

    std::optional<TimedFileCheck::Clock::time_point> earliestDeadline() const
    {
        std::optional<TimedFileCheck::Clock::time_point> deadline;
        for (const RunningFile& file : running_) {
            deadline = deadline ? std::min(*deadline, file.check->deadline()) : file.check->deadline();
        }
        return deadline;
    }

    BatchResult batchResult(std::chrono::system_clock::time_point startedAt,
                            std::chrono::steady_clock::time_point startedTick)
    {
        BatchResult result;
        result.specID = batch_.spec->id;
        result.specName = batch_.spec->name;
        result.specVersion = batch_.spec->version;
        result.contentHash = batch_.spec->contentHash;
        result.files.reserve(results_.size());
        for (std::size_t i = 0; i < results_.size(); ++i) {
            result.files.push_back(results_[i] ? std::move(*results_[i]) : skippedResult(batch_.paths[i]));
        }
        result.startedAt = startedAt;
        result.duration = std::chrono::steady_clock::now() - startedTick;
        return result;
    }

    const Batch& batch_;
    std::vector<std::optional<FileCheckResult>> results_;
    std::size_t nextIndex_ = 0;
    std::vector<RunningFile> running_;
    // Timed-out files whose work has not returned yet.
    std::vector<std::unique_ptr<TimedFileCheck>> abandoned_;
};

int resolvedConcurrency(std::optional<int> concurrency)
{
    const int value = concurrency.value_or(
        std::min(CheckEngine::activeProcessorCount(), CheckEngine::defaultConcurrencyLimit));
    return value >= 2 ? value : 1;
}

} // namespace

CheckEngine::CheckEngine(Spec spec)
    : CheckEngine(std::move(spec), Options{})
{}

CheckEngine::CheckEngine(Spec spec, Options options)
    : spec_(std::make_shared<const Spec>(std::move(spec)))
    , concurrency_(resolvedConcurrency(options.concurrency))
    , fileTimeout_(options.fileTimeout)
    , work_(std::move(options.work))
{}

std::unique_ptr<CheckEventStream> CheckEngine::run(std::vector<std::filesystem::path> paths,
                                                   std::function<void()> onEvent) const
{
    StopCheck cancellation;
    auto signal = std::make_shared<BatchSignal>();
    auto events = std::make_shared<CheckEventBuffer>(std::move(onEvent));
    Batch batch{std::move(paths), spec_, static_cast<std::size_t>(concurrency_),
                fileTimeout_,     work_, cancellation,
                signal,           events};
    auto onTermination = [cancellation, signal] {
        cancellation.requestStop();
        signal->notify();
    };
    return std::unique_ptr<CheckEventStream>(new CheckEventStream(
        std::move(events), std::move(onTermination), [batch = std::move(batch)] { BatchRun(batch).run(); }));
}

int CheckEngine::activeProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
    return std::max(1U, std::thread::hardware_concurrency());
}

} // namespace pallowmere
