#pragma once

#include "checking/CheckEventStream.h"
#include "checking/CheckWorkerProcess.h"
#include "checking/FileCheck.h"
#include "checking/FileCheckLane.h"
#include "specs/Spec.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace pallowmere {

// The worker executable is missing or cannot be run, so no file of a batch can be checked. The text
// names the executable and what is wrong with it.
class CheckWorkerUnavailable : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Checks a list of PDF files against one spec, a bounded number at a time, each under its own time-out.
// Each file is checked in a process of its own, started by its lane's worker, that is killed when its
// file times out or the batch is cancelled, so no work outlives either; a process reads one file only.
// Workers read the spec from its document (raw), so it must be a spec SpecLoader read. An engine holds only
// constants and lives for one batch; a running batch does not depend on it.
class CheckEngine
{
public:
    static constexpr std::chrono::duration<double> defaultFileTimeout = std::chrono::seconds(120);
    static constexpr int defaultConcurrencyLimit = 4;

    struct Options
    {
        // None: the active processor count capped at defaultConcurrencyLimit; a given one is not
        // capped. Either way at least 1.
        std::optional<int> concurrency = std::nullopt;
        std::chrono::duration<double> fileTimeout = defaultFileTimeout;
        // Per-file work run on threads of this process instead of worker processes; tests put their own
        // here. Such work is never killed, so it must heed its stop check.
        std::optional<FileCheckFunction> work = std::nullopt;
        // Empty: CheckWorkerProcess::defaultExecutable().
        std::filesystem::path workerExecutable = {};
        // Each worker's address space in bytes; sanitized builds run their workers without it.
        std::uint64_t workerMemoryLimit = CheckWorkerProcess::defaultMemoryLimit;
        // Told why each worker that failed did; nothing is told without it.
        WorkerFailureLog workerFailureLog = {};
    };

    explicit CheckEngine(Spec spec);
    CheckEngine(Spec spec, Options options);

    const Spec& spec() const { return *spec_; }
    int concurrency() const { return concurrency_; }
    std::chrono::duration<double> fileTimeout() const { return fileTimeout_; }

    // Starts a batch over the files (duplicates allowed; each is checked at its own index) and returns
    // its events at once. onEvent, when given, is called on the batch's thread after each event is
    // buffered, so a reader can be told without polling; it must not block on the reader's thread.
    // Throws CheckWorkerUnavailable, before any file is checked, when files are to be checked in
    // worker processes and the worker executable cannot be run.
    std::unique_ptr<CheckEventStream> run(std::vector<std::filesystem::path> paths,
                                          std::function<void()> onEvent = {}) const;

    // The processors this process may run on, at least 1.
    static int activeProcessorCount();

private:
    std::shared_ptr<const Spec> spec_;
    int concurrency_;
    std::chrono::duration<double> fileTimeout_;
    std::optional<FileCheckFunction> work_;
    CheckWorkerProcess::Settings workerSettings_;
    WorkerFailureLog workerFailureLog_;
};

// How many workers a batch runs at once and the address-space limit of each.
struct WorkerBudget
{
    std::size_t lanes;
    std::uint64_t memoryLimit;

    bool operator==(const WorkerBudget&) const = default;
};

// A worker's limit is never cut below this: the libraries alone map a good part of it.
inline constexpr std::uint64_t smallestWorkerMemoryLimit = std::uint64_t{512} << 20;

// Keeps the sum of the workers' limits within half the machine's memory, so that a batch of files that
// each need their worker's whole limit cannot take the machine: fewer lanes first, down to one, and then
// one worker with a smaller limit, but not below smallestWorkerMemoryLimit (or the limit asked for, when
// that is smaller). Always at least one lane.
WorkerBudget workerBudget(std::size_t lanes, std::uint64_t memoryLimit, std::uint64_t physicalMemory);

// How many of a starting file's pages its worker may read at once: one, and the share of the batch's
// concurrency that neither the running files (holding `held` readers) nor the files still waiting will
// use. A batch's last files, or a lone large one, so have their pages read by the idle share, and the
// shares of the running files never add up to more than the concurrency.
int pageReadersForStartingFile(std::size_t concurrency, std::size_t held, std::size_t waiting);

} // namespace pallowmere
