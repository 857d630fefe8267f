// pallowmere-check-worker: checks the files the engine sends over standard input, one at a time, and
// answers each with its result. It runs with a capped address space and, where the kernel allows, in a
// sandbox that leaves it reading files and writing its socket.

#include "base/Files.h"
#include "checking/CheckWorkerProtocol.h"
#include "checking/FileCheck.h"
#include "specs/SpecLoader.h"

#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace pallowmere;

// Sanitized builds run without two limits. The sanitizers reserve terabytes of address space for their
// shadow memory, so an address-space cap would stop the worker before it starts; and their runtimes
// test whether memory is readable by writing it into a pipe of their own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitizedBuild = true;
#else
constexpr bool sanitizedBuild = false;
#endif

std::optional<std::uint64_t> memoryLimitArgument(int argc, char** argv)
{
    if (argc != 3 || std::string_view(argv[1]) != "--memory-limit") {
        return std::nullopt;
    }
    const std::string_view text = argv[2];
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

bool capAddressSpace(std::uint64_t bytes)
{
    if (sanitizedBuild) {
        return true;
    }
    const rlimit limit{bytes, bytes};
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

// Compares a system call's argument; written out because libseccomp's SCMP_A* macros are C.
scmp_arg_cmp argument(unsigned int index, scmp_compare compare, scmp_datum_t value, scmp_datum_t mask = 0)
{
    // A masked comparison takes the mask first.
    return compare == SCMP_CMP_MASKED_EQ ? scmp_arg_cmp{index, compare, mask, value}
                                         : scmp_arg_cmp{index, compare, value, 0};
}

// Every call the filter refuses fails with EPERM (ENOSYS for the two whose arguments a filter cannot
// see, so the C library falls back to the calls it can): no network, no new programs or processes, no
// writes to files, no signals to other processes. Threads stay allowed.
bool enterSandbox()
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter) {
        return false;
    }
    int failures = 0;
    const auto refuse = [&](int call, std::initializer_list<scmp_arg_cmp> when = {}, int error = EPERM) {
        failures += seccomp_rule_add_array(filter, SCMP_ACT_ERRNO(static_cast<std::uint32_t>(error)), call,
                                           static_cast<unsigned int>(when.size()), std::data(when)) != 0;
    };
    for (const int call :
         {SCMP_SYS(socket),         SCMP_SYS(socketpair), SCMP_SYS(connect),  SCMP_SYS(bind),
          SCMP_SYS(listen),         SCMP_SYS(accept),     SCMP_SYS(accept4),  SCMP_SYS(sendto),
          SCMP_SYS(sendmsg),        SCMP_SYS(sendmmsg),   SCMP_SYS(execve),   SCMP_SYS(execveat),
          SCMP_SYS(fork),           SCMP_SYS(vfork),      SCMP_SYS(ptrace),   SCMP_SYS(process_vm_writev),
          SCMP_SYS(io_uring_setup), SCMP_SYS(creat),      SCMP_SYS(truncate), SCMP_SYS(ftruncate),
          SCMP_SYS(unlink),         SCMP_SYS(unlinkat),   SCMP_SYS(rename),   SCMP_SYS(renameat),
          SCMP_SYS(renameat2),      SCMP_SYS(mkdir),      SCMP_SYS(mkdirat),  SCMP_SYS(rmdir),
          SCMP_SYS(link),           SCMP_SYS(linkat),     SCMP_SYS(symlink),  SCMP_SYS(symlinkat),
          SCMP_SYS(mknod),          SCMP_SYS(mknodat),    SCMP_SYS(chmod),    SCMP_SYS(fchmod),
          SCMP_SYS(fchmodat),       SCMP_SYS(chown),      SCMP_SYS(fchown),   SCMP_SYS(lchown),
          SCMP_SYS(fchownat),       SCMP_SYS(utimensat)}) {
        refuse(call);
    }
    refuse(SCMP_SYS(clone3), {}, ENOSYS);
    refuse(SCMP_SYS(openat2), {}, ENOSYS);
    // A new process shares nothing of this one's memory; a thread is made with CLONE_THREAD.
    refuse(SCMP_SYS(clone), {argument(0, SCMP_CMP_MASKED_EQ, 0, CLONE_THREAD)});
    for (const scmp_datum_t flag : {O_WRONLY, O_RDWR, O_CREAT, O_TRUNC, O_APPEND}) {
        refuse(SCMP_SYS(open), {argument(1, SCMP_CMP_MASKED_EQ, flag, flag)});
        refuse(SCMP_SYS(openat), {argument(2, SCMP_CMP_MASKED_EQ, flag, flag)});
    }
    if (!sanitizedBuild) {
        for (const int call :
             {SCMP_SYS(write), SCMP_SYS(writev), SCMP_SYS(pwrite64), SCMP_SYS(pwritev), SCMP_SYS(pwritev2)}) {
            refuse(call, {argument(0, SCMP_CMP_NE, STDIN_FILENO)});
        }
    }
    refuse(SCMP_SYS(kill), {argument(0, SCMP_CMP_NE, static_cast<scmp_datum_t>(getpid()))});
    const bool loaded = failures == 0 && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return loaded;
}

// Set once an allocation failed under the address-space cap: the file's result would be what the lack
// of memory made of it, so the worker ends with CheckWorkerProtocol::outOfMemoryExitStatus instead.
volatile std::sig_atomic_t memoryRanOut = 0;

void noteFailedAllocation()
{
    memoryRanOut = 1;
    throw std::bad_alloc();
}

// The PDF libraries' C allocators abort when memory runs out, right after the failed call.
void endOnAbortForMemory(int /*signal*/)
{
    if (memoryRanOut || errno == ENOMEM) {
        _exit(CheckWorkerProtocol::outOfMemoryExitStatus);
    }
}

void reportRunningOutOfMemory()
{
    std::set_new_handler(noteFailedAllocation);
    struct sigaction action = {};
    action.sa_handler = endOnAbortForMemory;
    sigaction(SIGABRT, &action, nullptr);
}

bool readMore(std::string& buffer)
{
    char chunk[65536];
    const ssize_t n = Files::retryOnInterrupt([&] { return read(STDIN_FILENO, chunk, sizeof chunk); });
    if (n <= 0) {
        return false;
    }
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
}

bool writeAll(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n =
            Files::retryOnInterrupt([&] { return write(STDIN_FILENO, bytes.data(), bytes.size()); });
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Answers requests until the engine closes the socket. A broken request or spec ends the worker, which
// the engine reports for the file.
int serve()
{
    std::string buffer;
    std::string specDocument;
    std::optional<Spec> spec;
    for (;;) {
        std::optional<std::string> message = CheckWorkerProtocol::takeMessage(buffer);
        if (!message) {
            if (!readMore(buffer)) {
                return buffer.empty() ? 0 : 1;
            }
            continue;
        }
        const std::optional<CheckWorkerProtocol::CheckRequest> request =
            CheckWorkerProtocol::decodeRequest(*message);
        if (!request) {
            return 1;
        }
        // A batch sends the same spec with every file; it is read once.
        if (!spec || specDocument != request->specDocument) {
            spec = SpecLoader::parse(request->specDocument);
            specDocument = request->specDocument;
        }
        // The engine ends this process when the file's check must stop, so nothing here stops it.
        const FileCheckResult result =
            checkFileSplittingPages(request->path, *spec, StopCheck(), request->pageReaders);
        // The file's document is gone: its memory goes back to the system before the engine, seeing the
        // answer, looks at this worker's size.
        malloc_trim(0);
        if (memoryRanOut) {
            return CheckWorkerProtocol::outOfMemoryExitStatus;
        }
        if (!writeAll(CheckWorkerProtocol::framed(CheckWorkerProtocol::encode(result)))) {
            return 1;
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::optional<std::uint64_t> memoryLimit = memoryLimitArgument(argc, argv);
    if (!memoryLimit || !capAddressSpace(*memoryLimit)) {
        return 2;
    }
    reportRunningOutOfMemory(); // before the sandbox, which need not allow it
    enterSandbox();             // best effort: a kernel without seccomp still gets the other limits
    try {
        return serve();
    } catch (const std::bad_alloc&) {
        return CheckWorkerProtocol::outOfMemoryExitStatus;
    } catch (...) {
        return 1;
    }
}
