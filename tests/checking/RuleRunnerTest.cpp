/*
 * Checks how RuleRunner::evaluate turns one spec rule and a Context into a RuleOutcome, and how
 * the failing status and page read failure reason are worked out. Contexts come from the fakes in
 * one of two forms: page facts with an optional FakePDFDocument, or only an encryption state with
 * no document. Unsupported rules are reported before the enabled flag is looked at, and turned-off
 * rules are not applicable with or without a document. Outcomes are compared whole, so the exact
 * reason texts and the copied severity are fixed here as well as the status. The last test pins
 * NumberText output under a non-C process locale.
 */
#include "checking/RuleRunner.h"

#include "RuleFakes.h"
#include "base/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace pallowmere {
namespace {

using testing::contextWith;
using testing::contextWithoutDocument;
using testing::FakePDFDocument;
using testing::makeRule;
using testing::pageFacts;

// One rule of each evaluated kind, with parameters that would pass a plain one-page Letter file.
std::vector<RuleParams> documentRuleParams()
{
    // Letter is 612 by 792 points. The list holds the rule kinds that need an open document; file
    // size, encryption and file name are left out because they give real results without one.
    return {PageGeometryParams{{AllowedPageSize{612, 792, "Letter"}}, 1, PageOrientation::any},
            TextLayerParams{1, true},
            FontsParams{false},
            AnnotationsParams{true, true},
            MetadataParams{{}, {}},
            PagesParams{std::nullopt, std::nullopt}};
}

TEST(RuleRunnerTest, UnsupportedComesBeforeTurnedOff)
{
    // Average page size and PDF/A are the unsupported kinds. Each is tried both enabled and
    // disabled, and both must give notExecuted, so the unsupported check comes before the enabled
    // flag.
    for (const RuleParams& params :
         {RuleParams{AveragePageSizeParams{1000}}, RuleParams{PdfaParams{PdfaMode::declared}}}) {
        for (const bool enabled : {true, false}) {
            // The third argument of makeRule is the rule's enabled flag, and the second is its
            // severity.
            const SpecRule rule = makeRule(params, std::nullopt, enabled);
            const RuleOutcome outcome = RuleRunner::evaluate(rule, contextWith({pageFacts(1)}));
            EXPECT_EQ(
                outcome,
                (RuleOutcome{
                    rule.id, std::nullopt, RuleStatus::notExecuted, {}, "Not supported in this version."}));
        }
    }
    // A severity that a spec somehow gives an unsupported rule is still copied unchanged.
    const SpecRule rated = makeRule(AveragePageSizeParams{}, Severity::info, false);
    EXPECT_EQ(RuleRunner::evaluate(rated, contextWith({})).severity, Severity::info);
}

TEST(RuleRunnerTest, TurnedOffRuleIsNotApplicableWhateverTheFile)
{
    // The rule is given an advisory severity, and that severity must appear in the outcome even
    // though the rule does no work.
    const SpecRule rule = makeRule(FileSizeParams{10}, Severity::advisory, false);
    // One context has a page and the other has no document at all. Both must give the same
    // outcome, so a turned-off rule never reaches the missing-document reasons.
    for (const RuleRunner::Context& context :
         {contextWith({pageFacts(1)}), contextWithoutDocument(PDFEncryptionState::userPasswordRequired)}) {
        EXPECT_EQ(RuleRunner::evaluate(rule, context),
                  (RuleOutcome{RuleID::fileSize,
                               Severity::advisory,
                               RuleStatus::notApplicable,
                               {},
                               "This rule is turned off in the selected spec."}));
    }
}

TEST(RuleRunnerTest, RulesThatNeedADocumentReportWhyItIsMissing)
{
    struct Case
    {
        PDFEncryptionState encryption;
        const char* reason;
    };
    // Only userPasswordRequired has its own reason. Each of the other three states, including the
    // two that mean readable, is reported as "could not be read" when no document exists.
    const Case cases[] = {
        {PDFEncryptionState::userPasswordRequired, "Not executed: the file requires an open password."},
        {PDFEncryptionState::unreadable, "Not executed: the file could not be read."},
        // Encryption says readable, but the document itself could not be opened.
        {PDFEncryptionState::notEncrypted, "Not executed: the file could not be read."},
        {PDFEncryptionState::ownerPasswordOnly, "Not executed: the file could not be read."},
    };
    for (const Case& c : cases) {
        // Includes a fonts rule that requires nothing and a metadata rule that names no fields.
        for (const RuleParams& params : documentRuleParams()) {
            const SpecRule rule = makeRule(params, Severity::advisory);
            // The streamed rule name shows which rule kind broke the expectation.
            EXPECT_EQ(RuleRunner::evaluate(rule, contextWithoutDocument(c.encryption)),
                      (RuleOutcome{rule.id, Severity::advisory, RuleStatus::notExecuted, {}, c.reason}))
                << textOf(rule.id);
        }
    }
}

TEST(RuleRunnerTest, FileSizeEncryptionAndFileNameNeedNoDocument)
{
    // The context has no document because the file requires an open password, yet these three
    // rules must still give real pass or fail results.
    const RuleRunner::Context context = contextWithoutDocument(PDFEncryptionState::userPasswordRequired);
    EXPECT_EQ(RuleRunner::evaluate(makeRule(FileSizeParams{4096}), context).status, RuleStatus::pass);
    EXPECT_EQ(RuleRunner::evaluate(makeRule(EncryptionParams{}), context).status, RuleStatus::fail);
    EXPECT_EQ(RuleRunner::evaluate(makeRule(FileNameParams{64, true, AllowedChars::ascii}), context).status,
              RuleStatus::pass);
}

TEST(RuleRunnerTest, FailingStatusFollowsSeverity)
{
    // failingStatus maps only blocking to fail; advisory, info and no severity all map to warning.
    EXPECT_EQ(RuleRunner::failingStatus(makeRule(PagesParams{}, Severity::blocking)), RuleStatus::fail);
    EXPECT_EQ(RuleRunner::failingStatus(makeRule(PagesParams{}, Severity::advisory)), RuleStatus::warning);
    EXPECT_EQ(RuleRunner::failingStatus(makeRule(PagesParams{}, Severity::info)), RuleStatus::warning);
    EXPECT_EQ(RuleRunner::failingStatus(makeRule(PagesParams{}, std::nullopt)), RuleStatus::warning);

    // A violation: a 3-page file against a maximum of 1.
    for (const std::optional<Severity> severity :
         {std::optional<Severity>{Severity::blocking}, std::optional<Severity>{Severity::advisory},
          std::optional<Severity>{Severity::info}, std::optional<Severity>{}}) {
        // Three page facts against a maximum of 1 is a violation. The outcome's status must equal
        // failingStatus for the severity, and the severity, including nullopt, must be copied
        // unchanged.
        const RuleOutcome outcome =
            RuleRunner::evaluate(makeRule(PagesParams{std::nullopt, 1}, severity),
                                 contextWith({pageFacts(1), pageFacts(2), pageFacts(3)}));
        EXPECT_EQ(outcome.severity, severity);
        EXPECT_EQ(outcome.status, severity == Severity::blocking ? RuleStatus::fail : RuleStatus::warning);
    }
}

TEST(RuleRunnerTest, PageReadFailureAndItsReason)
{
    auto document = std::make_shared<FakePDFDocument>();
    // A document that reports zero pages counts as a page read failure, even though no page facts
    // are missing.
    document->reportedPageCount = 0;
    RuleRunner::Context empty = contextWith({}, document);
    EXPECT_TRUE(empty.hasPageReadFailure());
    EXPECT_EQ(RuleRunner::pageReadFailureReason(empty),
              "Page read failure: the PDF reports zero pages, so this rule could not be checked.");
    // With no severity given, makeRule makes the rule blocking. A page read failure turns the
    // geometry rule undetermined and gives the failure's reason.
    EXPECT_EQ(
        RuleRunner::evaluate(
            makeRule(PageGeometryParams{{AllowedPageSize{612, 792, "Letter"}}, 0, PageOrientation::any}),
            empty),
        (RuleOutcome{RuleID::pageGeometry,
                     Severity::blocking,
                     RuleStatus::undetermined,
                     {},
                     "Page read failure: the PDF reports zero pages, so this rule could not be checked."}));

    document = std::make_shared<FakePDFDocument>();
    // The document reports 10 pages but only 7 facts exist, so 10 - 7 = 3 pages are reported
    // unread. pageCount follows the document's count of 10, not the number of facts.
    document->reportedPageCount = 10;
    std::vector<PageFacts> seven;
    for (int n = 1; n <= 7; ++n) {
        seven.push_back(pageFacts(n));
    }
    const RuleRunner::Context partial = contextWith(seven, document);
    EXPECT_TRUE(partial.hasPageReadFailure());
    EXPECT_EQ(
        RuleRunner::pageReadFailureReason(partial),
        "Page read failure: 3 of 10 pages could not be read, so this rule could not be checked for every "
        "page.");
    EXPECT_EQ(partial.pageCount(), 10);

    // When the facts match the document, or there is no document, there is no page read failure.
    // Without a document, pageCount() gives no count.
    EXPECT_FALSE(contextWith({pageFacts(1)}).hasPageReadFailure());
    const RuleRunner::Context noDocument = contextWithoutDocument(PDFEncryptionState::unreadable);
    EXPECT_FALSE(noDocument.hasPageReadFailure());
    EXPECT_FALSE(noDocument.pageCount());
}

TEST(RuleRunnerTest, ADefaultStopCheckNeverCancels)
{
    auto document = std::make_shared<FakePDFDocument>();
    document->reportedPageCount = 2;
    document->annotationsByPage = {PDFAnnotationTypes{}, PDFAnnotationTypes{}};
    RuleRunner::Context context = contextWith({pageFacts(1), pageFacts(2)}, document);
    // The fake's stop check is replaced with a default-constructed one, which must let both rules
    // run to the end. With no annotation types on either page, the annotations rule passes.
    context.stop = StopCheck();
    EXPECT_EQ(RuleRunner::evaluate(makeRule(AnnotationsParams{false, false}), context).status,
              RuleStatus::pass);
    // The fonts rule must still reach its own undetermined status on this fake document rather
    // than being stopped.
    EXPECT_EQ(RuleRunner::evaluate(makeRule(FontsParams{true}), context).status, RuleStatus::undetermined);
}

TEST(RuleRunnerTest, NumbersIgnoreTheProcessLocale)
{
    // A German numeric locale would turn "%.1f" into "2,5"; skip quietly where it is not installed.
    const char* german = std::setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(NumberText::oneDecimal(2.5), "2.5");
    // 1,000,001 / 1e6 is 1.000001, which prints as 1.0 with one decimal.
    EXPECT_EQ(NumberText::oneDecimal(1'000'001 / 1e6), "1.0");
    // 0.25 is exact in binary and the expected text rounds it half to even, giving 0.2. 0.35 is
    // stored just below 0.35, so it rounds down to 0.3.
    EXPECT_EQ(NumberText::oneDecimal(0.25), "0.2");
    EXPECT_EQ(NumberText::oneDecimal(0.35), "0.3");
    // 999.96 rounds up and carries into a fourth integer digit.
    EXPECT_EQ(NumberText::oneDecimal(999.96), "1000.0");
    EXPECT_EQ(NumberText::oneDecimal(0.0), "0.0");
    EXPECT_EQ(NumberText::integer(1234567), "1234567");
    EXPECT_EQ(NumberText::integer(-90), "-90");
    // The locale is put back to C only if it was changed, so later tests run under C.
    if (german != nullptr) {
        std::setlocale(LC_ALL, "C");
    }
}

} // namespace
} // namespace pallowmere
