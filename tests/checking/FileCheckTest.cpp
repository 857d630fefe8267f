/*
 * Tests the per-file check and how it reaches a `FileConclusion`. It covers the precedence table
 * in `deriveConclusion`, the fixed results for timed-out and skipped files, and `checkFile` run on
 * generated PDFs: readable, password-protected, owner-only encrypted, not a PDF, missing, and
 * claiming more pages than they hold. It also checks that no rule's outcome changes when another
 * rule forces text extraction. Two engine tests run `checkFile` through `CheckEngine`. The helpers
 * below build outcomes, rules whose id comes from their params, a five-rule filing spec and
 * text-only PDFs.
 */
#include "checking/FileCheck.h"

#include "EngineTestSupport.h"
#include "PDFFixtureBuilder.h"
#include "PDFFixtureEncryption.h"
#include "RuleFakes.h"
#include "checking/CheckEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

namespace pallowmere {
namespace {

using namespace std::chrono_literals;

using testing::PDFFixtureBuilder;
using testing::PDFFixtureFile;
using testing::PDFFixturePage;

// Sets only severity and status, the two values the conclusion table rows vary; every other field
// keeps its default.
RuleOutcome outcome(std::optional<Severity> severity, RuleStatus status)
{
    RuleOutcome result;
    result.severity = severity;
    result.status = status;
    return result;
}

// The rule id is derived from the params, so a test cannot give a rule params of one kind and an
// id of another.
SpecRule rule(RuleParams params, bool enabled, std::optional<Severity> severity)
{
    SpecRule result;
    result.id = ruleID(params);
    result.enabled = enabled;
    result.severity = severity;
    // The id must be computed before this move, because `params` is left moved-from afterwards.
    result.params = std::move(params);
    return result;
}

// Size, encryption and page count block; the text layer only advises; the average page size is never
// evaluated.
Spec filingSpec()
{
    Spec spec = testing::engineTestSpec();
    // Tests index outcomes by position, so this order matters: index 1 is the unsupported average
    // page size rule, index 2 is encryption (erased in the owner-only test) and index 4 is pages
    // (replaced through `back()`).
    spec.rules = {
        rule(FileSizeParams{10'000'000}, true, Severity::blocking),
        rule(AveragePageSizeParams{}, true, std::nullopt),
        rule(EncryptionParams{}, true, Severity::blocking),
        rule(TextLayerParams{1, false}, true, Severity::advisory),
        rule(PagesParams{1, std::nullopt}, true, Severity::blocking),
    };
    return spec;
}

// Every page carries the same sentence, so the text layer rule finds text on every page.
std::string textPdf(int pages)
{
    PDFFixturePage page;
    page.text = {"Motion to dismiss, page text."};
    PDFFixtureBuilder builder;
    builder.addPages(pages, page);
    return builder.build();
}

// Passes a newly constructed `StopCheck`, so these direct calls run the check without any outside
// stop.
FileCheckResult check(const std::filesystem::path& path, const Spec& spec)
{
    return checkFile(path, spec, StopCheck());
}

TEST(ConclusionTest, TheFirstRowThatAppliesDecides)
{
    using S = RuleStatus;
    const auto blocking = Severity::blocking;
    struct Row
    {
        const char* name;
        bool passwordRequired;
        bool unreadable;
        bool pageReadComplete;
        std::vector<RuleOutcome> outcomes;
        FileConclusion expected;
    };
    // Rows follow the precedence of the conditions, and each row is built so that every higher
    // condition is false. Row 2 sets unreadable together with a blocking fail and still expects
    // couldNotBeDetermined, so unreadability outranks a fail. Row 3 shows a blocking fail
    // outranking an incomplete page read. Row 4 shows that an incomplete read with only passes is
    // still undetermined.
    const std::vector<Row> rows = {
        {"password wins over everything", true, true, false, {}, FileConclusion::doesNotMatchThisSpec},
        {"unreadable", false, true, true, {outcome(blocking, S::fail)}, FileConclusion::couldNotBeDetermined},
        {"blocking fail outweighs page-read failure",
         false,
         false,
         false,
         {outcome(blocking, S::undetermined), outcome(blocking, S::fail)},
         FileConclusion::doesNotMatchThisSpec},
        {"page-read failure",
         false,
         false,
         false,
         {outcome(blocking, S::pass)},
         FileConclusion::couldNotBeDetermined},
        {"blocking undetermined",
         false,
         false,
         true,
         {outcome(blocking, S::undetermined)},
         FileConclusion::couldNotBeDetermined},
        {"blocking not executed",
         false,
         false,
         true,
         {outcome(blocking, S::notExecuted)},
         FileConclusion::couldNotBeDetermined},
        {"advisory and info problems never count",
         false,
         false,
         true,
         {outcome(Severity::advisory, S::fail), outcome(Severity::info, S::undetermined),
          outcome(std::nullopt, S::notExecuted), outcome(Severity::advisory, S::warning)},
         FileConclusion::passesThisSpec},
        {"blocking warning and not applicable pass",
         false,
         false,
         true,
         {outcome(blocking, S::warning), outcome(blocking, S::notApplicable)},
         FileConclusion::passesThisSpec},
        {"no outcomes", false, false, true, {}, FileConclusion::passesThisSpec},
    };
    for (const Row& row : rows) {
        // The row name is streamed so that a failure names its row instead of a loop index.
        EXPECT_EQ(deriveConclusion(row.passwordRequired, row.unreadable, row.pageReadComplete, row.outcomes),
                  row.expected)
            << row.name;
    }
}

TEST(TimeoutResultTest, EveryRuleGetsItsTimeoutOutcome)
{
    Spec spec = testing::engineTestSpec();
    // The four rules cover one case each. An enabled supported rule gets the timeout message. An
    // enabled unsupported rule gets notExecuted with its severity dropped. A disabled rule gets
    // notApplicable and keeps its severity. A disabled unsupported rule gets notExecuted, so the
    // unsupported case is decided before the disabled one.
    spec.rules = {
        rule(FileSizeParams{}, true, Severity::blocking),
        rule(AveragePageSizeParams{}, true, Severity::advisory),
        rule(PageGeometryParams{}, false, Severity::advisory),
        rule(PdfaParams{}, false, std::nullopt),
    };
    // 1234 bytes that are not a PDF: the byte size comes from the file on disk, while the page
    // count stays empty because nothing is parsed.
    PDFFixtureFile file(std::string(1234, 'x'), "slow.pdf");
    const FileCheckResult result = timeoutResult(file.path(), spec, 120s);

    EXPECT_EQ(result.path, file.path());
    EXPECT_EQ(result.fileName, "slow.pdf");
    EXPECT_EQ(result.byteSize, 1234);
    EXPECT_EQ(result.pageCount, std::nullopt);
    EXPECT_EQ(result.pageReadFailure, std::nullopt);
    EXPECT_EQ(result.conclusion, FileConclusion::couldNotBeDetermined);
    const std::string message =
        "The file took longer than 120 seconds to check. It may be too large or damaged.";
    ASSERT_EQ(result.outcomes.size(), 4U);
    EXPECT_EQ(result.outcomes[0],
              (RuleOutcome{RuleID::fileSize, Severity::blocking, RuleStatus::undetermined, {}, message}));
    EXPECT_EQ(result.outcomes[1], (RuleOutcome{RuleID::averagePageSize,
                                               std::nullopt,
                                               RuleStatus::notExecuted,
                                               {},
                                               "Not supported in this version."}));
    EXPECT_EQ(result.outcomes[2], (RuleOutcome{RuleID::pageGeometry,
                                               Severity::advisory,
                                               RuleStatus::notApplicable,
                                               {},
                                               "This rule is turned off in the selected spec."}));
    EXPECT_EQ(
        result.outcomes[3],
        (RuleOutcome{
            RuleID::pdfa, std::nullopt, RuleStatus::notExecuted, {}, "Not supported in this version."}));

    // A spec with no rules yields no outcomes. A path that does not exist yields an empty byte
    // size rather than an error.
    EXPECT_TRUE(timeoutOutcomes({}, message).empty());
    EXPECT_EQ(timeoutResult("/nowhere/gone.pdf", spec, 120s).byteSize, std::nullopt);
}

TEST(TimeoutResultTest, SecondsAreRoundedHalfAwayFromZero)
{
    Spec spec = testing::engineTestSpec();
    spec.rules = {rule(PagesParams{}, true, Severity::blocking)};
    // 2.5 gives "3", not the "2" that round-half-to-even would give. NaN falls back to "0". 1e300
    // is clamped to the largest 64-bit signed value instead of overflowing.
    for (const auto& [timeout, seconds] :
         std::vector<std::pair<double, std::string>>{{119.4, "119"},
                                                     {0.5, "1"},
                                                     {2.5, "3"},
                                                     {0.01, "0"},
                                                     {120, "120"},
                                                     {std::nan(""), "0"},
                                                     {1e300, "9223372036854775807"}}) {
        EXPECT_EQ(timeoutResult("/a.pdf", spec, std::chrono::duration<double>(timeout)).outcomes[0].reason,
                  "The file took longer than " + seconds +
                      " seconds to check. It may be too large or damaged.");
    }
}

TEST(SkippedResultTest, HoldsOnlyThePathAndItsName)
{
    // Positional aggregate: only the path, the name taken from it and the skipped conclusion are
    // set; sizes, page data and outcomes stay empty.
    EXPECT_EQ(skippedResult("/cases/brief.pdf"), (FileCheckResult{"/cases/brief.pdf",
                                                                  "brief.pdf",
                                                                  std::nullopt,
                                                                  std::nullopt,
                                                                  FileConclusion::skipped,
                                                                  {},
                                                                  std::nullopt}));
    // A trailing slash still yields the last named component, the root yields "/" itself, and
    // spaces and upper-case extensions are kept.
    EXPECT_EQ(displayName("/cases/folder/"), "folder");
    EXPECT_EQ(displayName("/"), "/");
    EXPECT_EQ(displayName("/cases/Scan 1.PDF"), "Scan 1.PDF");
}

TEST(FileCheckTest, AReadableFileIsCheckedRuleByRuleInSpecOrder)
{
    PDFFixtureFile file(textPdf(2), "motion.pdf");
    const Spec spec = filingSpec();
    const FileCheckResult result = check(file.path(), spec);
    EXPECT_EQ(result.fileName, "motion.pdf");
    EXPECT_EQ(result.byteSize, static_cast<std::int64_t>(std::filesystem::file_size(file.path())));
    EXPECT_EQ(result.pageCount, 2);
    EXPECT_EQ(result.pageReadFailure, std::nullopt);
    EXPECT_EQ(result.conclusion, FileConclusion::passesThisSpec);
    ASSERT_EQ(result.outcomes.size(), spec.rules.size());
    for (std::size_t i = 0; i < spec.rules.size(); ++i) {
        EXPECT_EQ(result.outcomes[i].rule, spec.rules[i].id);
    }
    // The average page size rule is enabled but unsupported, so it reports notExecuted. Because
    // its severity is empty, it does not stop the file from passing.
    EXPECT_EQ(result.outcomes[1].status, RuleStatus::notExecuted);
    // Two pages satisfy the minimum of one page.
    EXPECT_EQ(result.outcomes[4].status, RuleStatus::pass);
}

TEST(FileCheckTest, AFileThatNeedsAPasswordDoesNotMatchWhateverItsOutcomes)
{
    testing::PDFFixtureEncryption encryption;
    encryption.userPassword = "secret";
    PDFFixtureFile file(testing::encryptPdf(textPdf(1), encryption), "sealed.pdf");
    // The spec with no rules shows that needing a password alone decides doesNotMatchThisSpec.
    // Pages are never opened, but the byte size is still read and every rule still gets an
    // outcome.
    for (const Spec& spec : {filingSpec(), testing::engineTestSpec()}) {
        const FileCheckResult result = check(file.path(), spec);
        EXPECT_EQ(result.conclusion, FileConclusion::doesNotMatchThisSpec);
        EXPECT_EQ(result.pageCount, std::nullopt);
        EXPECT_EQ(result.pageReadFailure, std::nullopt);
        EXPECT_TRUE(result.byteSize.has_value());
        EXPECT_EQ(result.outcomes.size(), spec.rules.size());
    }
}

TEST(FileCheckTest, AFileEncryptedOnlyForItsOwnerIsCheckedLikeAnyOther)
{
    testing::PDFFixtureEncryption encryption;
    // Default encryption sets no user password, so the file opens without one.
    PDFFixtureFile file(testing::encryptPdf(textPdf(1), encryption), "owner.pdf");
    Spec spec = filingSpec();
    // With the blocking encryption rule removed, the encryption alone cannot decide the result.
    spec.rules.erase(spec.rules.begin() + 2); // without the encryption rule
    const FileCheckResult result = check(file.path(), spec);
    EXPECT_EQ(result.pageCount, 1);
    EXPECT_EQ(result.conclusion, FileConclusion::passesThisSpec);
}

TEST(FileCheckTest, AFileThatIsNoPdfCouldNotBeDetermined)
{
    PDFFixtureFile garbage("this is not a PDF at all", "garbage.pdf");
    const FileCheckResult damaged = check(garbage.path(), filingSpec());
    EXPECT_EQ(damaged.conclusion, FileConclusion::couldNotBeDetermined);
    EXPECT_EQ(damaged.pageCount, std::nullopt);
    // 24 is the length of the text written into the file.
    EXPECT_EQ(damaged.byteSize, 24);
    EXPECT_EQ(damaged.outcomes.size(), filingSpec().rules.size());

    // A missing file still gets its name from the path, but it has no size.
    const FileCheckResult missing = check(garbage.path().parent_path() / "missing.pdf", filingSpec());
    EXPECT_EQ(missing.conclusion, FileConclusion::couldNotBeDetermined);
    EXPECT_EQ(missing.byteSize, std::nullopt);
    EXPECT_EQ(missing.fileName, "missing.pdf");
}

TEST(FileCheckTest, PagesThatCannotBeReadLeaveAPageReadFailure)
{
    PDFFixturePage page;
    page.text = {"Exhibit"};
    PDFFixtureBuilder claimsThree;
    // The file holds two pages but its page count claims three.
    claimsThree.addPages(2, page).count("3");
    PDFFixtureFile file(claimsThree.build(), "short.pdf");

    const FileCheckResult result = check(file.path(), filingSpec());
    // The claimed 3 is the expected count and the 2 pages actually read is the second value;
    // `pageCount` reports the claimed figure.
    EXPECT_EQ(result.pageReadFailure, (PageReadFailure{3, 2}));
    EXPECT_EQ(result.pageCount, 3);
    EXPECT_EQ(result.conclusion, FileConclusion::couldNotBeDetermined);

    Spec atMostOnePage = filingSpec();
    // A blocking pages rule that fails (at most one page, against a claimed three) outranks the
    // page-read failure, as in row 3 of the conclusion table.
    atMostOnePage.rules.back() = rule(PagesParams{std::nullopt, 1}, true, Severity::blocking);
    EXPECT_EQ(check(file.path(), atMostOnePage).conclusion, FileConclusion::doesNotMatchThisSpec);

    // Would not end for a long time if the pages were looped over up to the claimed count.
    PDFFixtureBuilder inflated;
    // A claim of two billion pages must be reported without the check reading that many.
    inflated.addPages(2, page).count("2000000000");
    PDFFixtureFile huge(inflated.build(), "inflated.pdf");
    const FileCheckResult claimed = check(huge.path(), testing::engineTestSpec());
    ASSERT_TRUE(claimed.pageReadFailure);
    EXPECT_EQ(claimed.pageReadFailure->expectedPages, 2000000000);
    EXPECT_EQ(claimed.conclusion, FileConclusion::couldNotBeDetermined);

    PDFFixtureBuilder empty;
    PDFFixtureFile none(empty.build(), "empty.pdf");
    const FileCheckResult zero = check(none.path(), testing::engineTestSpec());
    // Zero pages with zero claimed still counts as a page-read failure, so the file stays
    // undetermined.
    EXPECT_EQ(zero.pageReadFailure, (PageReadFailure{0, 0}));
    EXPECT_EQ(zero.pageCount, 0);
    EXPECT_EQ(zero.conclusion, FileConclusion::couldNotBeDetermined);
}

// The check extracts page text only when a rule reads it, so each rule must decide alike whether or
// not another rule in the spec makes the text be read.
TEST(FileCheckTest, EachRuleDecidesAloneAsItDoesBesideARuleThatReadsText)
{
    PDFFixturePage text;
    text.text = {"Exhibit A"};
    PDFFixturePage scan;
    scan.images = 1;
    // Fonts inherited from further up than the font scan looks, but found by the text extraction.
    PDFFixturePage textWithoutFontResources = text;
    // Fonts sit on an ancestor 16 levels up, beyond the depth the font scan searches but within
    // reach of text extraction.
    textWithoutFontResources.ancestors = 16;
    textWithoutFontResources.resourcesOnAncestor = 16;
    PDFFixturePage blank;
    const std::vector<std::pair<std::string, PDFFixturePage>> pages = {
        {"text", text}, {"scan", scan}, {"no-font-resources", textWithoutFontResources}, {"blank", blank}};
    // One set of params per rule kind, including both text layer and both font variants, so each
    // runs alone against each page kind.
    const std::vector<RuleParams> rules = {
        FileSizeParams{10'000'000},
        EncryptionParams{},
        TextLayerParams{3, false},
        TextLayerParams{1, true},
        FontsParams{true},
        FontsParams{false},
        AnnotationsParams{false, false},
        MetadataParams{{"Title"}, {}},
        PagesParams{1, 2},
        PageGeometryParams{{AllowedPageSize{612, 792, "Letter"}}, 1, PageOrientation::any},
    };
    // This advisory text layer rule is appended only to force text extraction.
    const SpecRule textReader = rule(TextLayerParams{1, false}, true, Severity::advisory);
    for (const auto& [name, page] : pages) {
        PDFFixtureBuilder builder;
        builder.addPage(page);
        PDFFixtureFile file(builder.build(), name + ".pdf");
        for (const RuleParams& params : rules) {
            Spec alone = testing::engineTestSpec();
            alone.rules = {rule(params, true, Severity::blocking)};
            Spec beside = alone;
            // The beside spec differs from the alone spec only in this appended reader, so any
            // difference in the first outcome comes from the text being read.
            beside.rules.push_back(textReader);
            const FileCheckResult aloneResult = check(file.path(), alone);
            const FileCheckResult besideResult = check(file.path(), beside);
            ASSERT_EQ(aloneResult.outcomes.size(), 1u);
            ASSERT_EQ(besideResult.outcomes.size(), 2u);
            // The rule id is printed as an integer so a failure shows which rule changed.
            EXPECT_EQ(aloneResult.outcomes[0], besideResult.outcomes[0])
                << name << " rule " << static_cast<int>(ruleID(params));
        }
    }
}

TEST(FileCheckTest, ALargeFileThatOutlastsItsTimeoutGetsTheTimeoutResult)
{
    // 3000 pages keep the check busy long enough for the zero timeout to expire first.
    PDFFixtureFile file(textPdf(3000), "record.pdf");
    const Spec spec = filingSpec();
    // A spec made in code has no document for a worker to read, so the check runs in this process.
    CheckEngine engine(spec, {.concurrency = 1, .fileTimeout = 0s, .work = checkFile});
    auto stream = engine.run({file.path()});
    stream->next(); // started
    const std::optional<CheckEvent> finished = stream->next();
    ASSERT_TRUE(finished);
    // The expected message is the one built for a zero-second timeout.
    EXPECT_EQ(std::get<CheckEvent::FileFinished>(finished->payload).result,
              timeoutResult(file.path(), spec, 0s));
    stream.reset(); // the work stops at its next stop point
}

TEST(FileCheckTest, TheEngineChecksRealFilesEndToEnd)
{
    PDFFixtureFile good(textPdf(1), "good.pdf");
    // A PDF header with nothing after it cannot be read, so the file is undetermined.
    PDFFixtureFile garbage("%PDF-1.7 broken", "broken.pdf");
    testing::PDFFixtureEncryption encryption;
    encryption.userPassword = "secret";
    PDFFixtureFile sealed(testing::encryptPdf(textPdf(1), encryption), "sealed.pdf");

    // Two workers run on three files, so the files can finish out of order.
    CheckEngine engine(filingSpec(), {.concurrency = 2, .work = checkFile});
    auto stream = engine.run({good.path(), garbage.path(), sealed.path()});
    std::optional<BatchResult> batch;
    // Drains the stream until `next()` yields nothing, keeping the batch from the Finished event.
    while (auto event = stream->next()) {
        if (auto* finished = std::get_if<CheckEvent::Finished>(&event->payload)) {
            batch = finished->batch;
        }
    }
    ASSERT_TRUE(batch);
    // The expected conclusions are indexed in input order even though two workers ran
    // concurrently.
    ASSERT_EQ(batch->files.size(), 3U);
    EXPECT_EQ(batch->files[0].conclusion, FileConclusion::passesThisSpec);
    EXPECT_EQ(batch->files[1].conclusion, FileConclusion::couldNotBeDetermined);
    EXPECT_EQ(batch->files[2].conclusion, FileConclusion::doesNotMatchThisSpec);
}

} // namespace
} // namespace pallowmere
