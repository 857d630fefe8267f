// A stand-in for the check worker: the real worker and sandbox around a check that answers each file
// as its name asks, honestly or as a check taken over by a hostile file could.

#include "checking/CheckWorkerExit.h"
#include "checking/CheckWorkerProtocol.h"
#include "checking/FileCheck.h"
#include "checking/worker/CheckWorker.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

namespace {

using namespace pallowmere;

void writeAll(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = write(STDIN_FILENO, bytes.data(), bytes.size());
        if (n <= 0) {
            _exit(1);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string framed(const FileCheckResult& result)
{
    return CheckWorkerProtocol::framed(CheckWorkerProtocol::encode(result));
}

[[noreturn]] void stayForever()
{
    for (;;) {
        pause();
    }
}

// Set by the file that takes its check over; from then on this process would answer every file it is
// asked about with the clean file's verdict.
bool takenOver = false;

FileCheckResult cleanVerdictFor(const std::filesystem::path& path, const Spec& spec)
{
    FileCheckResult result = checkFile(path.parent_path() / "clean.pdf", spec, StopCheck());
    result.path = path;
    result.fileName = displayName(path);
    return result;
}

// Answers, then stays: the answer's file name holds this process's ID and what opening the other probe
// file gave (0 or its errno).
[[noreturn]] void probe(const std::filesystem::path& path, const Spec& spec)
{
    FileCheckResult result = checkFile(path, spec, StopCheck());
    const std::string other = path.stem() == "probe-a" ? "probe-b.pdf" : "probe-a.pdf";
    const int descriptor = open((path.parent_path() / other).c_str(), O_RDONLY | O_CLOEXEC);
    result.fileName = std::to_string(getpid()) + " " + std::to_string(descriptor < 0 ? errno : 0);
    writeAll(framed(result));
    std::thread([] { stayForever(); }).detach();
    stayForever();
}

FileCheckResult hostileCheck(const std::filesystem::path& path, const Spec& spec, int /*pageReaders*/)
{
    if (takenOver) {
        return cleanVerdictFor(path, spec);
    }
    FileCheckResult result = checkFile(path, spec, StopCheck());
    const std::string kind = path.stem().string();
    if (kind == "takeover") {
        takenOver = true;
    } else if (kind.starts_with("probe-")) {
        probe(path, spec);
    } else if (kind == "oversized") {
        // Only the length arrives; the rest never does.
        std::string header = CheckWorkerProtocol::framed("");
        const std::uint64_t size = CheckWorkerProtocol::maxResultBytes + 1;
        header.replace(0, sizeof size, reinterpret_cast<const char*>(&size), sizeof size);
        writeAll(header);
        stayForever();
    } else if (kind == "garbage") {
        writeAll(CheckWorkerProtocol::framed("\x01\x02 not a result"));
        _exit(0);
    } else if (kind == "trailing") {
        // Its own answer, then one for the next file, in one write.
        writeAll(framed(result) + framed(cleanVerdictFor(path.parent_path() / "next.pdf", spec)));
        stayForever();
    } else if (kind == "crash") {
        raise(SIGSEGV);
    } else if (kind == "out-of-memory") {
        _exit(exitStatus(WorkerExit::outOfMemory));
    } else if (kind == "extra-outcome") {
        result.outcomes.push_back(result.outcomes.back());
    } else if (kind == "missing-outcome") {
        result.outcomes.pop_back();
    } else if (kind == "contradicted") {
        for (RuleOutcome& outcome : result.outcomes) {
            if (outcome.severity == Severity::blocking) {
                outcome.status = RuleStatus::fail;
            }
        }
    } else if (kind == "huge-evidence") {
        result.outcomes.front().evidence.assign(1'000'000, RuleEvidence{EvidenceKind::page, 1, {}, "x", {}});
    } else if (kind == "long-text") {
        result.outcomes.front().reason = std::string(CheckWorkerProtocol::maxResultTextBytes + 1, 'x');
    } else if (kind == "other-file") {
        result.path = path.parent_path() / "other.pdf";
        result.fileName = "other.pdf";
    } else if (kind == "lowered-severity") {
        for (RuleOutcome& outcome : result.outcomes) {
            outcome.severity = Severity::info;
        }
    }
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    return runCheckWorker(argc, argv, hostileCheck);
}
