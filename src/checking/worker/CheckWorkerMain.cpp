// pallowmere-check-worker: checks the files the engine sends over standard input, one at a time, and
// answers each with its result. It runs with a capped address space and in a sandbox that leaves it
// reading the batch's files and the libraries' data and writing its socket; a worker that cannot enter
// the sandbox checks nothing.

#include "base/Allocator.h"
#include "base/Files.h"
#include "checking/CheckWorkerProtocol.h"
#include "checking/FileCheck.h"
#include "checking/worker/WorkerSandbox.h"
#include "specs/SpecLoader.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifdef PALLOWMERE_WORKER_JEMALLOC
// jemalloc keeps every mapping it ever made for reuse unless told otherwise, and that address space
// counts against the worker's cap; it unmaps what it no longer uses instead.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): the allocator reads this name
const char* malloc_conf = "retain:false";
#endif

namespace {

using namespace pallowmere;

// Sanitized builds run without an address-space limit: the sanitizers reserve terabytes of address
// space for their shadow memory, so a cap would stop the worker before it starts.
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

// The engine's first message: the files of the batch, which the sandbox lets the worker read.
std::optional<std::vector<std::filesystem::path>> readableFiles(std::string& buffer)
{
    for (;;) {
        if (std::optional<std::string> message = CheckWorkerProtocol::takeMessage(buffer)) {
            return CheckWorkerProtocol::decodeReadableFiles(*message);
        }
        if (!readMore(buffer)) {
            return std::nullopt;
        }
    }
}

// Answers requests until the engine closes the socket. A broken request or spec ends the worker, which
// the engine reports for the file.
int serve(std::string buffer)
{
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
        releaseFreeMemory();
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
    try {
        std::string buffer;
        const std::optional<std::vector<std::filesystem::path>> files = readableFiles(buffer);
        if (!files) {
            return 1;
        }
        // Never checks outside the sandbox: the exit status tells the engine which step failed.
        if (const auto failed = WorkerSandbox::enter(*files)) {
            return static_cast<int>(*failed);
        }
        return serve(std::move(buffer));
    } catch (const std::bad_alloc&) {
        return CheckWorkerProtocol::outOfMemoryExitStatus;
    } catch (...) {
        return 1;
    }
}
