/*
 * Checks that CheckPages::learn runs a callback as a rehearsal and returns, as ranges, the page of
 * a file mapping it read and the page of anonymous memory it wrote, while the caller's memory
 * keeps its value. A forked child then calls CheckPages::populate on those ranges, counts minor
 * page faults around touching the same two pages again, and sends the count to the parent through
 * a pipe. The covers helper matches one page address against the ranges together with their
 * written flag.
 */
#include "checking/worker/CheckPages.h"

#include "TemporaryFolder.h"
#include "base/Files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace pallowmere {
namespace {

// True when some range holds the address in its half-open span [start, start + length) and has the
// written flag asked for, so a read range never counts for a written page or the reverse.
bool covers(const std::vector<CheckPages::Range>& ranges, const volatile void* page, bool written)
{
    const auto address = reinterpret_cast<std::uintptr_t>(page);
    return std::any_of(ranges.begin(), ranges.end(), [&](const CheckPages::Range& range) {
        return range.start <= address && address < range.start + range.length && range.written == written;
    });
}

// A page of a file the rehearsal read and a page of memory it wrote are learned, and a process that
// maps what was learned touches both without a page fault; memory the rehearsal left alone is not.
TEST(CheckPagesTest, WhatTheRehearsalTouchedIsMappedBeforeItIsTouchedAgain)
{
    // Eight pages of a file of 'x' bytes are mapped read-only, and eight pages of anonymous memory
    // read-write; page 5 of the first and page 3 of the second are the ones the rehearsal touches.
    const auto pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    constexpr std::size_t pages = 8;
    testing::TemporaryFolder folder;
    const Files::ScopedFD file(
        open(folder.write("library.bin", std::string(pages * pageSize, 'x')).c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(file.isValid());
    void* const libraryMapping = mmap(nullptr, pages * pageSize, PROT_READ, MAP_PRIVATE, file.get(), 0);
    void* const memoryMapping =
        mmap(nullptr, pages * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(libraryMapping, MAP_FAILED);
    ASSERT_NE(memoryMapping, MAP_FAILED);
    const auto* library = static_cast<const volatile char*>(libraryMapping);
    auto* memory = static_cast<volatile char*>(memoryMapping);
    // Both are read here first, so that a sanitizer's own memory for them is mapped in every child.
    std::memset(memoryMapping, 1, pages * pageSize);
    static_cast<void>(library[0]);

    // The lambda reads one page and writes one byte, so the result should hold one read range and
    // one written range.
    const std::vector<CheckPages::Range> ranges = CheckPages::learn([&] {
        static_cast<void>(library[5 * pageSize]);
        memory[3 * pageSize] = 2;
    });
    EXPECT_TRUE(covers(ranges, &library[5 * pageSize], false));
    EXPECT_TRUE(covers(ranges, &memory[3 * pageSize], true));
    // Page 4 was filled by the memset before learn but not touched inside it, so no written range
    // may cover it.
    EXPECT_FALSE(covers(ranges, &memory[4 * pageSize], true));
    EXPECT_EQ(memory[3 * pageSize], 1) << "the rehearsal wrote its own copy";

    std::array<int, 2> ends{};
    ASSERT_EQ(pipe2(ends.data(), O_CLOEXEC), 0);
    const Files::ScopedFD reading(ends[0]);
    Files::ScopedFD writing(ends[1]);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CheckPages::populate(ranges);
        rusage before{};
        rusage after{};
        getrusage(RUSAGE_SELF, &before);
        static_cast<void>(library[5 * pageSize]);
        memory[3 * pageSize] = 3;
        getrusage(RUSAGE_SELF, &after);
        // ru_minflt counts minor faults; if populate has already mapped both pages, the two
        // touches add none and the parent expects 0.
        const long faults = after.ru_minflt - before.ru_minflt;
        // _exit ends the forked copy without running exit handlers or gtest teardown, and its
        // status tells whether the whole count was written.
        _exit(write(writing.get(), &faults, sizeof faults) == sizeof faults ? 0 : 1);
    }
    // Closing the parent's write end leaves the child as the only writer, so read gets end of file
    // instead of blocking if the child dies first.
    writing.close();
    // A fault count is never -1, so a failed read still leaves the expectation of 0 failing.
    long faults = -1;
    EXPECT_EQ(read(reading.get(), &faults, sizeof faults), static_cast<ssize_t>(sizeof faults));
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(faults, 0);
    munmap(libraryMapping, pages * pageSize);
    munmap(memoryMapping, pages * pageSize);
}

} // namespace
} // namespace pallowmere
