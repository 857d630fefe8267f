/*
 * Tests the result types of a check: the exact text form of RuleStatus and FileConclusion, the
 * labels for conclusions, page read failure messages, how a FileCheckResult picks failed rule
 * codes and a rule's outcome, the counts and sums of a BatchResult, equality across every field,
 * and the payloads of check events. Two helpers build a RuleOutcome with no evidence and no
 * reason, and a FileCheckResult for one fixed path with an optional page count and byte size.
 */
#include "checking/CheckResults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pallowmere {
namespace {

// Severity defaults to blocking but may be passed as nullopt, which the failed-codes test uses.
RuleOutcome outcome(RuleID rule, RuleStatus status, std::optional<Severity> severity = Severity::blocking)
{
    return RuleOutcome{rule, severity, status, {}, std::nullopt};
}

// The result starts with no outcomes; page count and byte size stay empty unless given, and the
// batch sums add nothing for them.
FileCheckResult fileWith(FileConclusion conclusion, std::optional<int> pageCount = std::nullopt,
                         std::optional<std::int64_t> byteSize = std::nullopt)
{
    return FileCheckResult{"/tmp/a.pdf", "a.pdf", byteSize, pageCount, conclusion, {}, std::nullopt};
}

TEST(CheckResultsTest, EnumerationTextsRoundTripAndRejectNearMisses)
{
    // Every case must survive textOf then valueOf, so a new case without its text fails here.
    for (const RuleStatus status : allCases<RuleStatus>()) {
        EXPECT_EQ(valueOf<RuleStatus>(textOf(status)), status);
    }
    for (const FileConclusion conclusion : allCases<FileConclusion>()) {
        EXPECT_EQ(valueOf<FileConclusion>(textOf(conclusion)), conclusion);
    }
    EXPECT_EQ(textOf(RuleStatus::notExecuted), "notExecuted");
    EXPECT_EQ(textOf(FileConclusion::couldNotBeDetermined), "couldNotBeDetermined");
    // valueOf matches exactly and case-sensitively: another case, another word form, an empty
    // string and a trailing space each give an empty optional.
    for (const std::string bad : {"Pass", "passed", "", "PASS", "pass "}) {
        EXPECT_FALSE(valueOf<RuleStatus>(bad)) << bad;
    }
    EXPECT_FALSE(valueOf<FileConclusion>("Skipped"));
    // allCases lists six statuses ending with notApplicable and four conclusions, so a new case
    // must update these counts.
    EXPECT_EQ(allCases<RuleStatus>().size(), 6U);
    EXPECT_EQ(allCases<RuleStatus>().back(), RuleStatus::notApplicable);
    EXPECT_EQ(allCases<FileConclusion>().size(), 4U);
}

TEST(CheckResultsTest, ConclusionLabels)
{
    EXPECT_EQ(label(FileConclusion::passesThisSpec), "Passes this spec");
    EXPECT_EQ(label(FileConclusion::doesNotMatchThisSpec), "Does not match this spec");
    EXPECT_EQ(label(FileConclusion::couldNotBeDetermined), "Could not be determined");
    EXPECT_EQ(label(FileConclusion::skipped), "Skipped");
}

TEST(CheckResultsTest, PageReadFailureMessages)
{
    // A reported count of zero gives the zero-pages message whatever the second number is.
    EXPECT_EQ((PageReadFailure{0, 0}.message()), "Page read failure: the PDF reports zero pages.");
    EXPECT_EQ((PageReadFailure{0, 3}.message()), "Page read failure: the PDF reports zero pages.");
    // For {10, 7} the message names 10 - 7 = 3 unread pages, so the second number counts pages
    // read; {12000, 0} names all 12000.
    EXPECT_EQ((PageReadFailure{10, 7}.message()), "Page read failure: 3 of 10 pages could not be read.");
    EXPECT_EQ((PageReadFailure{12000, 0}.message()),
              "Page read failure: 12000 of 12000 pages could not be read.");
}

TEST(CheckResultsTest, FailedRuleCodesKeepOnlyFailsInOutcomeOrder)
{
    FileCheckResult file = fileWith(FileConclusion::doesNotMatchThisSpec);
    // Only the two fail outcomes give codes, in outcome order: pageGeometry as R03 and fonts as
    // R07. A fail with no severity still counts, while pass, warning, undetermined and
    // notApplicable give nothing.
    file.outcomes = {outcome(RuleID::fileSize, RuleStatus::pass),
                     outcome(RuleID::pageGeometry, RuleStatus::fail),
                     outcome(RuleID::encryption, RuleStatus::warning, Severity::advisory),
                     outcome(RuleID::textLayer, RuleStatus::undetermined),
                     outcome(RuleID::fonts, RuleStatus::fail, std::nullopt),
                     outcome(RuleID::pages, RuleStatus::notApplicable)};
    EXPECT_EQ(file.failedRuleCodes(), (std::vector<std::string>{"R03", "R07"}));

    // Warnings with blocking severity still give no codes.
    file.outcomes = {outcome(RuleID::fonts, RuleStatus::warning),
                     outcome(RuleID::pages, RuleStatus::warning)};
    EXPECT_TRUE(file.failedRuleCodes().empty());
}

TEST(CheckResultsTest, SkippedFileHasNoCodesAndNoOutcomes)
{
    const FileCheckResult skipped = fileWith(FileConclusion::skipped);
    EXPECT_TRUE(skipped.failedRuleCodes().empty());
    for (const RuleID rule : allCases<RuleID>()) {
        EXPECT_FALSE(skipped.outcome(rule));
    }
}

TEST(CheckResultsTest, OutcomeForRuleIsTheFirstMatch)
{
    FileCheckResult file = fileWith(FileConclusion::passesThisSpec);
    RuleOutcome first = outcome(RuleID::pages, RuleStatus::pass);
    first.reason = "first";
    // Two outcomes for pages are present; outcome(rule) returns the first one, told apart by its
    // reason.
    file.outcomes = {outcome(RuleID::fileSize, RuleStatus::pass), first,
                     outcome(RuleID::pages, RuleStatus::fail)};
    EXPECT_EQ(file.outcome(RuleID::pages), first);
    EXPECT_FALSE(file.outcome(RuleID::fonts));
}

TEST(CheckResultsTest, BatchCountsAndSums)
{
    BatchResult empty;
    // An empty batch counts no file in any of the four groups and sums to zero.
    EXPECT_EQ(empty.passedCount() + empty.failedCount() + empty.undeterminedCount() + empty.skippedCount(),
              0);
    EXPECT_EQ(empty.totalPages(), 0);
    EXPECT_EQ(empty.totalBytes(), 0);

    BatchResult batch;
    batch.files = {fileWith(FileConclusion::passesThisSpec, 3, 1000),
                   fileWith(FileConclusion::doesNotMatchThisSpec, std::nullopt, std::nullopt),
                   fileWith(FileConclusion::doesNotMatchThisSpec, 5, 24),
                   fileWith(FileConclusion::couldNotBeDetermined), fileWith(FileConclusion::skipped)};
    // Each count takes only files with its conclusion, so the five files split 1, 2, 1 and 1.
    EXPECT_EQ(batch.passedCount(), 1);
    EXPECT_EQ(batch.failedCount(), 2);
    EXPECT_EQ(batch.undeterminedCount(), 1);
    EXPECT_EQ(batch.skippedCount(), 1);
    // Pages are 3 + 5 = 8 and bytes are 1000 + 24 = 1024; files without a page count or size add
    // nothing.
    EXPECT_EQ(batch.totalPages(), 8);
    EXPECT_EQ(batch.totalBytes(), 1024);
}

TEST(CheckResultsTest, TotalBytesBeyondThirtyTwoBitsAndAtTheLimit)
{
    BatchResult batch;
    // Two files of three billion bytes sum to six billion, past what 32 bits hold.
    batch.files = {fileWith(FileConclusion::passesThisSpec, 1, 3'000'000'000),
                   fileWith(FileConclusion::passesThisSpec, 1, 3'000'000'000)};
    EXPECT_EQ(batch.totalBytes(), 6'000'000'000);
    // Adding the int64 maximum to six billion would overflow; the expected total stops at the
    // maximum.
    batch.files.push_back(
        fileWith(FileConclusion::passesThisSpec, 1, std::numeric_limits<std::int64_t>::max()));
    EXPECT_EQ(batch.totalBytes(), std::numeric_limits<std::int64_t>::max());
}

TEST(CheckResultsTest, EqualityComparesEveryFieldIncludingFullDetail)
{
    // Evidence keeps a masked detail and the full detail side by side, and equality must compare
    // both.
    const RuleEvidence masked{EvidenceKind::field, std::nullopt, "author", "author: I***l",
                              "author: Internal"};
    RuleEvidence other = masked;
    EXPECT_EQ(masked, other);
    other.fullDetail = std::nullopt;
    EXPECT_NE(masked, other);

    BatchResult a;
    a.duration = std::chrono::milliseconds(1500);
    BatchResult b = a;
    EXPECT_EQ(a, b);
    // Only startedAt differs, by one second, and the two batches must compare unequal.
    b.startedAt += std::chrono::seconds(1);
    EXPECT_NE(a, b);
}

TEST(CheckResultsTest, EventsCarryTheirPayloads)
{
    // started carries the total number of files; fileFinished carries the whole file result.
    const CheckEvent started = CheckEvent::started(7);
    ASSERT_TRUE(std::holds_alternative<CheckEvent::Started>(started.payload));
    EXPECT_EQ(std::get<CheckEvent::Started>(started.payload).total, 7);

    const CheckEvent finished = CheckEvent::fileFinished(fileWith(FileConclusion::skipped));
    ASSERT_TRUE(std::holds_alternative<CheckEvent::FileFinished>(finished.payload));
    EXPECT_EQ(std::get<CheckEvent::FileFinished>(finished.payload).result.fileName, "a.pdf");
}

} // namespace
} // namespace pallowmere
