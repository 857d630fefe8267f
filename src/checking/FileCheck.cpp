/*
 * Checks one file against a spec and turns what it finds into a FileCheckResult with a verdict.
 * checkFileSplittingPages runs gatherAndEvaluate inside a catch-all. That path measures the file,
 * opens it once, gathers its structure, gives memory back, reads the page facts, then evaluates
 * each rule in spec order against one shared RuleRunner::Context and passes the outcomes to
 * deriveConclusion. A stop request seen at any checkpoint gives the skipped result instead, and
 * any exception gives the unreadable result, which still runs the rules with the encryption state
 * set to unreadable. The time-out and undetermined results build their outcomes without opening
 * the file.
 */
#include "checking/FileCheck.h"

#include "base/Allocator.h"
#include "base/NumberText.h"
#include "checking/RuleRunner.h"
#include "checking/pdf/PDFDocument.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

namespace pallowmere {

namespace {

// The time-out in whole seconds, halves away from zero. Values that no 64-bit integer holds (the caller
// never passes them) are clamped rather than left to undefined conversion.
std::int64_t roundedSeconds(std::chrono::duration<double> timeout)
{
    const double seconds = timeout.count();
    // NaN has no integer value and llround would give an unspecified result for it, so it reads as
    // 0 seconds.
    if (std::isnan(seconds)) {
        return 0;
    }
    constexpr double limit = 9.2e18; // below 2^63, exactly representable
    if (seconds >= limit) {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (seconds <= -limit) {
        return std::numeric_limits<std::int64_t>::min();
    }
    // Only finite values inside the limits reach here, for example 29.5 gives 30, 29.4 gives 29
    // and -2.5 gives -3.
    return std::llround(seconds);
}

std::optional<std::int64_t> fileSize(const std::filesystem::path& path)
{
    std::error_code error;
    // The error_code overload turns a missing or unreadable file into an error value instead of an
    // exception.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // A size past the int64 maximum would turn negative in the cast, so it is reported as unknown
    // instead.
    if (error || size > static_cast<std::uintmax_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(size);
}

// True when any blocking outcome has one of the given statuses; non-blocking outcomes never count,
// and empty outcomes or statuses give false.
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
FileCheckResult unreadableResult(const std::filesystem::path& path, const Spec& spec,
                                 const std::optional<std::int64_t>& byteSize)
{
    FileCheckResult result;
    result.path = path;
    result.fileName = displayName(path);
    result.byteSize = byteSize;
    // The conclusion is set before the rules run rather than derived from them, so it still holds
    // when the outcomes are cleared below.
    result.conclusion = FileConclusion::couldNotBeDetermined;
    try {
        RuleRunner::Context context;
        context.path = path;
        context.fileName = result.fileName;
        context.byteSize = byteSize;
        // No document, pages or permissions are set, so each rule sees only the path, the name,
        // the size and this encryption state.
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

// The facts of every page that can be read, in page order; none when stopped part-way. The text is
// read by up to pageReaders at once, or not at all without readsText: every character count is then 0.
std::optional<std::vector<PageFacts>> readPages(const PDFDocument& document, bool readsText, int pageReaders,
                                                const StopCheck& stop)
{
    std::optional<std::vector<int>> counts;
    if (readsText) {
        // characterCounts gives none when stopped, and then the whole read gives none.
        counts = document.characterCounts(pageReaders, stop);
        if (!counts) {
            return std::nullopt;
        }
    }
    std::vector<PageFacts> pages;
    // The reservation is bounded to between 0 and pageCount, so an odd obtainable count cannot
    // over-reserve: obtainable 12 of 10 reported reserves 10.
    pages.reserve(
        static_cast<std::size_t>(std::clamp(document.obtainablePageCount(), 0, document.pageCount())));
    // Numbers are 1-based, so number - 1 indexes both page() and the counts. A page that cannot be
    // obtained is left out, which makes the result shorter than pageCount and later shows up as a
    // page-read failure.
    const bool finished = document.forEachPage(stop, [&](int number) {
        // Each page's objects are released before the next page is read.
        if (const std::unique_ptr<PDFPage> page = document.page(number - 1)) {
            const int characters = counts ? (*counts)[static_cast<std::size_t>(number - 1)] : 0;
            pages.push_back(PageFacts{page->metrics(number), characters, page->hasImage()});
        }
        // Returning true goes on to the next page; forEachPage returns false only when it stopped.
        return true;
    });
    if (!finished) {
        return std::nullopt;
    }
    return pages;
}

// The failure of a document that reports no page, or whose pages could not all be read.
std::optional<PageReadFailure> pageReadFailure(int reported, int loaded)
{
    // A document that reports no pages counts as a failure even though none were expected to load.
    if (reported == 0) {
        return PageReadFailure{0, 0};
    }
    // For example, 10 reported and 8 loaded gives {10, 8}, while equal counts give none, which is
    // what makes pageReadComplete true.
    if (reported != loaded) {
        return PageReadFailure{reported, loaded};
    }
    return std::nullopt;
}

// byteSize is an out-parameter so that when a later step throws, the caller's unreadable result
// still carries the size already measured.
FileCheckResult gatherAndEvaluate(const std::filesystem::path& path, const Spec& spec, const StopCheck& stop,
                                  int pageReaders, std::optional<std::int64_t>& byteSize)
{
    // This check runs before the file is touched at all.
    if (stop.stopRequested()) {
        return skippedResult(path);
    }
    const std::string fileName = displayName(path);
    byteSize = fileSize(path);
    // One open gives the encryption state, the permissions and the document.
    PDFOpenedFile opened = openPDF(path, stop);
    // The encryption state is copied because opened.document is later moved into the context.
    const PDFEncryptionState encryption = opened.encryption;
    // A stop during the open gives the skipped result, not a verdict built from a half-opened
    // file.
    if (stop.stopRequested()) {
        return skippedResult(path);
    }

    RuleRunner::Context context;
    context.path = path;
    context.fileName = fileName;
    context.byteSize = byteSize;
    context.encryption = encryption;
    context.permissions = opened.permissions;
    context.stop = stop;
    std::optional<PageReadFailure> failure;
    // A file that needs a user password, is unreadable or has no document skips the structure and
    // page reading, yet its rules still run below on a context with no document or pages.
    if (encryption != PDFEncryptionState::userPasswordRequired &&
        encryption != PDFEncryptionState::unreadable && opened.document) {
        // The structure is read, and qpdf's objects freed and their memory given back, before poppler
        // reads any page text, so that the two libraries' memory never adds up.
        const bool readsFonts = std::any_of(spec.rules.begin(), spec.rules.end(), RuleRunner::readsFonts);
        // False here means the gathering stopped.
        if (!opened.document->gatherStructure(readsFonts, stop)) {
            return skippedResult(path);
        }
        releaseFreeMemory();
        // Page text is extracted only when a rule reads it; otherwise every page's character count
        // is 0.
        const bool readsText = std::any_of(spec.rules.begin(), spec.rules.end(), RuleRunner::readsPageText);
        std::optional<std::vector<PageFacts>> pages =
            readPages(*opened.document, readsText, pageReaders, stop);
        if (!pages) {
            return skippedResult(path);
        }
        // The expected count is the document's own page count and the loaded count is the pages
        // actually read; pageReadFailure compares the two.
        context.expectedPageCount = opened.document->pageCount();
        context.loadedPageCount = static_cast<int>(pages->size());
        context.pages = std::move(*pages);
        failure = pageReadFailure(context.expectedPageCount, context.loadedPageCount);
        // The document is moved in last because pageCount() was read from it above.
        context.document = std::move(opened.document);
    }

    std::vector<RuleOutcome> outcomes;
    outcomes.reserve(spec.rules.size());
    for (const SpecRule& rule : spec.rules) {
        // A stop between rules drops the outcomes gathered so far; no partial result is returned.
        if (stop.stopRequested()) {
            return skippedResult(path);
        }
        outcomes.push_back(RuleRunner::evaluate(rule, context));
    }

    FileCheckResult result;
    result.path = path;
    result.fileName = fileName;
    result.byteSize = byteSize;
    result.pageCount = context.pageCount();
    // A file that is not encrypted-unreadable but still has no document also counts as unreadable,
    // so it concludes "could not be determined" before any outcome is looked at.
    result.conclusion = deriveConclusion(encryption == PDFEncryptionState::userPasswordRequired,
                                         encryption == PDFEncryptionState::unreadable || !context.document,
                                         !failure.has_value(), outcomes);
    result.outcomes = std::move(outcomes);
    result.pageReadFailure = failure;
    return result;
}

} // namespace

FileCheckResult checkFile(const std::filesystem::path& path, const Spec& spec, const StopCheck& stop)
{
    // One page reader: the text is extracted one page at a time.
    return checkFileSplittingPages(path, spec, stop, 1);
}

FileCheckResult checkFileSplittingPages(const std::filesystem::path& path, const Spec& spec,
                                        const StopCheck& stop, int pageReaders)
{
    std::optional<std::int64_t> byteSize;
    try {
        // byteSize lives outside the try so that the size read before a throw survives into the
        // unreadable result.
        return gatherAndEvaluate(path, spec, stop, pageReaders, byteSize);
    } catch (...) {
        // Nothing a damaged file does may escape as an error: the file is one that could not be read.
        return unreadableResult(path, spec, byteSize);
    }
}

std::string displayName(const std::filesystem::path& path)
{
    std::string text = path.string();
    // Trailing slashes are stripped but one character is always kept: "/data/scans/" becomes
    // "/data/scans", whose filename is "scans".
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    // The root's filename is empty, so "/" (and "///", reduced to "/") is shown as itself.
    if (text == "/") {
        return text;
    }
    return std::filesystem::path(text).filename().string();
}

FileCheckResult skippedResult(const std::filesystem::path& path)
{
    FileCheckResult result;
    result.path = path;
    result.fileName = displayName(path);
    result.conclusion = FileConclusion::skipped;
    return result;
}

FileConclusion deriveConclusion(bool passwordRequired, bool unreadable, bool pageReadComplete,
                                const std::vector<RuleOutcome>& outcomes)
{
    // The rows are tried in order. A password-protected file fails the spec whatever its outcomes
    // are, and a blocking failure outweighs incomplete pages: blocking fail plus a page-read
    // failure gives doesNotMatchThisSpec.
    if (passwordRequired) {
        return FileConclusion::doesNotMatchThisSpec;
    }
    if (unreadable) {
        return FileConclusion::couldNotBeDetermined;
    }
    if (hasBlockingOutcome(outcomes, {RuleStatus::fail})) {
        return FileConclusion::doesNotMatchThisSpec;
    }
    // Incomplete pages are decided only after the blocking failures, so a file that passes every
    // read rule still cannot pass when pages are missing.
    if (!pageReadComplete) {
        return FileConclusion::couldNotBeDetermined;
    }
    // Non-blocking outcomes never change the verdict; only blocking ones that are undetermined or
    // not executed keep a file from passing.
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
        // Support is tested before enabled, so an unsupported rule that is turned off reads as
        // notExecuted, and its severity stays at RuleOutcome's default.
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

FileCheckResult unreadableResult(const std::filesystem::path& path, const Spec& spec)
{
    // The size is measured here because this caller has none in hand.
    return unreadableResult(path, spec, fileSize(path));
}

FileCheckResult timeoutResult(const std::filesystem::path& path, const Spec& spec,
                              std::chrono::duration<double> timeout)
{
    // The time-out is shown rounded, for example 29.6 seconds reads "longer than 30 seconds".
    return undeterminedResult(path, spec,
                              "The file took longer than " + NumberText::integer(roundedSeconds(timeout)) +
                                  " seconds to check. It may be too large or damaged.");
}

FileCheckResult undeterminedResult(const std::filesystem::path& path, const Spec& spec,
                                   std::string_view message)
{
    FileCheckResult result;
    result.path = path;
    result.fileName = displayName(path);
    // The size is read again now, so it is unknown when the file is gone or unreadable.
    result.byteSize = fileSize(path);
    result.conclusion = FileConclusion::couldNotBeDetermined;
    result.outcomes = timeoutOutcomes(spec.rules, message);
    return result;
}

} // namespace pallowmere
