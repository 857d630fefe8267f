#include "checking/CheckEngine.h"

#include "base/Files.h"
#include "checking/CheckEventBuffer.h"
#include "checking/FileCheckLane.h"

#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace pallowmere {

namespace {

using Clock = std::chrono::steady_clock;

// Ten years: far beyond any real check, and small enough that adding it to the clock cannot overflow.
constexpr std::chrono::duration<double> longestTimeout = std::chrono::hours(10 * 365 * 24);

// A time-out of 0 or below, or one that is not a number, fires at once and races the work.
Clock::time_point deadlineAfter(std::chrono::duration<double> timeout)
{
    std::chrono::duration<double> bounded =
        std::isnan(timeout.count()) || timeout.count() < 0 ? std::chrono::duration<double>::zero() : timeout;
    bounded = std::min(bounded, longestTimeout);
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(bounded);
}

// Wakes the batch's coordinator from its wait on the workers: work on a thread returned, or the reader
// ended the stream. An event descriptor, so that one poll waits for it and for every worker.
class BatchWakeUp
{
public:
    BatchWakeUp()
        : descriptor_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        if (!descriptor_.isValid()) {
            throw std::system_error(errno, std::generic_category(), "eventfd");
        }
    }

    int descriptor() const { return descriptor_.get(); }

    void notify() const
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(descriptor_.get(), &one, sizeof one);
    }

    void clear() const
    {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t read = ::read(descriptor_.get(), &count, sizeof count);
    }

private:
    Files::ScopedFD descriptor_;
};

struct Lane
{
    std::unique_ptr<FileCheckLane> checks;
    std::optional<std::size_t> index; // the file in progress
    int pageReaders = 0;              // its share of the batch's concurrency
    Clock::time_point deadline;
};

// Everything one batch needs, copied out of the engine so that the batch does not depend on it.
struct Batch
{
    std::vector<std::filesystem::path> paths;
    std::shared_ptr<const Spec> spec;
    std::size_t concurrency;
    std::size_t lanes; // at most concurrency; fewer where the workers' memory limits would not fit
    std::chrono::duration<double> fileTimeout;
    std::optional<FileCheckFunction> work;
    CheckWorkerProcess::Settings workerSettings;
    WorkerFailureLog workerFailureLog;
    StopCheck cancellation;
    std::shared_ptr<BatchWakeUp> wakeUp;
    std::shared_ptr<CheckEventBuffer> events;
};

// The batch's coordinator: the only code that touches the results, the next index and the lanes. It
// never waits for a file's work to stop: a file that timed out, or every file in progress once the batch
// is cancelled, is abandoned, which kills its worker.
class BatchRun
{
public:
    explicit BatchRun(const Batch& batch)
        : batch_(batch)
        , results_(batch.paths.size())
    {
        const std::size_t laneCount = std::min(batch.lanes, batch.paths.size());
        for (std::size_t i = 0; i < laneCount; ++i) {
            lanes_.push_back(Lane{makeLane(), std::nullopt, 0, {}});
        }
    }

    void run()
    {
        const auto startedAt = std::chrono::system_clock::now();
        const auto startedTick = Clock::now();
        batch_.events->push(CheckEvent::started(static_cast<int>(batch_.paths.size())));
        for (;;) {
            if (batch_.cancellation.stopRequested()) {
                abandonRunning();
                return; // the stream has ended: nobody reads the batch result
            }
            startFiles();
            if (runningCount() == 0 && nextIndex_ == batch_.paths.size()) {
                break;
            }
            if (!deliverResults()) {
                waitForWork();
            }
        }
        batch_.events->push(CheckEvent::finished(batchResult(startedAt, startedTick)));
        batch_.events->finish();
    }

private:
    std::unique_ptr<FileCheckLane> makeLane() const
    {
        if (batch_.work) {
            return makeThreadLane(batch_.spec, *batch_.work, batch_.cancellation,
                                  [wakeUp = batch_.wakeUp] { wakeUp->notify(); });
        }
        return makeWorkerProcessLane(batch_.spec, batch_.workerSettings, batch_.workerFailureLog);
    }

    std::size_t runningCount() const
    {
        return static_cast<std::size_t>(std::count_if(
            lanes_.begin(), lanes_.end(), [](const Lane& lane) { return lane.index.has_value(); }));
    }

    void abandonRunning()
    {
        for (Lane& lane : lanes_) {
            if (lane.index) {
                lane.checks->abandon();
                lane.index.reset();
            }
        }
    }

    void startFiles()
    {
        for (Lane& lane : lanes_) {
            if (!lane.index && nextIndex_ < batch_.paths.size()) {
                lane.pageReaders = pageReadersForNextFile();
                lane.index = nextIndex_++;
                lane.deadline = deadlineAfter(batch_.fileTimeout);
                lane.checks->start(batch_.paths[*lane.index], lane.pageReaders);
            }
        }
    }

    int pageReadersForNextFile() const
    {
        std::size_t held = 0;
        for (const Lane& lane : lanes_) {
            if (lane.index) {
                held += static_cast<std::size_t>(lane.pageReaders);
            }
        }
        return pageReadersForStartingFile(batch_.concurrency, held, batch_.paths.size() - nextIndex_ - 1);
    }

    // Hands on every result that is ready, a time-out result for each file past its deadline; false
    // when there was none. Exactly one of a file's work and its time-out delivers.
    bool deliverResults()
    {
        bool delivered = false;
        const Clock::time_point now = Clock::now();
        for (Lane& lane : lanes_) {
            if (!lane.index) {
                continue;
            }
            std::optional<FileCheckResult> result = lane.checks->takeResult();
            if (!result && now >= lane.deadline) {
                lane.checks->abandon();
                result = timeoutResult(batch_.paths[*lane.index], *batch_.spec, batch_.fileTimeout);
            }
            if (!result) {
                continue;
            }
            if (batch_.cancellation.stopRequested()) {
                return true; // the next round ends the batch
            }
            results_[*lane.index] = *result;
            lane.index.reset();
            batch_.events->push(CheckEvent::fileFinished(std::move(*result)));
            delivered = true;
        }
        return delivered;
    }

    // Waits until a worker has something to say, the wake-up is notified, or the earliest deadline.
    void waitForWork()
    {
        std::vector<pollfd> descriptors{{batch_.wakeUp->descriptor(), POLLIN, 0}};
        std::optional<Clock::time_point> deadline;
        for (const Lane& lane : lanes_) {
            if (!lane.index) {
                continue;
            }
            deadline = deadline ? std::min(*deadline, lane.deadline) : lane.deadline;
            if (const std::optional<Clock::time_point> checkBack = lane.checks->checkBackBy()) {
                deadline = std::min(*deadline, *checkBack);
            }
            if (const int descriptor = lane.checks->descriptor(); descriptor >= 0) {
                descriptors.push_back({descriptor, POLLIN, 0});
            }
        }
        int timeout = -1;
        if (deadline) {
            const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            timeout = static_cast<int>(std::clamp<std::int64_t>(remaining.count(), 0, 24 * 60 * 60 * 1000));
        }
        Files::retryOnInterrupt([&] { return poll(descriptors.data(), descriptors.size(), timeout); });
        batch_.wakeUp->clear();
    }

    BatchResult batchResult(std::chrono::system_clock::time_point startedAt, Clock::time_point startedTick)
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
        result.duration = Clock::now() - startedTick;
        return result;
    }

    const Batch& batch_;
    std::vector<std::optional<FileCheckResult>> results_;
    std::size_t nextIndex_ = 0;
    std::vector<Lane> lanes_;
};

// Catches the faults of an installation, not of a file: each worker would fail the same way.
void requireRunnable(const std::filesystem::path& executable)
{
    std::error_code error;
    if (!std::filesystem::exists(executable, error)) {
        throw CheckWorkerUnavailable(executable.string() + " is missing");
    }
    if (!std::filesystem::is_regular_file(executable, error) || access(executable.c_str(), X_OK) != 0) {
        throw CheckWorkerUnavailable(executable.string() + " is not an executable file");
    }
}

int resolvedConcurrency(std::optional<int> concurrency)
{
    const int value = concurrency.value_or(
        std::min(CheckEngine::activeProcessorCount(), CheckEngine::defaultConcurrencyLimit));
    return value >= 2 ? value : 1;
}

} // namespace

WorkerBudget workerBudget(std::size_t lanes, std::uint64_t memoryLimit, std::uint64_t physicalMemory)
{
    const std::uint64_t budget = physicalMemory / 2;
    lanes = std::max<std::size_t>(lanes, 1);
    if (memoryLimit == 0 || memoryLimit <= budget) {
        return {memoryLimit == 0 ? lanes : std::min<std::size_t>(lanes, budget / memoryLimit), memoryLimit};
    }
    return {1, std::max(budget, std::min(memoryLimit, smallestWorkerMemoryLimit))};
}

int pageReadersForStartingFile(std::size_t concurrency, std::size_t held, std::size_t waiting)
{
    const std::size_t taken = held + 1 + waiting;
    return 1 + static_cast<int>(concurrency > taken ? concurrency - taken : 0);
}

CheckEngine::CheckEngine(Spec spec)
    : CheckEngine(std::move(spec), Options{})
{}

CheckEngine::CheckEngine(Spec spec, Options options)
    : spec_(std::make_shared<const Spec>(std::move(spec)))
    , concurrency_(resolvedConcurrency(options.concurrency))
    , fileTimeout_(options.fileTimeout)
    , work_(std::move(options.work))
    , workerSettings_{options.workerExecutable.empty() ? CheckWorkerProcess::defaultExecutable()
                                                       : std::move(options.workerExecutable),
                      options.workerMemoryLimit}
    , workerFailureLog_(std::move(options.workerFailureLog))
{}

std::unique_ptr<CheckEventStream> CheckEngine::run(std::vector<std::filesystem::path> paths,
                                                   std::function<void()> onEvent) const
{
    if (!work_) {
        requireRunnable(workerSettings_.executable);
    }
    StopCheck cancellation;
    auto wakeUp = std::make_shared<BatchWakeUp>();
    auto events = std::make_shared<CheckEventBuffer>(std::move(onEvent));
    const auto concurrency = static_cast<std::size_t>(concurrency_);
    CheckWorkerProcess::Settings workerSettings = workerSettings_;
    std::size_t lanes = concurrency;
    if (!work_) {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages > 0 && pageSize > 0) {
            const WorkerBudget budget =
                workerBudget(concurrency, workerSettings.memoryLimit,
                             static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize));
            lanes = budget.lanes;
            workerSettings.memoryLimit = budget.memoryLimit;
        }
    }
    Batch batch{
        std::move(paths),  spec_,        concurrency, lanes, fileTimeout_, work_, std::move(workerSettings),
        workerFailureLog_, cancellation, wakeUp,      events};
    auto onTermination = [cancellation, wakeUp] {
        cancellation.requestStop();
        wakeUp->notify();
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
