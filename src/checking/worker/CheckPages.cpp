#include "checking/worker/CheckPages.h"

#include "base/Files.h"
#include "checking/CheckWorkerChannel.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

namespace pallowmere::CheckPages {

namespace {

// A private mapping of the process that a check may read: of a file (a library's code and data) or of
// memory alone (the heap, the stack, what the allocator mapped).
struct Mapping
{
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    bool writable = false;
    bool fileBacked = false;
};

std::optional<std::uintptr_t> address(std::string_view text)
{
    std::uintptr_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The readable private mappings in /proc/self/maps, whose lines read
// "start-end perms offset device inode [path]"; the kernel's own ([vvar], [vdso]) are left out.
std::vector<Mapping> ownMappings()
{
    std::vector<Mapping> mappings;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::array<std::string_view, 5> fields;
        std::string_view rest = line;
        for (std::string_view& field : fields) {
            const std::size_t space = rest.find(' ');
            field = rest.substr(0, space);
            rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        }
        const auto& [range, permissions, offset, device, inode] = fields;
        const std::size_t dash = range.find('-');
        const std::optional<std::uintptr_t> start = address(range.substr(0, dash));
        const std::optional<std::uintptr_t> end =
            dash == std::string_view::npos ? std::nullopt : address(range.substr(dash + 1));
        if (!start || !end || permissions.size() < 4 || permissions[0] != 'r' || permissions[3] != 'p' ||
            rest.find("[v") != std::string_view::npos) {
            continue;
        }
        mappings.push_back({*start, *end, permissions[1] == 'w', inode != "0"});
    }
    return mappings;
}

// Page-map entry bits: the page is mapped, and mapped by this process alone (for memory it shares with
// its parent after a fork, until one of them writes it).
constexpr std::uint64_t pagePresent = 1ULL << 63;
constexpr std::uint64_t pageExclusive = 1ULL << 56;

constexpr std::uintptr_t maxMapping = std::uintptr_t{4} << 30;

// Appends the runs of pages of the mapping whose page-map entries have all of `bits`, read a chunk of
// entries at a time.
void appendRuns(int pageMap, const Mapping& mapping, std::uint64_t bits, bool written,
                std::vector<Range>& into)
{
    const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    std::array<std::uint64_t, 4096> entries{};
    std::optional<std::uintptr_t> runStart;
    const auto endRun = [&](std::uintptr_t end) {
        if (runStart) {
            into.push_back({*runStart, end - *runStart, written});
            runStart.reset();
        }
    };
    for (std::uintptr_t chunk = mapping.start; chunk < mapping.end; chunk += entries.size() * pageSize) {
        const std::size_t count = std::min<std::uintptr_t>(entries.size(), (mapping.end - chunk) / pageSize);
        const std::size_t bytes = count * sizeof(std::uint64_t);
        const auto at = static_cast<off_t>(chunk / pageSize * sizeof(std::uint64_t));
        if (pread(pageMap, entries.data(), bytes, at) != static_cast<ssize_t>(bytes)) {
            endRun(chunk);
            return;
        }
        for (std::size_t page = 0; page < count; ++page) {
            const std::uintptr_t address = chunk + page * pageSize;
            if ((entries[page] & bits) != bits) {
                endRun(address);
            } else if (!runStart) {
                runStart = address;
            }
        }
    }
    endRun(mapping.end);
}

// What the rehearsal touched of the mappings it started with: a fork copies no page of a library's
// code or read-only data, so those present were mapped by the rehearsal; and of the writable ones, the
// pages it no longer shares with its parent are those it wrote.
std::vector<Range> touchedSince(const std::vector<Mapping>& mappings)
{
    std::vector<Range> ranges;
    const Files::ScopedFD pageMap(open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC));
    if (!pageMap.isValid()) {
        return ranges;
    }
    for (const Mapping& mapping : mappings) {
        // Larger than a worker may map: a sanitizer's reserve for its own bookkeeping.
        if (mapping.end - mapping.start > maxMapping) {
            continue;
        }
        if (mapping.writable) {
            appendRuns(pageMap.get(), mapping, pagePresent | pageExclusive, true, ranges);
        } else if (mapping.fileBacked) {
            appendRuns(pageMap.get(), mapping, pagePresent, false, ranges);
        }
    }
    return ranges;
}

} // namespace

std::vector<Range> learn(const std::function<void()>& rehearse)
{
    std::array<int, 2> ends{};
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) {
        return {};
    }
    Files::ScopedFD ours(ends[0]);
    Files::ScopedFD theirs(ends[1]);
    const std::vector<Mapping> mappings = ownMappings();
    const pid_t child = fork();
    if (child < 0) {
        return {};
    }
    if (child == 0) {
        ours.close();
        rehearse();
        const std::vector<Range> ranges = touchedSince(mappings);
        const bool sent = CheckWorkerChannel::sendAll(
            theirs.get(),
            std::string_view(reinterpret_cast<const char*>(ranges.data()), ranges.size() * sizeof(Range)));
        _exit(sent ? 0 : 1);
    }
    theirs.close();
    std::string bytes;
    std::vector<Files::ScopedFD> descriptors;
    while (CheckWorkerChannel::receiveSome(ours.get(), bytes, descriptors, true) ==
           CheckWorkerChannel::Received::some) {
    }
    int status = 0;
    if (Files::retryOnInterrupt([&] { return waitpid(child, &status, 0); }) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0 || !descriptors.empty() || bytes.size() % sizeof(Range) != 0) {
        return {};
    }
    std::vector<Range> ranges(bytes.size() / sizeof(Range));
    std::memcpy(ranges.data(), bytes.data(), bytes.size());
    return ranges;
}

void populate(const std::vector<Range>& ranges)
{
    // A range the process no longer maps, or can no longer write, is refused and left alone.
    for (const Range& range : ranges) {
        madvise(reinterpret_cast<void*>(range.start), range.length,
                range.written ? MADV_POPULATE_WRITE : MADV_POPULATE_READ);
    }
}

} // namespace pallowmere::CheckPages
