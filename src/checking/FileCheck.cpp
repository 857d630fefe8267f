#include "checking/FileCheck.h"

#include "checking/RuleRunner.h"
#include "checking/TimedFileCheck.h"
#include "checking/pdf/PDFPageProbe.h"
#include "checking/pdf/PDFProbe.h"
#include "base/NumberText.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

namespace pallowmere {

namespace {

// The time-out in whole seconds, halves away from zero. Values that no 64-bit integer holds (the caller
// never passes them) are clamped rather than left to undefined conversion.
std::int64_t roundedSeconds(double timeout)
{
    if (std::isnan(timeout)) {
        return 0;
    }
    constexpr double limit = 9.2e18; // below 2^63, exactly representable
    if (timeout >= limit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (timeout <= -limit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return std::llround(timeout);
}

std::optional<std::int64_t> fileSize(const std::filesystem::path& url)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(url, error);
    if (error || size > static_cast<std::uintmax_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(size);
}

bool hasBlockingOutcome(const std::vector<RuleOutcome>& outcomes, std::initializer_list<RuleStatus> statuses)
{
    for (const RuleOutcome& outcome : outcomes) {
        if (outcome.severity != Severity::blocking) {
            continue;
        }
        for (RuleStatus status : statuses) {
            if (outcome.status == status) {
                return true;
            }
        }
    }
    return false;
}

// The facts of a file that could not be opened as a document, and the outcomes the rules give it.
FileCheckResult unreadableResult(const std::filesystem::path& url, const Spec& spec,
                                 const std::optional<std::int64_t>& byteSize)
{
    FileCheckResult result;
    result.url = url;
    result.fileName = lastPathComponent(url);
    result.byteSize = byteSize;
    result.conclusion = FileConclusion::couldNotBeDetermined;
    try {
        RuleRunner::Context context;
        context.url = url;
        context.fileName = result.fileName;
        context.byteSize = byteSize;
        context.encryption = PDFEncryptionState::unreadable;
        result.outcomes.reserve(spec.rules.size());
        for (const SpecRule& rule : spec.rules) {
            result.outcomes.push_back(RuleRunner::evaluate(rule, context));
        }
    } catch (...) {
        result.outcomes.clear(); // out of memory: the conclusion stands without outcomes
    }
    return result;
}

FileCheckResult gatherAndEvaluate(const std::filesystem::path& url, const Spec& spec,
                                  const std::function<bool()>& stop, std::optional<std::int64_t>& byteSize)
{
    if (stop()) {
        return skippedResult(url);
    }
    const std::string fileName = lastPathComponent(url);
    byteSize = fileSize(url);
    // One open gives the encryption state, the permissions and the document.
    PDFOpenedFile opened = PDFProbe::open(url, stop);
    const PDFEncryptionState encryption = opened.encryption;
    if (stop()) {
        return skippedResult(url);
    }

    std::shared_ptr<const PDFDocument> document;
    std::vector<PageFacts> pages;
    int expectedPageCount = 0;
    std::optional<PageReadFailure> pageReadFailure;
    if (encryption != PDFEncryptionState::userPasswordRequired &&
        encryption != PDFEncryptionState::unreadable) {
        document = std::move(opened.document);
    }
    if (document) {
        const int count = document->pageCount();
        if (count > 0) {
            if (stop()) {
                return skippedResult(url);
            }
            // The count comes from the file and may be inflated; pages past the page objects it really
            // holds can never be read, so neither the loop nor the memory follows the count.
            const int last = std::clamp(document->obtainablePageCount(), 0, count);
            pages.reserve(static_cast<std::size_t>(last));
            for (int number = 1; number <= last; ++number) {
                // Each page's objects, text included, are released before the next page is read.
                if (const std::unique_ptr<PDFPage> page = document->page(number - 1)) {
                    pages.push_back(PageFacts{PDFPageProbe::metrics(*page, number),
                                              PDFPageProbe::characterCount(*page),
                                              PDFPageProbe::hasImage(*page)});
                }
                if (number < last && stop()) {
                    return skippedResult(url);
                }
            }
        }
        const int reported = document->pageCount();
        const int loaded = static_cast<int>(pages.size());
        expectedPageCount = reported;
        if (reported == 0) {
            pageReadFailure = PageReadFailure{0, 0};
        } else if (reported != loaded) {
            pageReadFailure = PageReadFailure{reported, loaded};
        }
    }

    RuleRunner::Context context;
    context.url = url;
    context.fileName = fileName;
    context.byteSize = byteSize;
    context.document = document;
    context.encryption = encryption;
    context.permissions = opened.permissions;
    context.pages = std::move(pages);
    context.expectedPageCount = expectedPageCount;
    context.loadedPageCount = static_cast<int>(context.pages.size());
    context.isCancelled = stop;

    std::vector<RuleOutcome> outcomes;
    outcomes.reserve(spec.rules.size());
    for (const SpecRule& rule : spec.rules) {
        if (stop()) {
            return skippedResult(url);
        }
        outcomes.push_back(RuleRunner::evaluate(rule, context));
    }

    const bool noDocument = document == nullptr;
    FileCheckResult result;
    result.url = url;
    result.fileName = fileName;
    result.byteSize = byteSize;
    if (!noDocument) {
        result.pageCount = document->pageCount();
    }
    result.conclusion = deriveConclusion(encryption == PDFEncryptionState::userPasswordRequired,
                                         encryption == PDFEncryptionState::unreadable || noDocument,
                                         !pageReadFailure.has_value(), outcomes);
    result.outcomes = std::move(outcomes);
    result.pageReadFailure = pageReadFailure;
    return result;
}

} // namespace

FileCheckResult checkFile(const std::filesystem::path& url, const Spec& spec,
                          const std::function<bool()>& isCancelled, const CheckCancellation& timedOut)
{
    // The batch is asked first; the file's own time-out only when the batch goes on.
    const std::function<bool()> stop = [isCancelled, &timedOut] {
        return (isCancelled && isCancelled()) || timedOut.isCancelled();
    };
    std::optional<std::int64_t> byteSize;
    try {
        return gatherAndEvaluate(url, spec, stop, byteSize);
    } catch (...) {
        // Nothing a damaged file does may escape as an error: the file is one that could not be read.
        return unreadableResult(url, spec, byteSize);
    }
}

std::string lastPathComponent(const std::filesystem::path& url)
{
    std::string text = url.string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    if (text == "/") {
        return text;
    }
    return std::filesystem::path(text).filename().string();
}

FileCheckResult skippedResult(const std::filesystem::path& url)
{
    FileCheckResult result;
    result.url = url;
    result.fileName = lastPathComponent(url);
    result.conclusion = FileConclusion::skipped;
    return result;
}

FileConclusion deriveConclusion(bool passwordRequired, bool unreadable, bool pageReadComplete,
                                const std::vector<RuleOutcome>& outcomes)
{
    if (passwordRequired) {
        return FileConclusion::doesNotMatchThisSpec;
    }
    if (unreadable) {
        return FileConclusion::couldNotBeDetermined;
    }
    if (hasBlockingOutcome(outcomes, {RuleStatus::fail})) {
        return FileConclusion::doesNotMatchThisSpec;
    }
    if (!pageReadComplete) {
        return FileConclusion::couldNotBeDetermined;
    }
    if (hasBlockingOutcome(outcomes, {RuleStatus::undetermined, RuleStatus::notExecuted})) {
        return FileConclusion::couldNotBeDetermined;
    }
    return FileConclusion::passesThisSpec;
}

std::vector<RuleOutcome> timeoutOutcomes(const std::vector<SpecRule>& rules, std::string_view message)
{
    std::vector<RuleOutcome> outcomes;
    outcomes.reserve(rules.size());
    for (const SpecRule& rule : rules) {
        RuleOutcome outcome;
        outcome.rule = rule.id;
        if (!isSupportedInThisVersion(rule.id)) {
            outcome.status = RuleStatus::notExecuted;
            outcome.reason = std::string(RuleRunner::notSupportedReason);
        } else if (!rule.enabled) {
            outcome.severity = rule.severity;
            outcome.status = RuleStatus::notApplicable;
            outcome.reason = std::string(RuleRunner::turnedOffReason);
        } else {
            outcome.severity = rule.severity;
            outcome.status = RuleStatus::undetermined;
            outcome.reason = std::string(message);
        }
        outcomes.push_back(std::move(outcome));
    }
    return outcomes;
}

FileCheckResult timeoutResult(const std::filesystem::path& url, const Spec& spec, double timeout)
{
    const std::string message = "The file took longer than " + NumberText::integer(roundedSeconds(timeout)) +
                                " seconds to check. It may be too large or damaged.";
    FileCheckResult result;
    result.url = url;
    result.fileName = lastPathComponent(url);
    result.byteSize = fileSize(url);
    result.conclusion = FileConclusion::couldNotBeDetermined;
    result.outcomes = timeoutOutcomes(spec.rules, message);
    return result;
}

FileCheckResult checkFileWithTimeout(const std::filesystem::path& url, const Spec& spec, double timeout,
                                     std::function<bool()> isCancelled, const FileCheckFunction& work)
{
    struct Signal
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool woken = false;
    };
    auto signal = std::make_shared<Signal>();
    TimedFileCheck check(url, std::make_shared<const Spec>(spec), timeout, std::move(isCancelled), work,
                         [signal] {
                             {
                                 std::lock_guard lock(signal->mutex);
                                 signal->woken = true;
                             }
                             signal->changed.notify_all();
                         });
    for (;;) {
        if (auto result = check.takeResult(TimedFileCheck::Clock::now())) {
            return std::move(*result);
        }
        std::unique_lock lock(signal->mutex);
        signal->changed.wait_until(lock, check.deadline(), [&] { return signal->woken; });
        signal->woken = false;
    }
}

} // namespace pallowmere
