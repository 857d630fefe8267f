// worker_peak: stands in for the check worker in batch_bench so that the bench can read the worker's
// own peak resident memory. A child's ru_maxrss counts the pages it had before exec (a forked child
// starts with a copy of its parent's), so the figure the bench gets for its own children is at least
// the bench's size. This program is small, and the worker it forks starts from little more than
// nothing, as under `/usr/bin/time`. The worker reaps the process it forks for each file, so the peak of
// the worker, as wait4 gives it, is the largest of its own and that of each file's process: the
// per-file figure, as the worker itself reads no PDF. The worker gets its arguments and socket, and this
// program ends with its status. It appends "started PID" to the file named by PALLOWMERE_BENCH_PEAKS, and
// "ended PID KB" with the worker's peak in kilobytes when the worker ends first. The engine kills this
// program at the end of a batch; its worker is then killed too and, the bench being its subreaper, reaped
// there.
//
//     PALLOWMERE_BENCH_WORKER=path/to/pallowmere-check-worker PALLOWMERE_BENCH_PEAKS=file worker_peak ARGS

#include "checking/CheckWorkerExit.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// What the engine reads as a worker that could not be started.
constexpr int couldNotStart = pallowmere::exitStatus(pallowmere::WorkerExit::couldNotStart);

// One short write with O_APPEND, so that lines of workers starting or ending together do not mix.
bool appendLine(const char* file, const char* line, int length)
{
    const int out = open(file, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (out < 0) {
        return false;
    }
    const bool written = write(out, line, static_cast<std::size_t>(length)) == length;
    close(out);
    return written;
}

} // namespace

int main(int /*argc*/, char** argv)
{
    const char* worker = std::getenv("PALLOWMERE_BENCH_WORKER");
    const char* peaks = std::getenv("PALLOWMERE_BENCH_PEAKS");
    if (worker == nullptr || peaks == nullptr) {
        return couldNotStart;
    }
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        return couldNotStart;
    }
    if (child == 0) {
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
            _exit(couldNotStart);
        }
        argv[0] = const_cast<char*>(worker);
        execv(worker, argv);
        _exit(couldNotStart);
    }
    char line[64];
    int length = std::snprintf(line, sizeof line, "started %ld\n", static_cast<long>(child));
    if (!appendLine(peaks, line, length)) {
        return couldNotStart;
    }
    int status = 0;
    rusage usage{};
    while (wait4(child, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            return couldNotStart;
        }
    }
    length = std::snprintf(line, sizeof line, "ended %ld %ld\n", static_cast<long>(child), usage.ru_maxrss);
    if (!appendLine(peaks, line, length)) {
        return couldNotStart;
    }
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : couldNotStart;
}
