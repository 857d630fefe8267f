#include "checking/CheckEngine.h"

#include "checking/CheckCancellation.h"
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
    std::vector<std::filesystem::path> urls;
    std::shared_ptr<const Spec> spec;
    std::size_t concurrency;
    double fileTimeout;
    FileCheckFunction work;
    std::shared_ptr<CheckCancellation> cancellation;
    std::shared_ptr<BatchSignal> signal;
    std::shared_ptr<CheckEventBuffer> events;
};

// The batch's coordinator: the only code that touches the results, the next index and the running
// files. It never waits for file work: a file that timed out, or every running file once the batch is
// cancelled, is left to stop at its next stop point while its thread is joined elsewhere.
void runBatch(const Batch& batch)
{
    const auto startedAt = std::chrono::system_clock::now();
    const auto startedTick = std::chrono::steady_clock::now();
    const std::size_t total = batch.urls.size();
    batch.events->push(CheckEvent::started(static_cast<int>(total)));

    std::vector<std::optional<FileCheckResult>> results(total);
    std::size_t nextIndex = 0;
    std::vector<RunningFile> running;
    // Timed-out files whose work has not returned yet. They count against the thread bound, so hanging
    // files can never make the batch hold more than twice its concurrency of threads.
    std::vector<std::unique_ptr<TimedFileCheck>> abandoned;
    const std::size_t threadLimit = 2 * batch.concurrency;

    const auto isCancelled = [flag = batch.cancellation] { return flag->isCancelled(); };
    const auto wake = [signal = batch.signal] { signal->notify(); };

    for (;;) {
        if (batch.cancellation->isCancelled()) {
            for (RunningFile& file : running) {
                file.check->abandon();
            }
            return; // the stream has ended: nobody reads the batch result
        }

        std::erase_if(abandoned, [](const auto& check) { return !check->isWorkRunning(); });
        while (running.size() < batch.concurrency && nextIndex < total &&
               running.size() + abandoned.size() < threadLimit) {
            running.push_back(RunningFile{nextIndex, std::make_unique<TimedFileCheck>(
                                                         batch.urls[nextIndex], batch.spec, batch.fileTimeout,
                                                         isCancelled, batch.work, wake)});
            ++nextIndex;
        }
        if (running.empty() && nextIndex == total) {
            break;
        }

        bool delivered = false; // or dropped
        const auto now = TimedFileCheck::Clock::now();
        for (auto it = running.begin(); it != running.end();) {
            std::optional<FileCheckResult> result = it->check->takeResult(now);
            if (!result) {
                ++it;
                continue;
            }
            if (batch.cancellation->isCancelled()) {
                delivered = true; // the result is dropped; the next round ends the batch
                break;
            }
            const std::size_t index = it->index;
            if (it->check->isWorkRunning()) {
                abandoned.push_back(std::move(it->check));
            }
            it = running.erase(it);
            results[index] = *result;
            batch.events->push(CheckEvent::fileFinished(std::move(*result)));
            delivered = true;
        }
        if (delivered) {
            continue;
        }

        std::optional<TimedFileCheck::Clock::time_point> deadline;
        for (const RunningFile& file : running) {
            deadline = deadline ? std::min(*deadline, file.check->deadline()) : file.check->deadline();
        }
        batch.signal->waitUntil(deadline);
    }

    BatchResult result;
    result.specID = batch.spec->id;
    result.specName = batch.spec->name;
    result.specVersion = batch.spec->version;
    result.contentHash = batch.spec->contentHash;
    result.files.reserve(total);
    for (std::size_t i = 0; i < total; ++i) {
        result.files.push_back(results[i] ? std::move(*results[i]) : skippedResult(batch.urls[i]));
    }
    result.startedAt = startedAt;
    result.duration = std::chrono::duration<double>(std::chrono::steady_clock::now() - startedTick).count();
    batch.events->push(CheckEvent::finished(std::move(result)));
    batch.events->finish();
}

int resolvedConcurrency(std::optional<int> concurrency)
{
    const int value = concurrency.value_or(
        std::min(CheckEngine::activeProcessorCount(), CheckEngine::defaultConcurrencyLimit));
    return value >= 2 ? value : 1;
}

} // namespace

CheckEngine::CheckEngine(Spec spec, std::optional<int> concurrency, double fileTimeout)
    : CheckEngine(std::move(spec), concurrency, fileTimeout, checkFile)
{}

CheckEngine::CheckEngine(Spec spec, std::optional<int> concurrency, double fileTimeout,
                         FileCheckFunction work)
    : spec_(std::make_shared<const Spec>(std::move(spec)))
    , concurrency_(resolvedConcurrency(concurrency))
    , fileTimeout_(fileTimeout)
    , work_(std::move(work))
{}

std::unique_ptr<CheckEventStream> CheckEngine::run(std::vector<std::filesystem::path> urls,
                                                   std::function<void()> onEvent) const
{
    auto cancellation = std::make_shared<CheckCancellation>();
    auto signal = std::make_shared<BatchSignal>();
    auto events = std::make_shared<CheckEventBuffer>(std::move(onEvent));
    Batch batch{std::move(urls), spec_, static_cast<std::size_t>(concurrency_),
                fileTimeout_,    work_, cancellation,
                signal,          events};
    auto onTermination = [cancellation, signal] {
        cancellation->cancel();
        signal->notify();
    };
    return std::unique_ptr<CheckEventStream>(new CheckEventStream(
        std::move(events), std::move(onTermination), [batch = std::move(batch)] { runBatch(batch); }));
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
