/*
 * Runs one sandboxed worker process per lane and drives one file check at a time over its control
 * socket, through the stages idle, starting, checking and ending. start sends the request with a
 * fresh answer socket. The worker reports a started check process (its pidfd and pid) and later
 * that process's end, while the answer itself arrives on the answer socket. receive advances these
 * stages without blocking and returns a result only once the answer is whole and the end is
 * reported; endCheck and abandon block until the stage is idle. Any unexpected report or exit is
 * thrown as a CheckWorkerFailure.
 */
#include "checking/CheckWorkerProcess.h"

#include "checking/CheckWorkerChannel.h"
#include "checking/CheckWorkerExit.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace pallowmere {

namespace {

constexpr const char* workerExecutableName = "pallowmere-check-worker";
constexpr const char* workerExecutableVariable = "PALLOWMERE_CHECK_WORKER";

// Runs in the child between fork and exec, so it makes only async-signal-safe calls. The socket becomes
// the worker's standard input; its output and error go nowhere, and no other descriptor is inherited.
// Its own session keeps it from the application's terminal.
[[noreturn]] void becomeWorker(int socket, pid_t parent, const char* executable, char* const* arguments,
                               char* const* environment)
{
    // PR_SET_PDEATHSIG only covers a parent still alive after the call, so getppid is compared
    // with the pid taken before fork.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
        _exit(exitStatus(WorkerExit::couldNotStart)); // the engine is already gone
    }
    if (setsid() < 0) {
        _exit(exitStatus(WorkerExit::couldNotStart));
    }
    if (dup2(socket, STDIN_FILENO) < 0) {
        _exit(exitStatus(WorkerExit::couldNotStart));
    }
    const int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nothing < 0 || dup2(nothing, STDOUT_FILENO) < 0 || dup2(nothing, STDERR_FILENO) < 0) {
        _exit(exitStatus(WorkerExit::couldNotStart));
    }
    // Closes every descriptor from 3 up, including the original socket and /dev/null's own number,
    // so the worker inherits only 0 to 2.
    close_range(STDERR_FILENO + 1, ~0U, 0);
    sigset_t none;
    sigemptyset(&none);
    // The signal mask survives fork and exec, so whatever the forking thread blocked is cleared
    // for the worker.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(executable, arguments, environment);
    _exit(exitStatus(WorkerExit::couldNotStart));
}

} // namespace

CheckWorkerProcess::CheckWorkerProcess(const Settings& settings, std::string_view specDocument)
{
    int ends[2];
    // SOCK_CLOEXEC keeps both ends out of any other program run; the worker's end reaches it only
    // through dup2 onto standard input, which does not copy the flag.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        throw std::system_error(errno, std::generic_category(), "socketpair");
    }
    control_ = Files::ScopedFD(ends[0]);
    // workerEnd closes in the engine when the constructor returns, leaving the worker the only
    // holder of its end.
    const Files::ScopedFD workerEnd(ends[1]);

    // Everything the child needs is made before the fork.
    const std::string executable = settings.executable.string();
    std::string memoryLimit = std::to_string(settings.memoryLimit);
    std::string option = "--memory-limit";
    std::vector<char*> arguments{const_cast<char*>(executable.c_str()), option.data(), memoryLimit.data(),
                                 nullptr};
    // The worker binds every symbol of its libraries as it starts, so that no file's process looks them
    // up again and writes the pages it would otherwise share with the worker.
    std::string bindNow = "LD_BIND_NOW=1";
    std::vector<char*> environment;
    // Any inherited LD_BIND_NOW is dropped so that exactly one setting, =1, reaches the worker.
    for (char** variable = environ; *variable; ++variable) {
        if (!std::string_view(*variable).starts_with("LD_BIND_NOW=")) {
            environment.push_back(*variable);
        }
    }
    environment.push_back(bindNow.data());
    environment.push_back(nullptr);
    // Taken before fork so the child can tell whether its parent has already changed.
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) {
        throw std::system_error(errno, std::generic_category(), "fork");
    }
    if (pid_ == 0) {
        // Only pointers into buffers built above are passed, since the child must not allocate
        // before exec.
        becomeWorker(workerEnd.get(), parent, executable.c_str(), arguments.data(), environment.data());
    }
    // A worker that has ended already says so when asked for its first file.
    CheckWorkerChannel::sendAll(control_.get(), CheckWorkerProtocol::framed(specDocument));
}

CheckWorkerProcess::~CheckWorkerProcess()
{
    abandon();
    reap();
}

int CheckWorkerProcess::reap()
{
    if (!status_) {
        // A worker that is already exiting keeps its own status.
        kill(pid_, SIGKILL);
        int status = 0;
        // Waited for after SIGKILL; the status is kept, so later calls return the same value
        // without signalling again.
        Files::retryOnInterrupt([&] { return waitpid(pid_, &status, 0); });
        status_ = status;
    }
    return *status_;
}

CheckWorkerFailure CheckWorkerProcess::endedFailure(int status, std::string_view otherwise)
{
    using Kind = CheckWorkerFailure::Kind;
    // Only the listed exit statuses get their own wording; signals, unknown statuses and checked,
    // failed or badArguments fall back to otherwise.
    if (WIFEXITED(status)) {
        switch (static_cast<WorkerExit>(WEXITSTATUS(status))) {
        case WorkerExit::outOfMemory:
            return CheckWorkerFailure("the worker ran out of memory", Kind::outOfMemory);
        case WorkerExit::sandboxProcess:
            return CheckWorkerFailure(
                "the worker could not enter its sandbox: it could not detach from the application",
                Kind::refusedSandbox);
        case WorkerExit::sandboxFiles:
            return CheckWorkerFailure(
                "the worker could not enter its sandbox: its file-access rules could not be set up",
                Kind::refusedSandbox);
        case WorkerExit::sandboxCalls:
            return CheckWorkerFailure(
                "the worker could not enter its sandbox: its system-call filter could not be set up",
                Kind::refusedSandbox);
        case WorkerExit::couldNotStart:
            return CheckWorkerFailure("the worker could not be started");
        case WorkerExit::checked:
        case WorkerExit::failed:
        case WorkerExit::badArguments:
            break;
        }
    }
    return CheckWorkerFailure(std::string(otherwise));
}

namespace {

std::string endDescription(int status)
{
    // e.g. a process killed by SIGKILL is described as "ended by signal 9".
    return WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                               : "ended with status " + std::to_string(WEXITSTATUS(status));
}

} // namespace

void CheckWorkerProcess::failWorker(std::optional<std::string_view> misbehaviour)
{
    // State is reset before reap, so the object is idle and holds no sockets when the failure is
    // thrown.
    stage_ = Stage::idle;
    process_ = {};
    answer_ = {};
    const int status = reap();
    if (misbehaviour) {
        throw CheckWorkerFailure("the worker " + std::string(*misbehaviour));
    }
    throw endedFailure(status, "the worker " + endDescription(status));
}

std::optional<CheckWorkerProtocol::CheckProcessReport>
CheckWorkerProcess::takeReport(std::vector<Files::ScopedFD>& descriptors)
{
    for (;;) {
        std::optional<std::string> message;
        try {
            // reports_ may hold several messages or part of one; a message over the limit throws
            // length_error, as caught below.
            message = CheckWorkerProtocol::takeMessage(reports_, CheckWorkerProtocol::maxResultTextBytes);
        } catch (const std::length_error&) {
            failWorker("sent a report that is too long");
        }
        if (message) {
            std::optional<CheckWorkerProtocol::CheckProcessReport> report =
                CheckWorkerProtocol::decodeReport(*message);
            if (!report) {
                failWorker("sent a report that is not one");
            }
            // The descriptors received so far belong to this report; reportDescriptors_ starts
            // empty for the next one.
            descriptors = std::exchange(reportDescriptors_, {});
            return report;
        }
        // Reads without waiting, leaving any blocking to the caller. The ended case never falls
        // through, because failWorker throws on every path.
        switch (CheckWorkerChannel::receiveSome(control_.get(), reports_, reportDescriptors_, false)) {
        case CheckWorkerChannel::Received::some:
            break;
        case CheckWorkerChannel::Received::ended:
            failWorker(std::nullopt);
        case CheckWorkerChannel::Received::nothingYet:
            if (std::chrono::steady_clock::now() >= reportDue_) {
                failWorker("did not report on the file's process in time");
            }
            return std::nullopt;
        }
    }
}

CheckWorkerProtocol::CheckProcessReport
CheckWorkerProcess::nextReport(std::vector<Files::ScopedFD>& descriptors)
{
    // One deadline covers the whole wait, so wakeups that bring no whole report cannot extend it.
    reportDue_ = std::chrono::steady_clock::now() + reportTimeout;
    for (;;) {
        if (std::optional<CheckWorkerProtocol::CheckProcessReport> report = takeReport(descriptors)) {
            return *report;
        }
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(reportDue_ - std::chrono::steady_clock::now());
        // Once the deadline has passed, takeReport throws on the next turn instead of waiting
        // again.
        if (left.count() > 0) {
            CheckWorkerChannel::waitReadable(control_.get(), left);
        }
    }
}

void CheckWorkerProcess::start(const CheckWorkerProtocol::CheckRequest& request)
{
    // Leftovers of the previous file are cleared before anything can throw, so a failed start
    // leaves no stale answer.
    answer_ = {};
    received_.clear();
    answerMessage_.reset();
    checkPid_ = -1;
    // A worker already reaped cannot take a request; its saved status explains why.
    if (status_) {
        throw endedFailure(*status_, "the worker " + endDescription(*status_));
    }
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        throw CheckWorkerFailure("no socket for the file's answer: " + std::string(std::strerror(errno)));
    }
    Files::ScopedFD answer(ends[0]);
    const Files::ScopedFD checkEnd(ends[1]);
    // The check process's end of the answer socket goes with the request as its one descriptor.
    if (!CheckWorkerChannel::sendAll(control_.get(),
                                     CheckWorkerProtocol::framed(CheckWorkerProtocol::encode(request)),
                                     checkEnd.get())) {
        failWorker(std::nullopt);
    }
    // Its own end is held by the worker alone from here on, then by the file's process alone, so the
    // answer socket ends when that process does.
    answer_ = std::move(answer);
    // The worker's report of the start is due within reportTimeout, which reportDue exposes for
    // the caller's wait.
    stage_ = Stage::starting;
    reportDue_ = std::chrono::steady_clock::now() + reportTimeout;
}

// The socket to poll in this stage; -1 when idle means there is nothing to wait for.
int CheckWorkerProcess::descriptor() const
{
    switch (stage_) {
    case Stage::starting:
    case Stage::ending:
        return control_.get();
    case Stage::checking:
        return answer_.get();
    case Stage::idle:
        break;
    }
    return -1;
}

std::optional<std::chrono::steady_clock::time_point> CheckWorkerProcess::reportDue() const
{
    if (stage_ == Stage::starting || stage_ == Stage::ending) {
        return reportDue_;
    }
    return std::nullopt;
}

void CheckWorkerProcess::started(const CheckWorkerProtocol::CheckProcessReport& report,
                                 std::vector<Files::ScopedFD>& descriptors)
{
    using Kind = CheckWorkerProtocol::CheckProcessReport::Kind;
    // An ended report with no descriptor means the file's process ended before it could be
    // started, with its status in report.value.
    if (report.kind == Kind::ended && descriptors.empty()) {
        stage_ = Stage::idle;
        answer_ = {};
        const int status = static_cast<int>(report.value);
        throw endedFailure(status, "the file's process " + endDescription(status));
    }
    // A real start carries exactly one descriptor, the process's pidfd, and a positive pid.
    if (report.kind != Kind::started || descriptors.size() != 1 || report.value <= 0) {
        failWorker("reported a start that is not one");
    }
    process_ = std::move(descriptors.front());
    checkPid_ = static_cast<pid_t>(report.value);
    stage_ = Stage::checking;
}

void CheckWorkerProcess::endProcess(Ending why)
{
    // Harmless when the process has ended already: the pidfd names that process and no other.
    syscall(SYS_pidfd_send_signal, process_.get(), SIGKILL, nullptr, 0);
    // The pidfd is closed once signalled; the worker now owes a report of the process's end within
    // reportTimeout.
    process_ = {};
    ending_ = why;
    stage_ = Stage::ending;
    reportDue_ = std::chrono::steady_clock::now() + reportTimeout;
}

int CheckWorkerProcess::endCheck()
{
    using Kind = CheckWorkerProtocol::CheckProcessReport::Kind;
    std::vector<Files::ScopedFD> descriptors;
    // A check still starting must first be seen to start, so that its process can be killed.
    if (stage_ == Stage::starting) {
        const CheckWorkerProtocol::CheckProcessReport report = nextReport(descriptors);
        if (report.kind == Kind::ended && descriptors.empty()) {
            stage_ = Stage::idle;
            answer_ = {};
            return static_cast<int>(report.value);
        }
        started(report, descriptors);
    }
    // An object that was idle on entry has nothing to end and gives 0.
    if (stage_ == Stage::idle) {
        return 0;
    }
    // Closing the answer socket first drops any answer still unread.
    answer_ = {};
    if (stage_ == Stage::checking) {
        // From checking the process is killed here; from ending it was already signalled and only
        // its report is awaited.
        endProcess(Ending::answered);
    }
    const CheckWorkerProtocol::CheckProcessReport report = nextReport(descriptors);
    stage_ = Stage::idle;
    if (report.kind != Kind::ended || !descriptors.empty()) {
        failWorker("reported an end that is not one");
    }
    return static_cast<int>(report.value);
}

void CheckWorkerProcess::abandon()
{
    // A failure has already reaped the worker, which is all abandon needs.
    try {
        endCheck();
    } catch (const CheckWorkerFailure&) {
        // The worker is gone; the lane starts another for its next file.
    }
}

std::filesystem::path CheckWorkerProcess::defaultExecutable()
{
    // A non-empty environment variable overrides the default, which is the worker program beside
    // the running executable.
    if (const char* given = std::getenv(workerExecutableVariable); given && *given) {
        return given;
    }
    std::error_code error;
    // On error read_symlink gives an empty path, so the result is then the bare program name.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return self.parent_path() / workerExecutableName;
}

namespace {

// Appends what the socket holds to buffer, up to enough bytes; whether its peer has closed it.
bool readAvailable(int socket, std::string& buffer, std::size_t enough)
{
    char chunk[65536];
    // Stops once past enough bytes, since more cannot belong to a valid answer; e.g. with enough =
    // 0 one read decides whether any bytes follow.
    while (buffer.size() <= enough) {
        const ssize_t n =
            Files::retryOnInterrupt([&] { return recv(socket, chunk, sizeof chunk, MSG_DONTWAIT); });
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return false;
        }
        // 0 is the peer's close; any other error also counts as closed.
        if (n <= 0) {
            return true;
        }
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
    return false;
}

} // namespace

std::optional<FileCheckResult> CheckWorkerProcess::receive()
{
    using Kind = CheckWorkerProtocol::CheckProcessReport::Kind;
    std::vector<Files::ScopedFD> descriptors;
    if (stage_ == Stage::starting) {
        const std::optional<CheckWorkerProtocol::CheckProcessReport> report = takeReport(descriptors);
        if (!report) {
            return std::nullopt;
        }
        started(*report, descriptors);
    }
    if (stage_ == Stage::checking) {
        // Past one header and the longest answer there is nothing worth reading.
        constexpr std::size_t enough =
            CheckWorkerProtocol::frameHeaderBytes + CheckWorkerProtocol::maxResultBytes;
        // ended is true once the answer socket gives end of stream or an error.
        const bool ended = readAvailable(answer_.get(), received_, enough);
        try {
            answerMessage_ = CheckWorkerProtocol::takeMessage(received_, CheckWorkerProtocol::maxResultBytes);
            // The answer is whole: whatever its process does next, it does not do it for long.
            if (answerMessage_) {
                // Recorded as answered, so finish checks for trailing bytes before decoding.
                endProcess(Ending::answered);
            } else if (ended) {
                endProcess(Ending::endedByItself);
            } else {
                return std::nullopt;
            }
        } catch (const std::length_error&) {
            // An answer over the limit is not waited out: the process is killed, and finish
            // reports the breach.
            endProcess(Ending::answerTooLong);
        }
    }
    // Still starting or checking: the caller polls descriptor() and calls again.
    if (stage_ != Stage::ending) {
        return std::nullopt;
    }
    const std::optional<CheckWorkerProtocol::CheckProcessReport> report = takeReport(descriptors);
    if (!report) {
        return std::nullopt;
    }
    stage_ = Stage::idle;
    if (report->kind != Kind::ended || !descriptors.empty()) {
        failWorker("reported an end that is not one");
    }
    return finish(static_cast<int>(report->value));
}

FileCheckResult CheckWorkerProcess::finish(int status)
{
    // Moved into locals so the object holds nothing from this file, however finish leaves.
    const Files::ScopedFD answer = std::move(answer_);
    std::string rest = std::move(received_);
    const std::optional<std::string> message = std::exchange(answerMessage_, std::nullopt);
    switch (ending_) {
    case Ending::endedByItself:
        throw endedFailure(status, "the file's process " + endDescription(status));
    case Ending::answerTooLong:
        throw CheckWorkerFailure("the worker's answer is too long", CheckWorkerFailure::Kind::brokeProtocol);
    case Ending::answered:
        break;
    }
    // Once the worker has reported the end, every byte the process wrote is in the socket.
    const bool closed = readAvailable(answer.get(), rest, 0);
    if (!rest.empty() || !closed) {
        throw CheckWorkerFailure("the worker sent bytes after its answer",
                                 CheckWorkerFailure::Kind::brokeProtocol);
    }
    std::optional<FileCheckResult> result =
        message ? CheckWorkerProtocol::decodeResult(*message) : std::nullopt;
    if (!result) {
        throw CheckWorkerFailure("the worker's answer is not a result",
                                 CheckWorkerFailure::Kind::brokeProtocol);
    }
    return *result;
}

} // namespace pallowmere
