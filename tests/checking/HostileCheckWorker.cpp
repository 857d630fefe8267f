// A stand-in for the check worker that answers each file as its name asks: honestly, or with one kind
// of answer that a worker taken over by a hostile file could send.

#include "checking/CheckWorkerProtocol.h"
#include "checking/FileCheck.h"
#include "specs/SpecLoader.h"

#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace pallowmere;

bool readMore(std::string& buffer)
{
    char chunk[65536];
    const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
    if (n <= 0) {
        return false;
    }
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
}

void writeAll(std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = write(STDIN_FILENO, bytes.data(), bytes.size());
        if (n <= 0) {
            std::exit(1);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// The answer the file's name asks for; the honest one for any other name.
std::string answer(const CheckWorkerProtocol::CheckRequest& request)
{
    const Spec spec = SpecLoader::parse(request.specDocument);
    FileCheckResult result = checkFile(request.path, spec, StopCheck());
    const std::string kind = request.path.stem().string();
    if (kind == "oversized") {
        // Only the length arrives; the rest never does.
        std::string header = CheckWorkerProtocol::framed("");
        const std::uint64_t size = CheckWorkerProtocol::maxResultBytes + 1;
        header.replace(0, sizeof size, reinterpret_cast<const char*>(&size), sizeof size);
        return header;
    }
    if (kind == "garbage") {
        return CheckWorkerProtocol::framed("\x01\x02 not a result");
    }
    if (kind == "crash") {
        raise(SIGSEGV);
    }
    if (kind == "out-of-memory") {
        std::exit(CheckWorkerProtocol::outOfMemoryExitStatus);
    }
    if (kind == "extra-outcome") {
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
        result.path = request.path.parent_path() / "other.pdf";
        result.fileName = "other.pdf";
    } else if (kind == "lowered-severity") {
        for (RuleOutcome& outcome : result.outcomes) {
            outcome.severity = Severity::info;
        }
    }
    return CheckWorkerProtocol::framed(CheckWorkerProtocol::encode(result));
}

} // namespace

int main()
{
    std::string buffer;
    for (;;) {
        std::optional<std::string> message = CheckWorkerProtocol::takeMessage(buffer);
        if (!message) {
            if (!readMore(buffer)) {
                return 0;
            }
            continue;
        }
        // The engine first lists the files a worker may read; this one reads what it likes.
        const auto request = CheckWorkerProtocol::decodeRequest(*message);
        if (!request) {
            continue;
        }
        writeAll(answer(*request));
    }
}
