#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace pallowmere::CheckPages {

// A run of pages of the worker's own mappings that a check reads or writes.
struct Range
{
    std::uintptr_t start = 0;
    std::size_t length = 0;
    bool written = false;
};

// The pages a check touches of what the calling process has mapped, learned by running `rehearse` once
// in a child of its own: the pages of the libraries' code and read-only data it mapped (a fork copies
// none of those) and the pages of memory it made its own copy of by writing them. Empty where the
// kernel does not tell.
std::vector<Range> learn(const std::function<void()>& rehearse);

// Maps them into the calling process, a child of the one that learned them, in one system call a run
// rather than one page fault a page: on a virtual machine a fault can cost more than the page's share of
// a small file's check.
void populate(const std::vector<Range>& ranges);

} // namespace pallowmere::CheckPages
