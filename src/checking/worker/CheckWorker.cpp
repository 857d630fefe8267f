#include "checking/worker/CheckWorker.h"

#include "base/Files.h"
#include "checking/CheckWorkerChannel.h"
#include "checking/CheckWorkerExit.h"
#include "checking/CheckWorkerProtocol.h"
#include "checking/FileCheck.h"
#include "checking/worker/CheckPages.h"
#include "checking/worker/WorkerSandbox.h"
#include "specs/SpecLoader.h"

#include <fcntl.h>
#include <poppler.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallowmere {

namespace {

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

// Set for the parent, so every file's process inherits it.
bool capAddressSpace(std::uint64_t bytes)
{
    // Sanitized builds run without an address-space limit: a cap would stop the worker before it starts.
    if (WorkerSandbox::sanitizedBuild) {
        return true;
    }
    const rlimit limit{bytes, bytes};
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

// Set once an allocation failed under the address-space cap: the file's result would be what the lack
// of memory made of it, so its process ends with WorkerExit::outOfMemory instead.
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
        _exit(exitStatus(WorkerExit::outOfMemory));
    }
}

void reportRunningOutOfMemory()
{
    std::set_new_handler(noteFailedAllocation);
    struct sigaction action = {};
    action.sa_handler = endOnAbortForMemory;
    sigaction(SIGABRT, &action, nullptr);
}

// Exactly `size` bytes of standard input, and not one more: what follows may carry a descriptor, which
// must stay in the socket until the sandbox has closed every descriptor this process holds.
bool readExactly(char* into, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = Files::retryOnInterrupt([&] { return read(STDIN_FILENO, into, size); });
        if (n <= 0) {
            return false;
        }
        into += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::string> readSpecDocument()
{
    std::uint64_t size = 0;
    if (!readExactly(reinterpret_cast<char*>(&size), sizeof size) ||
        size > CheckWorkerProtocol::maxMessageBytes) {
        return std::nullopt;
    }
    std::string document(static_cast<std::size_t>(size), '\0');
    if (!readExactly(document.data(), document.size())) {
        return std::nullopt;
    }
    return document;
}

// The pages of the worker's that a check touches, which each file's process maps at its start.
std::vector<CheckPages::Range>& touchedPages()
{
    static std::vector<CheckPages::Range> pages;
    return pages;
}

// One small document, a page of text in a standard font, laid out with its cross-reference table.
std::string warmUpDocument()
{
    const std::string page = std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] ") +
                             "/Resources << /Font << /F0 5 0 R >> >> /Contents 4 0 R >>";
    const std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        page,
        "<< /Length 36 >>\nstream\nBT /F0 12 Tf 72 720 Td (Ready) Tj ET\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::string document = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    for (std::size_t index = 0; index < objects.size(); ++index) {
        offsets.push_back(document.size());
        document += std::to_string(index + 1) + " 0 obj\n" + objects[index] + "\nendobj\n";
    }
    const std::size_t table = document.size();
    document += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        std::string number = std::to_string(offset);
        document += std::string(10 - number.size(), '0') + number + " 00000 n \n";
    }
    document += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
                std::to_string(table) + "\n%%EOF\n";
    return document;
}

// Loads and sets up what every check needs (the PDF libraries' globals, the font configuration) once,
// by checking a document of its own held in memory, so that each file's process starts with it done;
// then checks it once more in a process of its own to learn which pages a check touches. Poppler sets
// its globals up for as long as a document is open and tears them down after the last, so one stays
// open for good.
void warmUp(const Spec& spec, CheckOneFile check)
{
    const std::string document = warmUpDocument();
    GBytes* bytes = g_bytes_new(document.data(), document.size());
    [[maybe_unused]] static PopplerDocument* const keptOpen =
        poppler_document_new_from_bytes(bytes, nullptr, nullptr);
    g_bytes_unref(bytes);
    const Files::ScopedFD memory(memfd_create("warm-up.pdf", MFD_CLOEXEC));
    if (!memory.isValid() ||
        write(memory.get(), document.data(), document.size()) != static_cast<ssize_t>(document.size())) {
        return;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(memory.get());
    checkFile(path, spec, StopCheck());
    touchedPages() = CheckPages::learn([&] { check(path, spec, 1); });
}

// A process started from more than one thread would hold whatever the others held locked. Asked before
// each file, so it reads the kernel's count without allocating; the stat line's name field may hold
// spaces and parentheses, so the count is found from its last ')'.
bool singleThreaded()
{
    static const int stat = open("/proc/self/stat", O_RDONLY | O_CLOEXEC);
    std::array<char, 1024> text{};
    const ssize_t n = stat < 0 ? -1 : pread(stat, text.data(), text.size() - 1, 0);
    if (n <= 0) {
        return false;
    }
    const std::string_view line(text.data(), static_cast<std::size_t>(n));
    const std::size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string_view::npos) {
        return false;
    }
    // The thread count is the 20th field; the 3rd follows the name.
    std::size_t at = nameEnd + 2;
    for (int field = 3; field < 20 && at < line.size(); ++field) {
        at = line.find(' ', at);
        at = at == std::string_view::npos ? line.size() : at + 1;
    }
    int threads = 0;
    const auto [end, error] =
        std::from_chars(line.data() + std::min(at, line.size()), line.data() + line.size(), threads);
    return error == std::errc() && threads == 1;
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

// The process for one file. It holds its answer socket as standard input and nothing of its parent's
// socket or of any earlier file's, enters its own sandbox, checks, answers once and ends without any
// teardown.
[[noreturn]] void checkInThisProcess(int answerSocket, pid_t parent,
                                     const CheckWorkerProtocol::CheckRequest& request, const Spec& spec,
                                     CheckOneFile check)
{
    CheckPages::populate(touchedPages());
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
        _exit(exitStatus(WorkerExit::couldNotStart)); // the parent is already gone
    }
    if (dup2(answerSocket, STDIN_FILENO) < 0) {
        _exit(exitStatus(WorkerExit::sandboxProcess));
    }
    // Closes every other descriptor, its parent's socket's copy included.
    if (const auto failed = WorkerSandbox::enterCheck(request.path)) {
        _exit(exitStatus(*failed));
    }
    try {
        // The engine kills this process when the file's check must stop, so nothing here stops it.
        const FileCheckResult result = check(request.path, spec, request.pageReaders);
        if (memoryRanOut) {
            _exit(exitStatus(WorkerExit::outOfMemory));
        }
        const bool answered = writeAll(CheckWorkerProtocol::framed(CheckWorkerProtocol::encode(result)));
        _exit(exitStatus(answered ? WorkerExit::checked : WorkerExit::failed));
    } catch (const std::bad_alloc&) {
        _exit(exitStatus(WorkerExit::outOfMemory));
    } catch (...) {
        _exit(exitStatus(WorkerExit::failed));
    }
}

// A copy of this single-threaded process. The C library's fork runs the allocator's fork handlers, which
// lock and then unlock or reset every lock it has, writing pages the copy shares: each write then costs
// a page copy in both processes. With one thread, and none of those locks held here, there is nothing
// for them to do. The sanitizers' runtimes keep threads and locks of their own and need their handlers.
pid_t startProcess()
{
    return WorkerSandbox::sanitizedBuild ? fork() : _Fork();
}

bool report(CheckWorkerProtocol::CheckProcessReport::Kind kind, std::int64_t value, int descriptor = -1)
{
    return CheckWorkerChannel::sendAll(
        STDIN_FILENO, CheckWorkerProtocol::framed(CheckWorkerProtocol::encode({kind, value})), descriptor);
}

enum class Next
{
    request,
    closed, // the engine closed the socket: the batch is over
    broken,
};

// The engine's next request and the socket that came with it for the answer.
Next nextRequest(std::string& buffer, CheckWorkerProtocol::CheckRequest& request, Files::ScopedFD& answer)
{
    std::vector<Files::ScopedFD> descriptors;
    std::optional<std::string> message;
    while (!(message = CheckWorkerProtocol::takeMessage(buffer))) {
        if (CheckWorkerChannel::receiveSome(STDIN_FILENO, buffer, descriptors, true) ==
            CheckWorkerChannel::Received::ended) {
            return buffer.empty() && descriptors.empty() ? Next::closed : Next::broken;
        }
    }
    std::optional<CheckWorkerProtocol::CheckRequest> decoded = CheckWorkerProtocol::decodeRequest(*message);
    // One request at a time: nothing may follow it before its process has ended.
    if (!decoded || descriptors.size() != 1 || !buffer.empty()) {
        return Next::broken;
    }
    request = std::move(*decoded);
    answer = std::move(descriptors.front());
    return Next::request;
}

// Starts the file's process, tells the engine, and tells it again once the process has ended, however
// it ended: by itself or killed by the engine. False when the engine can no longer be told.
bool checkInNewProcess(const CheckWorkerProtocol::CheckRequest& request, Files::ScopedFD answer,
                       const Spec& spec, CheckOneFile check)
{
    using Kind = CheckWorkerProtocol::CheckProcessReport::Kind;
    const pid_t parent = getpid();
    const pid_t child = startProcess();
    if (child == 0) {
        checkInThisProcess(answer.get(), parent, request, spec, check);
    }
    answer = {}; // the answer socket is the child's alone
    if (child < 0) {
        return report(Kind::ended, exitStatus(WorkerExit::couldNotStart) << 8);
    }
    const Files::ScopedFD process(static_cast<int>(syscall(SYS_pidfd_open, child, 0)));
    if (!process.isValid() || !report(Kind::started, child, process.get())) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return false;
    }
    int status = 0;
    return Files::retryOnInterrupt([&] { return wait4(child, &status, 0, nullptr); }) == child &&
           report(Kind::ended, status);
}

// Starts a process for each request, one at a time, until the engine closes the socket; a request that
// cannot be read ends the worker, which the engine reports for the file.
int serve(const Spec& spec, CheckOneFile check)
{
    std::string buffer;
    for (;;) {
        CheckWorkerProtocol::CheckRequest request;
        Files::ScopedFD answer;
        switch (nextRequest(buffer, request, answer)) {
        case Next::closed:
            return exitStatus(WorkerExit::checked);
        case Next::broken:
            return exitStatus(WorkerExit::failed);
        case Next::request:
            break;
        }
        if (!singleThreaded()) {
            return exitStatus(WorkerExit::sandboxProcess);
        }
        if (!checkInNewProcess(request, std::move(answer), spec, check)) {
            return exitStatus(WorkerExit::failed);
        }
    }
}

} // namespace

int runCheckWorker(int argc, char** argv, CheckOneFile check)
{
    const std::optional<std::uint64_t> memoryLimit = memoryLimitArgument(argc, argv);
    if (!memoryLimit || !capAddressSpace(*memoryLimit)) {
        return exitStatus(WorkerExit::badArguments);
    }
    reportRunningOutOfMemory(); // before the sandbox, which need not allow it
    try {
        const std::optional<std::string> specDocument = readSpecDocument();
        if (!specDocument) {
            return exitStatus(WorkerExit::failed);
        }
        const Spec spec = SpecLoader::parse(*specDocument);
        warmUp(spec, check);
        // Never starts a check outside the sandbox: the exit status tells the engine which step failed.
        if (const auto failed = WorkerSandbox::enterParent()) {
            return exitStatus(*failed);
        }
        return serve(spec, check);
    } catch (const std::bad_alloc&) {
        return exitStatus(WorkerExit::outOfMemory);
    } catch (...) {
        return exitStatus(WorkerExit::failed);
    }
}

} // namespace pallowmere
