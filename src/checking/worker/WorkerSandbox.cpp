#include "checking/worker/WorkerSandbox.h"

#include "base/Files.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/landlock.h>
#include <linux/sched.h>
#include <linux/seccomp.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pallowmere::WorkerSandbox {

namespace {

// Landlock rights and fields newer than the system's headers; the kernel is asked which it knows.
constexpr std::uint64_t accessFsTruncate = 1ULL << 14;       // ABI 3
constexpr std::uint64_t accessFsIoctlDev = 1ULL << 15;       // ABI 5
constexpr std::uint64_t accessNetBindTCP = 1ULL << 0;        // ABI 4
constexpr std::uint64_t accessNetConnectTCP = 1ULL << 1;     // ABI 4
constexpr std::uint64_t scopeAbstractUnixSocket = 1ULL << 0; // ABI 6
constexpr std::uint64_t scopeSignal = 1ULL << 1;             // ABI 6

struct RulesetAttributes
{
    std::uint64_t handledAccessFs = 0;
    std::uint64_t handledAccessNet = 0;
    std::uint64_t scoped = 0;
};

constexpr std::uint64_t readAccess = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;

// Where the libraries read after the sandbox is entered: shared data, fonts, locale and time-zone data
// under /usr; the font configuration and its caches; what the C library and the allocators read about
// this process and the machine.
constexpr const char* systemReadablePaths[] = {
    "/usr",
    "/etc/fonts",
    "/etc/ld.so.cache",
    "/etc/localtime",
    "/var/cache/fontconfig",
    "/proc/self",
    "/proc/sys/vm/overcommit_memory",
    "/sys/kernel/mm/transparent_hugepage",
    "/sys/devices/system/cpu",
};

// The user's own fonts and font cache, below the home folder.
constexpr const char* homeReadablePaths[] = {".fonts", ".local/share/fonts", ".cache/fontconfig"};

int landlockCall(long call, std::uintptr_t first, std::uintptr_t second, std::uint32_t flags)
{
    return static_cast<int>(syscall(call, first, second, flags));
}

// Lets the ruleset read below the folder, or the file, that target is open on. Only regular files get
// a rule of their own when onlyFile: a folder among the files would open everything below it.
bool allowReadingBelow(int ruleset, int target, std::uint64_t handled, bool onlyFile)
{
    struct stat status = {};
    if (fstat(target, &status) != 0) {
        return false;
    }
    const bool file = S_ISREG(status.st_mode);
    if (onlyFile && !file) {
        return true;
    }
    landlock_path_beneath_attr rule{};
    rule.allowed_access = (file ? LANDLOCK_ACCESS_FS_READ_FILE : readAccess) & handled;
    rule.parent_fd = target;
    return syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
}

bool missing(int error)
{
    return error == ENOENT || error == ENOTDIR || error == EACCES;
}

// The same for a path, opened now; a path that is missing is skipped.
bool allowReading(int ruleset, const char* path, std::uint64_t handled, bool onlyFile)
{
    const Files::ScopedFD target(open(path, O_PATH | O_CLOEXEC));
    if (!target.isValid()) {
        return missing(errno);
    }
    return allowReadingBelow(ruleset, target.get(), handled, onlyFile);
}

std::vector<std::string> homeReadable()
{
    std::vector<std::string> paths;
    if (const char* home = std::getenv("HOME"); home && *home == '/') {
        for (const char* below : homeReadablePaths) {
            paths.push_back(std::string(home) + '/' + below);
        }
    }
    return paths;
}

// What a parent prepares once for the processes it starts, as building a filter and opening the
// libraries' folders are much of a process's start. A file's process only puts its own ID into the
// filter, where the parent put a stand-in no process has, and adds its own file and /proc/self.
struct PreparedCheck
{
    std::vector<sock_filter> program;
    std::vector<int> readable; // O_PATH descriptors of the libraries' paths; the parent holds them
};

// Above any process ID the kernel gives (at most 2^22), and no other value in the filter.
constexpr scmp_datum_t selfStandIn = 0x5eed5eed;

std::optional<PreparedCheck>& preparedCheck()
{
    static std::optional<PreparedCheck> prepared;
    return prepared;
}

// For a file's process: reads limited to the file and what the libraries read; no writes, no new
// files, no changes to any file; with ABI 4 no TCP, with ABI 6 no signals or abstract sockets out of
// the sandbox. For the parent (no file): the same without the limit on reads, which the file's process
// adds, as Landlock layers only narrow. A kernel without Landlock leaves this to the system-call
// filter, which still refuses every change.
// What the ruleset handles on a kernel of that ABI, and the size of the attributes it knows.
std::pair<RulesetAttributes, std::size_t> handledAccess(int abi)
{
    RulesetAttributes attributes;
    attributes.handledAccessFs = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;
    std::size_t size = sizeof attributes.handledAccessFs;
    if (abi >= 2) {
        attributes.handledAccessFs |= LANDLOCK_ACCESS_FS_REFER;
    }
    if (abi >= 3) {
        attributes.handledAccessFs |= accessFsTruncate;
    }
    if (abi >= 4) {
        attributes.handledAccessNet = accessNetBindTCP | accessNetConnectTCP;
        size = offsetof(RulesetAttributes, scoped);
    }
    if (abi >= 5) {
        attributes.handledAccessFs |= accessFsIoctlDev;
    }
    if (abi >= 6) {
        attributes.scoped = scopeAbstractUnixSocket | scopeSignal;
        size = sizeof attributes;
    }
    return {attributes, size};
}

// Lets the ruleset read what the libraries read: through the parent's open folders where it prepared
// them, plus this process's own /proc/self, which the parent's is not.
bool allowLibraryReading(int ruleset, std::uint64_t handled)
{
    if (const auto& prepared = preparedCheck()) {
        const bool folders =
            std::all_of(prepared->readable.begin(), prepared->readable.end(),
                        [&](int readable) { return allowReadingBelow(ruleset, readable, handled, false); });
        return folders && allowReading(ruleset, "/proc/self", handled, false);
    }
    std::vector<std::string> paths(std::begin(systemReadablePaths), std::end(systemReadablePaths));
    for (std::string& path : homeReadable()) {
        paths.push_back(std::move(path));
    }
    return std::all_of(paths.begin(), paths.end(), [&](const std::string& path) {
        return allowReading(ruleset, path.c_str(), handled, false);
    });
}

bool restrictFileAccess(const std::filesystem::path* file)
{
    const int abi = landlockVersion();
    if (abi <= 0) {
        return true;
    }
    auto [attributes, size] = handledAccess(abi);
    if (!file) {
        attributes.handledAccessFs &= ~readAccess;
    }
    const Files::ScopedFD ruleset(
        landlockCall(SYS_landlock_create_ruleset, reinterpret_cast<std::uintptr_t>(&attributes), size, 0));
    if (!ruleset.isValid()) {
        return false;
    }
    // The file's rule binds the file as it is now: one replaced by rename before this is read as new.
    if (file && (!allowLibraryReading(ruleset.get(), attributes.handledAccessFs) ||
                 !allowReading(ruleset.get(), file->c_str(), attributes.handledAccessFs, true))) {
        return false;
    }
    return syscall(SYS_landlock_restrict_self, ruleset.get(), 0) == 0;
}

// Compares a system call's argument; written out because libseccomp's SCMP_A* macros are C.
scmp_arg_cmp argument(unsigned int index, scmp_compare compare, scmp_datum_t value, scmp_datum_t mask = 0)
{
    // A masked comparison takes the mask first.
    return compare == SCMP_CMP_MASKED_EQ ? scmp_arg_cmp{index, compare, mask, value}
                                         : scmp_arg_cmp{index, compare, value, 0};
}

// Only the calls a check makes, measured on real documents; every other call fails with EPERM. Opening
// for writing, creating, changing files, processes other than threads, programs, sockets, signals to
// other processes, ptrace and its kin, namespaces, mounts, keys and ioctl are all refused. The parent's
// filter allows these and what it does besides; a file's process gets both, which intersect.
// The filter, built for a process whose ID is `self`; null when it cannot be.
scmp_filter_ctx buildFilter(bool parent, scmp_datum_t self)
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (!filter) {
        return nullptr;
    }
    int failures = 0;
    const auto allow = [&](int call, std::initializer_list<scmp_arg_cmp> when = {}) {
        failures += seccomp_rule_add_array(filter, SCMP_ACT_ALLOW, call,
                                           static_cast<unsigned int>(when.size()), std::data(when)) != 0;
    };
    const auto allowEach = [&](std::initializer_list<int> calls) {
        for (const int call : calls) {
            allow(call);
        }
    };
    // Memory: the allocators and the loader.
    allowEach({SCMP_SYS(brk), SCMP_SYS(mmap), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(mprotect),
               SCMP_SYS(madvise)});
    // Reading files and folders; the file rules decide which.
    // O_TMPFILE without the O_DIRECTORY it carries, which opening a folder to read it sets.
    constexpr scmp_datum_t temporaryFile = 020000000;
    constexpr scmp_datum_t writing = O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND | temporaryFile;
    allow(SCMP_SYS(openat), {argument(2, SCMP_CMP_MASKED_EQ, 0, writing)});
    allow(SCMP_SYS(open), {argument(1, SCMP_CMP_MASKED_EQ, 0, writing)});
    allowEach({SCMP_SYS(read), SCMP_SYS(pread64), SCMP_SYS(readv), SCMP_SYS(lseek), SCMP_SYS(close),
               SCMP_SYS(fstat), SCMP_SYS(stat), SCMP_SYS(lstat), SCMP_SYS(newfstatat), SCMP_SYS(statx),
               SCMP_SYS(statfs), SCMP_SYS(fstatfs), SCMP_SYS(access), SCMP_SYS(faccessat),
               SCMP_SYS(faccessat2), SCMP_SYS(getdents64), SCMP_SYS(readlink), SCMP_SYS(readlinkat),
               SCMP_SYS(getcwd)});
    for (const scmp_datum_t command : {F_GETFD, F_SETFD, F_GETFL, F_DUPFD_CLOEXEC}) {
        allow(SCMP_SYS(fcntl), {argument(1, SCMP_CMP_EQ, command)});
    }
    // Writing: the answer to the engine on the socket, diagnostics to standard output and error (which
    // go nowhere). Sanitized builds write into pipes of their own too.
    for (const int call : {SCMP_SYS(write), SCMP_SYS(writev)}) {
        if (sanitizedBuild) {
            allow(call);
        } else {
            allow(call, {argument(0, SCMP_CMP_LE, STDERR_FILENO)});
        }
    }
    // Threads, for reading a document's pages at once: a new process shares this one's memory only with
    // CLONE_THREAD; clone3 hides its flags from the filter, so the C library is told it is missing and
    // falls back to clone.
    constexpr scmp_datum_t newNamespaces = CLONE_NEWNS | CLONE_NEWCGROUP | CLONE_NEWUTS | CLONE_NEWIPC |
                                           CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET;
    allow(SCMP_SYS(clone), {argument(0, SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD | newNamespaces)});
    failures += seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) != 0;
    allowEach({SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(futex), SCMP_SYS(exit),
               SCMP_SYS(exit_group), SCMP_SYS(gettid), SCMP_SYS(getpid), SCMP_SYS(sched_yield),
               SCMP_SYS(sched_getaffinity), SCMP_SYS(getcpu), SCMP_SYS(set_tid_address)});
    for (const scmp_datum_t option : {PR_SET_NAME, PR_GET_NAME}) {
        allow(SCMP_SYS(prctl), {argument(0, SCMP_CMP_EQ, option)});
    }
    // Signals, to this process only (abort, and the C library's own between its threads).
    allowEach({SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn),
               SCMP_SYS(sigaltstack), SCMP_SYS(restart_syscall)});
    if (parent) {
        // Its processes signal themselves (abort), each with an ID of its own, which their own filter
        // holds them to; the parent sends no signal.
        allowEach({SCMP_SYS(kill), SCMP_SYS(tgkill)});
    } else {
        allow(SCMP_SYS(kill), {argument(0, SCMP_CMP_EQ, self)});
        allow(SCMP_SYS(tgkill), {argument(0, SCMP_CMP_EQ, self)});
    }
    // Time, randomness (hash seeds), limits read but not set, who runs this.
    allowEach({SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(gettimeofday), SCMP_SYS(nanosleep),
               SCMP_SYS(clock_nanosleep), SCMP_SYS(getrandom), SCMP_SYS(getrlimit), SCMP_SYS(getrusage),
               SCMP_SYS(uname), SCMP_SYS(sysinfo), SCMP_SYS(getuid), SCMP_SYS(geteuid), SCMP_SYS(getgid),
               SCMP_SYS(getegid)});
    allow(SCMP_SYS(prlimit64), {argument(0, SCMP_CMP_EQ, 0), argument(2, SCMP_CMP_EQ, 0)});
    if (sanitizedBuild) {
        allow(SCMP_SYS(pipe2)); // the sanitizers test memory by writing it into a pipe
    }
    if (parent) {
        // Requests and reports on its socket, standard input, with descriptors attached.
        allow(SCMP_SYS(recvmsg), {argument(0, SCMP_CMP_EQ, STDIN_FILENO)});
        allow(SCMP_SYS(sendmsg), {argument(0, SCMP_CMP_EQ, STDIN_FILENO)});
        // A process per file (fork, with no new namespaces), its pidfd for the engine, its end.
        allow(SCMP_SYS(clone), {argument(0, SCMP_CMP_MASKED_EQ, 0, newNamespaces)});
        allowEach({SCMP_SYS(wait4), SCMP_SYS(pidfd_open), SCMP_SYS(getppid)});
        // What that process does before its own sandbox: its socket becomes its standard input, then it
        // adds its file rules and filter, which only narrow what it may do.
        allowEach({SCMP_SYS(dup2), SCMP_SYS(dup3), SCMP_SYS(close_range), SCMP_SYS(landlock_create_ruleset),
                   SCMP_SYS(landlock_add_rule), SCMP_SYS(landlock_restrict_self), SCMP_SYS(seccomp)});
        for (const scmp_datum_t option :
             {PR_SET_PDEATHSIG, PR_SET_NO_NEW_PRIVS, PR_GET_NO_NEW_PRIVS, PR_SET_SECCOMP, PR_GET_SECCOMP}) {
            allow(SCMP_SYS(prctl), {argument(0, SCMP_CMP_EQ, option)});
        }
    }
    // Every thread, the ones the runtimes started before main included.
    failures += seccomp_attr_set(filter, SCMP_FLTATR_CTL_TSYNC, 1) != 0;
    if (failures != 0) {
        seccomp_release(filter);
        return nullptr;
    }
    return filter;
}

bool filterSystemCalls(bool parent)
{
    scmp_filter_ctx filter = buildFilter(parent, static_cast<scmp_datum_t>(getpid()));
    const bool loaded = filter && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return loaded;
}

// The file process's filter as BPF, with the stand-in for its ID; none when it cannot be made so.
std::optional<std::vector<sock_filter>> checkFilterProgram()
{
    scmp_filter_ctx filter = buildFilter(false, selfStandIn);
    int ends[2] = {-1, -1};
    if (!filter || pipe2(ends, O_CLOEXEC) != 0) {
        seccomp_release(filter);
        return std::nullopt;
    }
    const Files::ScopedFD in(ends[0]);
    Files::ScopedFD out(ends[1]);
    const bool exported = seccomp_export_bpf(filter, out.get()) == 0;
    seccomp_release(filter);
    out.close();
    std::string bytes;
    char chunk[4096];
    for (ssize_t n = 0; exported && (n = read(in.get(), chunk, sizeof chunk)) > 0;) {
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    if (!exported || bytes.empty() || bytes.size() % sizeof(sock_filter) != 0) {
        return std::nullopt;
    }
    std::vector<sock_filter> program(bytes.size() / sizeof(sock_filter));
    std::memcpy(program.data(), bytes.data(), bytes.size());
    // The stand-in appears only where the ID is compared (libseccomp may share one comparison between
    // kill and tgkill); a program that holds it elsewhere is not patched.
    const auto isStandIn = [](const sock_filter& instruction) { return instruction.k == selfStandIn; };
    const auto comparesID = [](const sock_filter& instruction) {
        return instruction.k != selfStandIn || instruction.code == (BPF_JMP | BPF_JEQ | BPF_K);
    };
    if (std::none_of(program.begin(), program.end(), isStandIn) ||
        !std::all_of(program.begin(), program.end(), comparesID)) {
        return std::nullopt;
    }
    return program;
}

bool loadPreparedFilter(std::vector<sock_filter> program)
{
    const auto self = static_cast<std::uint32_t>(getpid());
    for (sock_filter& instruction : program) {
        if (instruction.k == selfStandIn) {
            instruction.k = self;
        }
    }
    const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
    return syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &filter) == 0;
}

void prepareReadable(PreparedCheck& prepared, const char* path)
{
    const int target = open(path, O_PATH | O_CLOEXEC);
    if (target >= 0) {
        prepared.readable.push_back(target);
    }
}

} // namespace

int landlockVersion()
{
    const int version = landlockCall(SYS_landlock_create_ruleset, 0, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return version > 0 ? version : 0;
}

std::optional<WorkerExit> enterParent()
{
    // Made while it may still use a pipe.
    std::optional<std::vector<sock_filter>> program = checkFilterProgram();
    // A session of its own takes the worker off the application's terminal; without dumping, no
    // process of the same user can read its memory or trace it. Its processes inherit all of this.
    if ((getsid(0) != getpid() && setsid() < 0) || prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0 ||
        prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || close_range(STDERR_FILENO + 1, ~0U, 0) != 0) {
        return WorkerExit::sandboxProcess;
    }
    if (!restrictFileAccess(nullptr)) {
        return WorkerExit::sandboxFiles;
    }
    if (!filterSystemCalls(true)) {
        return WorkerExit::sandboxCalls;
    }
    // Read-only handles on folders anyone may read, which the sandbox lets it open anyway.
    if (program) {
        PreparedCheck prepared{std::move(*program), {}};
        for (const char* path : systemReadablePaths) {
            if (std::string_view(path) != "/proc/self") {
                prepareReadable(prepared, path);
            }
        }
        for (const std::string& path : homeReadable()) {
            prepareReadable(prepared, path.c_str());
        }
        preparedCheck() = std::move(prepared);
    }
    return std::nullopt;
}

std::optional<WorkerExit> enterCheck(const std::filesystem::path& file)
{
    if (!restrictFileAccess(&file)) {
        return WorkerExit::sandboxFiles;
    }
    // What it holds of its parent's goes before the filter, which keeps close_range from it.
    if (close_range(STDERR_FILENO + 1, ~0U, 0) != 0) {
        return WorkerExit::sandboxProcess;
    }
    std::optional<PreparedCheck>& prepared = preparedCheck();
    const bool filtered =
        prepared ? loadPreparedFilter(std::move(prepared->program)) : filterSystemCalls(false);
    if (!filtered) {
        return WorkerExit::sandboxCalls;
    }
    return std::nullopt;
}

} // namespace pallowmere::WorkerSandbox
