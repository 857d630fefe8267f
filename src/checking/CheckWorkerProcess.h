#pragma once

#include "base/Files.h"
#include "checking/CheckResults.h"
#include "checking/CheckWorkerProtocol.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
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

// One lane's worker (pallowmere-check-worker) and the process it starts for each file the engine asks
// it to check. The worker reads the spec once and never a PDF; each file is read by a process of its
// own that has read no other file and ends with its answer, so that nothing a hostile file leaves
// behind reaches another file's check. A check that must end early ends by killing its process: the
// PDF libraries have calls with no stop point, and a process is the one unit of work that can be
// stopped at any moment and whose memory can be capped.
class CheckWorkerProcess
{
public:
    static constexpr std::uint64_t defaultMemoryLimit = std::uint64_t{2} << 30;
    // How long the worker may take to report that a file's process started or ended: the first report
    // waits for the worker's own start as well. A worker that takes longer is replaced.
    static constexpr std::chrono::seconds reportTimeout{30};

    struct Settings
    {
        std::filesystem::path executable;
        std::uint64_t memoryLimit = defaultMemoryLimit; // the address space of each process, in bytes
    };

    // Starts the worker and sends it the spec's document. The worker dies with the thread that started
    // it. Throws std::system_error when it cannot be started; a worker that cannot run its executable
    // ends at once, which start() reports.
    CheckWorkerProcess(const Settings& settings, std::string_view specDocument);
    // Kills the file's process and the worker, and waits for the worker's end.
    ~CheckWorkerProcess();

    CheckWorkerProcess(const CheckWorkerProcess&) = delete;
    CheckWorkerProcess& operator=(const CheckWorkerProcess&) = delete;

    // The executable beside the running one, or the one PALLOWMERE_CHECK_WORKER names (tests, benches).
    static std::filesystem::path defaultExecutable();

    // Asks for the file's check in a new process, without waiting; no other may be in progress. Throws
    // CheckWorkerFailure when the worker has ended.
    void start(const CheckWorkerProtocol::CheckRequest& request);
    // Readable once there is something for receive(): the worker's report that the file's process
    // started or ended, or the answer; -1 with no file.
    int descriptor() const;
    // While a report of the worker's is awaited, when it is due; a worker that is later is replaced.
    std::optional<std::chrono::steady_clock::time_point> reportDue() const;
    // The worker, and the process of the file started last.
    pid_t processID() const { return pid_; }
    pid_t checkProcessID() const { return checkPid_; }
    // False once the worker has ended or failed; another must be started for the next file.
    bool usable() const { return !status_; }

    // Takes what has arrived without waiting: the result once the answer is whole and the file's
    // process has ended, none while more is to come. Once the answer is whole the file's process is
    // killed, and a byte after the answer breaks the protocol. Throws CheckWorkerFailure when the file's
    // process could not start, ended without an answer or broke the protocol; an answer longer than
    // CheckWorkerProtocol::maxResultBytes is refused once its length has arrived, and never buffered.
    // The file's check is over once this gives a result or throws.
    std::optional<FileCheckResult> receive();
    // Ends the file's check now, waiting for the worker to report its process's end.
    void abandon();

private:
    // Where the file's check is: the worker is asked to start its process, the process checks, or its
    // answer (or its lack of one) waits for the worker's report that the process ended.
    enum class Stage
    {
        idle,
        starting,
        checking,
        ending,
    };
    // Why the file's process is being ended.
    enum class Ending
    {
        answered,
        answerTooLong,
        endedByItself,
    };

    // What a process's end means, from its wait status: that it ran out of memory, that it refused to
    // check and why, that it could not be started, or else `otherwise`.
    static CheckWorkerFailure endedFailure(int status, std::string_view otherwise);
    // The worker's next report if it has arrived whole, with the descriptors that came with it. Throws
    // CheckWorkerFailure, the worker being ended, when it ends, breaks the protocol or is late.
    std::optional<CheckWorkerProtocol::CheckProcessReport>
    takeReport(std::vector<Files::ScopedFD>& descriptors);
    // The same, waiting for it until it is due.
    CheckWorkerProtocol::CheckProcessReport nextReport(std::vector<Files::ScopedFD>& descriptors);
    // Takes the worker's report on the start of the file's process: the process checks, or the start
    // failed and this throws why.
    void started(const CheckWorkerProtocol::CheckProcessReport& report,
                 std::vector<Files::ScopedFD>& descriptors);
    // Kills the file's process, whose end the worker then reports.
    void endProcess(Ending why);
    // The file's result, or why there is none, once its process's end is reported with its wait status.
    FileCheckResult finish(int status);
    // Kills the file's process if it still runs and gives its wait status, as the worker reports it.
    int endCheck();
    // Ends the worker and throws why: for what it did, or, with none, for how it ended by itself.
    [[noreturn]] void failWorker(std::optional<std::string_view> misbehaviour);
    // Kills the worker if it still runs and collects it; how it ended, as waitpid tells.
    int reap();

    Files::ScopedFD control_; // the worker's socket
    pid_t pid_ = -1;
    std::optional<int> status_; // the worker's, once reaped
    std::string reports_;
    std::vector<Files::ScopedFD> reportDescriptors_; // those of the report being received
    Stage stage_ = Stage::idle;
    Ending ending_ = Ending::answered;
    std::chrono::steady_clock::time_point reportDue_;
    Files::ScopedFD answer_;  // the file's answer socket
    Files::ScopedFD process_; // a pidfd of the file's process
    pid_t checkPid_ = -1;
    std::string received_;
    std::optional<std::string> answerMessage_; // a whole answer, waiting for its process's end
};

} // namespace pallowmere
