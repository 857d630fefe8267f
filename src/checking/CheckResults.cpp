/*
 * Derived views over check results: the text of conclusions and page failures, one file's failed
 * rule codes and per-rule lookups, a trimmed copy of its evidence, and counts and totals over a
 * batch. Every count goes through one helper that counts files with a given conclusion. Page and
 * byte totals add with saturation, so a huge batch stops at the limit instead of wrapping.
 */
#include "checking/CheckResults.h"

#include "base/NumberText.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace pallowmere {

namespace {

int countConclusions(const std::vector<FileCheckResult>& files, FileConclusion conclusion)
{
    return static_cast<int>(
        std::count_if(files.begin(), files.end(),
                      [conclusion](const FileCheckResult& file) { return file.conclusion == conclusion; }));
}

// No real batch comes near the limits; a sum that would overflow stays at the limit instead.
std::int64_t saturatingSum(std::int64_t sum, std::int64_t value)
{
    std::int64_t result = 0;
    // __builtin_add_overflow reports whether the true sum left the range; the sign of value says
    // which limit was crossed, e.g. sum = max - 1 and value = 5 gives max.
    if (__builtin_add_overflow(sum, value, &result)) {
        return value > 0 ? std::numeric_limits<std::int64_t>::max()
                         : std::numeric_limits<std::int64_t>::min();
    }
    return result;
}

} // namespace

std::string_view label(FileConclusion conclusion)
{
    switch (conclusion) {
    case FileConclusion::passesThisSpec:
        return "Passes this spec";
    case FileConclusion::doesNotMatchThisSpec:
        return "Does not match this spec";
    case FileConclusion::couldNotBeDetermined:
        return "Could not be determined";
    case FileConclusion::skipped:
        return "Skipped";
    }
    // Reached only for a value outside the enumerators, which gets an empty label.
    return {};
}

std::string PageReadFailure::message() const
{
    if (expectedPages == 0) {
        return "Page read failure: the PDF reports zero pages.";
    }
    // Widened to 64 bits before subtracting; e.g. 10 expected and 7 loaded gives "3 of 10 pages
    // could not be read."
    const std::int64_t missing = static_cast<std::int64_t>(expectedPages) - loadedPages;
    return "Page read failure: " + NumberText::integer(missing) + " of " +
           NumberText::integer(expectedPages) + " pages could not be read.";
}

std::vector<std::string> FileCheckResult::failedRuleCodes() const
{
    std::vector<std::string> codes;
    for (const RuleOutcome& each : outcomes) {
        if (each.status == RuleStatus::fail) {
            codes.emplace_back(shortCode(each.rule));
        }
    }
    return codes;
}

std::optional<RuleOutcome> FileCheckResult::outcome(RuleID rule) const
{
    const RuleOutcome* found = findOutcome(rule);
    if (found == nullptr) {
        return std::nullopt;
    }
    return *found;
}

FileCheckResult FileCheckResult::withEvidenceCut(std::size_t kept) const
{
    // Outcomes start empty in the aggregate and are refilled below; every other field is copied as
    // is.
    FileCheckResult cut{path, fileName, byteSize, pageCount, conclusion, {}, pageReadFailure};
    cut.outcomes.reserve(outcomes.size());
    for (const RuleOutcome& outcome : outcomes) {
        // min keeps the end inside the list: with kept = 3 a five-item list keeps items 0 to 2,
        // and a two-item list stays whole.
        const auto end =
            outcome.evidence.begin() + static_cast<std::ptrdiff_t>(std::min(outcome.evidence.size(), kept));
        cut.outcomes.push_back({outcome.rule,
                                outcome.severity,
                                outcome.status,
                                {outcome.evidence.begin(), end},
                                outcome.reason});
    }
    return cut;
}

const RuleOutcome* FileCheckResult::findOutcome(RuleID rule) const
{
    const auto found = std::find_if(outcomes.begin(), outcomes.end(),
                                    [rule](const RuleOutcome& each) { return each.rule == rule; });
    // The pointer points into outcomes, so it holds only while this result lives and outcomes is
    // unchanged.
    return found == outcomes.end() ? nullptr : &*found;
}

int BatchResult::passedCount() const
{
    return countConclusions(files, FileConclusion::passesThisSpec);
}

int BatchResult::failedCount() const
{
    return countConclusions(files, FileConclusion::doesNotMatchThisSpec);
}

int BatchResult::undeterminedCount() const
{
    return countConclusions(files, FileConclusion::couldNotBeDetermined);
}

int BatchResult::skippedCount() const
{
    return countConclusions(files, FileConclusion::skipped);
}

std::int64_t BatchResult::totalPages() const
{
    std::int64_t sum = 0;
    for (const FileCheckResult& file : files) {
        // A file with no page count adds 0, which is how files without the value are left out.
        sum = saturatingSum(sum, file.pageCount.value_or(0));
    }
    return sum;
}

std::int64_t BatchResult::totalBytes() const
{
    std::int64_t sum = 0;
    for (const FileCheckResult& file : files) {
        sum = saturatingSum(sum, file.byteSize.value_or(0));
    }
    return sum;
}

} // namespace pallowmere
