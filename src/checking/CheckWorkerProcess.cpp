#include "checking/CheckWorkerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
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
[[noreturn]] void becomeWorker(int socket, pid_t parent, const char* executable, char* const* arguments)
{
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
        _exit(127); // the engine is already gone
    }
    if (setsid() < 0) {
        _exit(127);
    }
    if (dup2(socket, STDIN_FILENO) < 0) {
        _exit(127);
    }
    const int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nothing < 0 || dup2(nothing, STDOUT_FILENO) < 0 || dup2(nothing, STDERR_FILENO) < 0) {
        _exit(127);
    }
    close_range(STDERR_FILENO + 1, ~0U, 0);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(executable, arguments);
    _exit(127);
}

} // namespace

CheckWorkerProcess::CheckWorkerProcess(const Settings& settings)
{
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        throw std::system_error(errno, std::generic_category(), "socketpair");
    }
    socket_ = Files::ScopedFD(ends[0]);
    const Files::ScopedFD workerEnd(ends[1]);

    // Everything the child needs is made before the fork.
    const std::string executable = settings.executable.string();
    std::string memoryLimit = std::to_string(settings.memoryLimit);
    std::string option = "--memory-limit";
    std::vector<char*> arguments{const_cast<char*>(executable.c_str()), option.data(), memoryLimit.data(),
                                 nullptr};
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ < 0) {
        throw std::system_error(errno, std::generic_category(), "fork");
    }
    if (pid_ == 0) {
        becomeWorker(workerEnd.get(), parent, executable.c_str(), arguments.data());
    }
    try {
        static const std::vector<std::filesystem::path> noFiles;
        sendFramed(CheckWorkerProtocol::framed(CheckWorkerProtocol::encodeReadableFiles(
            settings.readableFiles ? *settings.readableFiles : noFiles)));
    } catch (...) {
        reap(); // no destructor runs for a constructor that throws
        throw;
    }
}

CheckWorkerProcess::~CheckWorkerProcess()
{
    reap();
}

int CheckWorkerProcess::reap()
{
    if (!status_) {
        // A worker that is already exiting keeps its own status.
        kill(pid_, SIGKILL);
        int status = 0;
        Files::retryOnInterrupt([&] { return waitpid(pid_, &status, 0); });
        status_ = status;
    }
    return *status_;
}

CheckWorkerFailure CheckWorkerProcess::endedFailure(int status, std::string_view otherwise)
{
    using Kind = CheckWorkerFailure::Kind;
    if (WIFEXITED(status)) {
        if (WEXITSTATUS(status) == CheckWorkerProtocol::outOfMemoryExitStatus) {
            return CheckWorkerFailure("the worker ran out of memory", Kind::outOfMemory);
        }
        switch (static_cast<SandboxStep>(WEXITSTATUS(status))) {
        case SandboxStep::process:
            return CheckWorkerFailure(
                "the worker could not enter its sandbox: it could not detach from the application",
                Kind::refusedSandbox);
        case SandboxStep::fileAccess:
            return CheckWorkerFailure(
                "the worker could not enter its sandbox: its file-access rules could not be set up",
                Kind::refusedSandbox);
        case SandboxStep::systemCalls:
            return CheckWorkerFailure(
                "the worker could not enter its sandbox: its system-call filter could not be set up",
                Kind::refusedSandbox);
        }
        if (WEXITSTATUS(status) == 127) {
            return CheckWorkerFailure("the worker could not be started");
        }
    }
    return CheckWorkerFailure(std::string(otherwise));
}

std::filesystem::path CheckWorkerProcess::defaultExecutable()
{
    if (const char* given = std::getenv(workerExecutableVariable); given && *given) {
        return given;
    }
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return self.parent_path() / workerExecutableName;
}

std::optional<std::uint64_t> CheckWorkerProcess::residentBytes() const
{
    // statm: total program size, then resident pages.
    std::ifstream statm("/proc/" + std::to_string(pid_) + "/statm");
    std::uint64_t size = 0;
    std::uint64_t resident = 0;
    if (!(statm >> size >> resident)) {
        return std::nullopt;
    }
    return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

void CheckWorkerProcess::send(const CheckWorkerProtocol::CheckRequest& request)
{
    sendFramed(CheckWorkerProtocol::framed(CheckWorkerProtocol::encode(request)));
}

void CheckWorkerProcess::sendFramed(const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // No SIGPIPE: a worker that died must cost its file, not the application.
        const ssize_t n = Files::retryOnInterrupt(
            [&] { return ::send(socket_.get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL); });
        if (n <= 0) {
            throw endedFailure(reap(), "the worker ended before taking its request");
        }
        sent += static_cast<std::size_t>(n);
    }
}

std::optional<FileCheckResult> CheckWorkerProcess::receive()
{
    char chunk[65536];
    bool ended = false;
    // Past one header and the longest answer there is nothing worth reading.
    constexpr std::size_t enough =
        CheckWorkerProtocol::frameHeaderBytes + CheckWorkerProtocol::maxResultBytes;
    while (received_.size() <= enough) {
        const ssize_t n =
            Files::retryOnInterrupt([&] { return recv(socket_.get(), chunk, sizeof chunk, MSG_DONTWAIT); });
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        }
        if (n <= 0) {
            ended = true;
            break;
        }
        received_.append(chunk, static_cast<std::size_t>(n));
    }
    std::optional<std::string> message;
    try {
        message = CheckWorkerProtocol::takeMessage(received_, CheckWorkerProtocol::maxResultBytes);
    } catch (const std::length_error&) {
        throw CheckWorkerFailure("the worker's answer is too long", CheckWorkerFailure::Kind::brokeProtocol);
    }
    if (!message) {
        if (ended) {
            const int status = reap();
            throw endedFailure(status,
                               WIFSIGNALED(status)
                                   ? "the worker ended by signal " + std::to_string(WTERMSIG(status))
                                   : "the worker ended with status " + std::to_string(WEXITSTATUS(status)));
        }
        return std::nullopt;
    }
    std::optional<FileCheckResult> result = CheckWorkerProtocol::decodeResult(*message);
    if (!result || !received_.empty()) {
        throw CheckWorkerFailure("the worker's answer is not a result",
                                 CheckWorkerFailure::Kind::brokeProtocol);
    }
    return result;
}

} // namespace pallowmere
