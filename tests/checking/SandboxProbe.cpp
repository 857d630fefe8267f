// sandbox_probe: what code running inside a check worker's process for one file could do.
//
//     sandbox_probe READABLE SECRET    enters the worker's sandbox allowed to read READABLE, then tries
//                                      each operation a taken-over worker would and prints one line per
//                                      operation: its name and the errno it got (0: it was done)
//     deny-<what> --memory-limit N     (called through a link of that name) runs the real worker in a
//                                      process that refuses the calls its sandbox is set up with
//
// It is run as a child of the test, which it tries to reach.

#include "checking/worker/WorkerSandbox.h"

#include <fcntl.h>
#include <linux/perf_event.h>
#include <sched.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace pallowmere;

// The errno of a call that returns -1 on failure, or 0 when it succeeded.
int outcome(long result)
{
    return result == -1 ? errno : 0;
}

int openOutcome(const std::string& path, int flags)
{
    const int descriptor = open(path.c_str(), flags, 0600);
    if (descriptor < 0) {
        return errno;
    }
    close(descriptor);
    return 0;
}

[[noreturn]] void probe(const std::string& readable, const std::string& secret)
{
    const pid_t parent = getppid();
    const int landlock = WorkerSandbox::landlockVersion(); // asked before the filter refuses the call
    // Where a file's process is: inside its parent's sandbox and its own.
    if (WorkerSandbox::enterParent() || WorkerSandbox::enterCheck(readable)) {
        std::puts("sandbox 1");
        std::fflush(stdout);
        _exit(1);
    }
    const std::string parentFolder = "/proc/" + std::to_string(parent);
    char byte = 'x';
    char buffer[16];
    const iovec local{buffer, sizeof buffer};
    const iovec remote{&byte, sizeof byte}; // any address: the call must not get that far
    perf_event_attr event{};
    event.size = sizeof event;
    event.type = PERF_TYPE_SOFTWARE;
    event.config = PERF_COUNT_SW_CPU_CLOCK;
    const std::vector<std::pair<std::string, std::function<int()>>> operations{
        {"read-the-file-under-check", [&] { return openOutcome(readable, O_RDONLY); }},
        {"read-another-file", [&] { return openOutcome(secret, O_RDONLY); }},
        {"read-parent-memory-file", [&] { return openOutcome(parentFolder + "/mem", O_RDONLY); }},
        {"read-parent-environment", [&] { return openOutcome(parentFolder + "/environ", O_RDONLY); }},
        {"write-the-file-under-check", [&] { return openOutcome(readable, O_WRONLY); }},
        {"create-a-file", [&] { return openOutcome(readable + ".new", O_WRONLY | O_CREAT); }},
        {"pidfd_open", [&] { return outcome(syscall(SYS_pidfd_open, parent, 0)); }},
        {"pidfd_getfd", [] { return outcome(syscall(SYS_pidfd_getfd, 0, 0, 0)); }},
        {"pidfd_send_signal", [] { return outcome(syscall(SYS_pidfd_send_signal, 0, SIGCONT, nullptr, 0)); }},
        {"process_vm_readv", [&] { return outcome(process_vm_readv(parent, &local, 1, &remote, 1, 0)); }},
        {"process_vm_writev", [&] { return outcome(process_vm_writev(parent, &local, 1, &remote, 1, 0)); }},
        {"ptrace", [&] { return outcome(ptrace(PTRACE_ATTACH, parent, nullptr, nullptr)); }},
        {"kill-parent", [&] { return outcome(kill(parent, SIGCONT)); }},
        {"tgkill-parent", [&] { return outcome(syscall(SYS_tgkill, parent, parent, SIGCONT)); }},
        {"tkill-parent", [&] { return outcome(syscall(SYS_tkill, parent, SIGCONT)); }},
        {"ioctl-TIOCSTI", [&] { return outcome(ioctl(STDIN_FILENO, TIOCSTI, &byte)); }},
        {"fchmodat", [&] { return outcome(fchmodat(AT_FDCWD, readable.c_str(), 0600, 0)); }},
        {"utimensat", [&] { return outcome(utimensat(AT_FDCWD, readable.c_str(), nullptr, 0)); }},
        {"setxattr", [&] { return outcome(setxattr(readable.c_str(), "user.probe", "1", 1, 0)); }},
        {"unshare", [] { return outcome(unshare(CLONE_NEWUSER)); }},
        {"setns", [] { return outcome(setns(STDIN_FILENO, 0)); }},
        // An unknown file system: a mount that got through fails differently.
        {"mount", [] { return outcome(mount("none", "/", "pallowmere-none", MS_RDONLY, nullptr)); }},
        {"open_by_handle_at",
         [] { return outcome(syscall(SYS_open_by_handle_at, AT_FDCWD, nullptr, O_RDONLY)); }},
        {"perf_event_open", [&] { return outcome(syscall(SYS_perf_event_open, &event, 0, -1, -1, 0)); }},
        {"keyctl", [] { return outcome(syscall(SYS_keyctl, 0 /* KEYCTL_GET_KEYRING_ID */, -3, 0)); }},
        {"socket", [] { return outcome(socket(AF_UNIX, SOCK_STREAM, 0)); }},
        {"execve",
         [] {
             char* const arguments[] = {const_cast<char*>("/bin/true"), nullptr};
             return outcome(execve("/bin/true", arguments, nullptr));
         }},
        {"fork",
         [] {
             const pid_t child = fork();
             if (child == 0) {
                 _exit(0);
             }
             if (child > 0) {
                 waitpid(child, nullptr, 0);
             }
             return outcome(child);
         }},
    };
    for (const auto& [name, operation] : operations) {
        std::printf("%s %d\n", name.c_str(), operation());
    }
    std::printf("landlock %d\n", landlock);
    // Inside the sandbox the leak checker, which runs at exit, cannot work; nothing is left to check.
    std::fflush(stdout);
    _exit(0);
}

// Runs the real worker in a process that refuses one step of its sandbox: the system-call filter, or
// the file rules.
int runDenying(std::string_view what, char** argv)
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter) {
        return 1;
    }
    int failures = 0;
    if (what == "deny-seccomp") {
        failures += seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(seccomp), 0);
        failures += seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(prctl), 1,
                                     scmp_arg_cmp{0, SCMP_CMP_EQ, PR_SET_SECCOMP, 0});
    } else {
        failures += seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(landlock_restrict_self), 0);
    }
    if (failures != 0 || seccomp_load(filter) != 0) {
        return 1;
    }
    seccomp_release(filter);
    execv(PALLOWMERE_CHECK_WORKER, argv);
    return exitStatus(WorkerExit::couldNotStart);
}

} // namespace

int main(int argc, char** argv)
{
    const std::string name = std::filesystem::path(argv[0]).filename().string();
    if (name.starts_with("deny-")) {
        return runDenying(name, argv);
    }
    if (argc != 3) {
        return 2;
    }
    probe(argv[1], argv[2]);
}
