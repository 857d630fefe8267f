#pragma once

#include "base/Files.h"
#include "checking/CheckResults.h"
#include "checking/CheckWorkerProtocol.h"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pallowmere {

// The worker ended, or answered with something that is not a result, before the file's check was done.
class CheckWorkerFailure : public std::runtime_error
{
public:
    enum class Kind
    {
        ended,         // crashed, was killed, or closed its socket
        outOfMemory,   // ran out of memory under its limit
        brokeProtocol, // answered with something that is not the file's result
        refusedSandbox // could not enter its sandbox, so it checked nothing
    };

    explicit CheckWorkerFailure(const std::string& what, Kind kind = Kind::ended)
        : std::runtime_error(what)
        , kind_(kind)
    {}

    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// One worker process (pallowmere-check-worker) that checks files one at a time for the engine over a
// socket pair. A check that must end early ends by killing the process: the PDF libraries have calls
// with no stop point, and a process is the one unit of work that can be stopped at any moment and
// whose memory can be capped.
class CheckWorkerProcess
{
public:
    static constexpr std::uint64_t defaultMemoryLimit = std::uint64_t{2} << 30;
    // The worker hands freed memory back after each file, so one that stays this large holds memory
    // the libraries keep for themselves, and a long batch would carry it from file to file.
    static constexpr std::uint64_t defaultRecycleAbove = std::uint64_t{256} << 20;

    // The step at which a worker could not enter its sandbox; each is the exit status of a worker that
    // refused to check for that reason.
    enum class SandboxStep
    {
        process = 70,     // its own session, not dumpable, no new privileges, no inherited descriptors
        fileAccess = 71,  // reads limited to the batch's files and the libraries' data
        systemCalls = 72, // the system-call filter
    };

    struct Settings
    {
        std::filesystem::path executable;
        std::uint64_t memoryLimit = defaultMemoryLimit; // the worker's address space, in bytes
        // Resident bytes after a file above which the lane replaces the worker before its next file.
        std::uint64_t recycleAbove = defaultRecycleAbove;
        // The files the worker may read besides the libraries' data: the batch's files. Sent before its
        // first request, as its sandbox is set up once, before it checks anything.
        std::shared_ptr<const std::vector<std::filesystem::path>> readableFiles = nullptr;
    };

    // Starts the process. It dies with the thread that started it. Throws std::system_error when it
    // cannot be started; a worker that cannot run its executable ends at once, which receive() reports.
    explicit CheckWorkerProcess(const Settings& settings);
    // Kills the process and waits for its end.
    ~CheckWorkerProcess();

    CheckWorkerProcess(const CheckWorkerProcess&) = delete;
    CheckWorkerProcess& operator=(const CheckWorkerProcess&) = delete;

    // The executable beside the running one, or the one PALLOWMERE_CHECK_WORKER names (tests, benches).
    static std::filesystem::path defaultExecutable();

    // Readable once the answer, or the worker's end, has arrived.
    int descriptor() const { return socket_.get(); }
    pid_t processID() const { return pid_; }

    // The worker's resident memory in bytes; none when it cannot be read.
    std::optional<std::uint64_t> residentBytes() const;

    // Throws CheckWorkerFailure when the worker has ended.
    void send(const CheckWorkerProtocol::CheckRequest& request);
    // Reads what has arrived without waiting: the result once it is whole, none while more is to come.
    // Throws CheckWorkerFailure when the worker ended or broke the protocol; an answer longer than
    // CheckWorkerProtocol::maxResultBytes is refused once its length has arrived, and never buffered.
    std::optional<FileCheckResult> receive();

private:
    // What a worker's end means, from its wait status: that it ran out of memory, that it refused to
    // check and why, that it could not be started, or else `otherwise`.
    static CheckWorkerFailure endedFailure(int status, std::string_view otherwise);
    void sendFramed(const std::string& bytes);
    // Kills the process if it still runs and collects it; how it ended, as waitpid tells.
    int reap();

    Files::ScopedFD socket_;
    pid_t pid_ = -1;
    std::optional<int> status_; // once reaped
    std::string received_;
};

} // namespace pallowmere
