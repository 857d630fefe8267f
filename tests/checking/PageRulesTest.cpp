/*
 * Runs RuleRunner::evaluate on four rules: page geometry, text layer, fonts and annotations. Each
 * uses page facts and a fake PDF document from RuleFakes, and the test compares the resulting
 * RuleOutcome's status, evidence and reason with the expected one. documentWithPages sets only the
 * page count the document reports. Passing fewer page facts than that makes the rules report a
 * page read failure, unless a violation found on a read page decides first. The cases also fix
 * several details: where evidence stops at twenty items, when the stop check is polled, and how
 * many font scans and annotation reads the fake document sees.
 */
#include "RuleFakes.h"
#include "checking/RuleRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pallowmere {
namespace {

using testing::contextWith;
using testing::FakePDFDocument;
using testing::item;
using testing::makeRule;
using testing::pageFacts;

// Allowed sizes give width and height in points, then a name. Letter landscape is Letter with the
// two sides swapped.
const AllowedPageSize letter{612, 792, "Letter"};
const AllowedPageSize legal{612, 1008, "Legal"};
const AllowedPageSize letterLandscape{792, 612, "Letter landscape"};

// Only the reported page count is set. The page facts given to contextWith are the pages actually
// read, so a count above their number leaves pages unread.
std::shared_ptr<FakePDFDocument> documentWithPages(int count)
{
    auto document = std::make_shared<FakePDFDocument>();
    document->reportedPageCount = count;
    return document;
}

// pageGeometry --------------------------------------------------------------------------------------

TEST(PageRulesTest, PageGeometryDetails)
{
    // A case with no detail expects a pass with one summary item. A case with a detail expects a
    // failure whose single item is on page 1 and carries that detail.
    struct Case
    {
        const char* name;
        PageFacts page;
        PageGeometryParams params;
        std::optional<std::string> detail; // none: the page matches
    };
    // The distance to a size is the larger of the width and height differences. For 595.276 ×
    // 841.89 against Letter, the differences are 16.724 and 49.89, so the detail shows 49.9. For
    // 613.5 × 790.5, both differences are 1.5, equal to the tolerance, which passes. Letter
    // against Legal gives 1008 − 792 = 216.
    const Case cases[] = {
        {"letter against legal",
         pageFacts(1, 612, 792),
         {{legal}, 1, PageOrientation::any},
         "612.0 \u00d7 792.0 pt, rotation 0; nearest allowed Legal is 216.0 pt away"},
        {"difference equal to the tolerance",
         pageFacts(1, 613.5, 790.5),
         {{letter}, 1.5, PageOrientation::any},
         std::nullopt},
        {"0.4 pt wider with no tolerance",
         pageFacts(1, 612.4, 792),
         {{letter}, 0, PageOrientation::any},
         "612.4 \u00d7 792.0 pt, rotation 0; nearest allowed Letter is 0.4 pt away"},
        {"no allowed sizes",
         pageFacts(1, 612, 792),
         {{}, 36, PageOrientation::any},
         "612.0 \u00d7 792.0 pt, rotation 0"},
        // Turned pages arrive swapped: they match a landscape size, not the upright one.
        {"turned page, upright size",
         pageFacts(1, 792, 612, 500, false, 90),
         {{letter}, 1, PageOrientation::any},
         "792.0 \u00d7 612.0 pt, rotation 90; nearest allowed Letter is 180.0 pt away"},
        {"turned page, landscape size",
         pageFacts(1, 792, 612, 500, false, 90),
         {{letter, letterLandscape}, 1, PageOrientation::landscape},
         std::nullopt},
        {"right size, wrong orientation",
         pageFacts(1, 792, 612, 500, false, -90),
         {{letterLandscape}, 0, PageOrientation::portrait},
         "792.0 \u00d7 612.0 pt, rotation -90; nearest allowed Letter landscape is 0.0 pt away; orientation "
         "must "
         "be portrait"},
        {"square page is portrait",
         pageFacts(1, 600, 600),
         {{AllowedPageSize{600, 600, "Square"}}, 0, PageOrientation::portrait},
         std::nullopt},
        {"square page is not landscape",
         pageFacts(1, 600, 600),
         {{}, 0, PageOrientation::landscape},
         "600.0 \u00d7 600.0 pt, rotation 0; orientation must be landscape"},
        // Among equal distances the earliest size is named.
        {"tie keeps the earliest",
         pageFacts(1, 700, 900),
         {{AllowedPageSize{600, 900, "First"}, AllowedPageSize{700, 1000, "Second"}},
          1,
          PageOrientation::any},
         "700.0 \u00d7 900.0 pt, rotation 0; nearest allowed First is 100.0 pt away"},
        {"strictly nearer later size",
         pageFacts(1, 612, 1000),
         {{letter, legal}, 1, PageOrientation::any},
         "612.0 \u00d7 1000.0 pt, rotation 0; nearest allowed Legal is 8.0 pt away"},
        {"rounding of odd sizes",
         pageFacts(1, 595.276, 841.89),
         {{letter}, 2, PageOrientation::any},
         "595.3 \u00d7 841.9 pt, rotation 0; nearest allowed Letter is 49.9 pt away"},
    };
    // A size within tolerance can still fail on orientation, and the detail then ends with
    // "orientation must be …". A square page counts as portrait, so it passes a portrait rule and
    // fails a landscape one.
    for (const Case& c : cases) {
        const RuleOutcome outcome =
            RuleRunner::evaluate(makeRule(c.params, Severity::blocking), contextWith({c.page}));
        if (!c.detail) {
            EXPECT_EQ(
                outcome,
                (RuleOutcome{RuleID::pageGeometry,
                             Severity::blocking,
                             RuleStatus::pass,
                             {item(EvidenceKind::pageGeometry, {}, {}, "All pages match an allowed size.")},
                             std::nullopt}))
                << c.name;
        } else {
            EXPECT_EQ(outcome, (RuleOutcome{RuleID::pageGeometry,
                                            Severity::blocking,
                                            RuleStatus::fail,
                                            {item(EvidenceKind::pageGeometry, 1, {}, *c.detail)},
                                            "One or more pages do not match an allowed size."}))
                << c.name;
        }
    }
}

TEST(PageRulesTest, PageGeometryCapsEvidenceAtTwentyPages)
{
    std::vector<PageFacts> pages;
    for (int n = 1; n <= 25; ++n) {
        pages.push_back(pageFacts(n, 612, 1008));
    }
    // Advisory severity turns the failure into a warning. Only the first twenty failing pages, 1
    // to 20, are kept as evidence.
    const RuleOutcome outcome = RuleRunner::evaluate(
        makeRule(PageGeometryParams{{letter}, 1, PageOrientation::any}, Severity::advisory),
        contextWith(pages));
    EXPECT_EQ(outcome.status, RuleStatus::warning);
    ASSERT_EQ(outcome.evidence.size(), 20U);
    EXPECT_EQ(outcome.evidence.front().page, 1);
    EXPECT_EQ(outcome.evidence.back().page, 20);
}

TEST(PageRulesTest, PageGeometryViolationOutranksPageReadFailure)
{
    const PageGeometryParams params{{letter}, 1, PageOrientation::any};
    // 3 pages reported, 2 read: the read pages match, so the failure decides.
    const RuleOutcome unread = RuleRunner::evaluate(
        makeRule(params), contextWith({pageFacts(1), pageFacts(2)}, documentWithPages(3)));
    EXPECT_EQ(unread,
              (RuleOutcome{RuleID::pageGeometry,
                           Severity::blocking,
                           RuleStatus::undetermined,
                           {},
                           "Page read failure: 1 of 3 pages could not be read, so this rule could not be "
                           "checked for every page."}));
    // With page 2 the wrong size, the violation on a read page decides over the unread third page,
    // giving fail rather than undetermined.
    const RuleOutcome violated = RuleRunner::evaluate(
        makeRule(params), contextWith({pageFacts(1), pageFacts(2, 612, 1008)}, documentWithPages(3)));
    EXPECT_EQ(violated.status, RuleStatus::fail);
}

// textLayer -----------------------------------------------------------------------------------------

struct TextPage
{
    // Character count of the page's text layer, and whether the page contains an image.
    int characters;
    bool image;
};

// Builds Letter-sized page facts numbered from 1. reportedPages defaults to the number of specs; a
// larger value leaves the extra pages unread.
RuleOutcome textLayerOutcome(const std::vector<TextPage>& spec, TextLayerParams params,
                             std::optional<int> reportedPages = std::nullopt)
{
    std::vector<PageFacts> pages;
    for (std::size_t i = 0; i < spec.size(); ++i) {
        pages.push_back(pageFacts(static_cast<int>(i) + 1, 612, 792, spec[i].characters, spec[i].image));
    }
    auto document = documentWithPages(reportedPages.value_or(static_cast<int>(pages.size())));
    return RuleRunner::evaluate(makeRule(params), contextWith(pages, document));
}

// text has enough characters and no image, scanned has an image and no text, ocr has both, and
// blank has neither.
constexpr TextPage text{800, false};
constexpr TextPage scanned{0, true};
constexpr TextPage ocr{900, true};
constexpr TextPage blank{0, false};

const char* const undeterminedReason =
    "One or more pages have no text layer. Pallowmere cannot verify a scanned page, "
    "so the result is undetermined rather than a failure.";

TEST(PageRulesTest, TextLayerScannedPages)
{
    const TextLayerParams params{50, true};

    // The only image-only page is the last one, and every other page is text only. The rule
    // passes, but still lists page 3 and gives a reason asking to confirm the court's rule.
    EXPECT_EQ(
        textLayerOutcome({text, text, scanned}, params),
        (RuleOutcome{RuleID::textLayer,
                     Severity::blocking,
                     RuleStatus::pass,
                     {item(EvidenceKind::page, 3, {},
                           "No text layer; the last page may be a scanned signature page.")},
                     "The last page has no text layer. It may be a scanned signature page, which some courts "
                     "allow; confirm the rule for this filing."}));
    // A trailing blank page does not make the scanned page the last one.
    EXPECT_EQ(textLayerOutcome({text, scanned, blank}, params).status, RuleStatus::undetermined);

    // An image-only page that is not last makes the outcome undetermined, with one item per
    // image-only page.
    EXPECT_EQ(textLayerOutcome({scanned, text, text}, params),
              (RuleOutcome{RuleID::textLayer,
                           Severity::blocking,
                           RuleStatus::undetermined,
                           {item(EvidenceKind::page, 1, {}, "No text layer; page contains an image")},
                           undeterminedReason}));
    EXPECT_EQ(textLayerOutcome({text, scanned, scanned}, params),
              (RuleOutcome{RuleID::textLayer,
                           Severity::blocking,
                           RuleStatus::undetermined,
                           {item(EvidenceKind::page, 2, {}, "No text layer; page contains an image"),
                            item(EvidenceKind::page, 3, {}, "No text layer; page contains an image")},
                           undeterminedReason}));
    // Text, image with text, scanned last page: not every other page is text only.
    EXPECT_EQ(textLayerOutcome({text, ocr, scanned}, params).status, RuleStatus::undetermined);
    // A lone scanned page has no text pages beside it.
    EXPECT_EQ(textLayerOutcome({scanned}, params).status, RuleStatus::undetermined);
    // An image with a little text, below the minimum, is an image-only page, not a text failure.
    EXPECT_EQ(textLayerOutcome({text, TextPage{10, true}}, params).status, RuleStatus::pass);
}

TEST(PageRulesTest, TextLayerImageOnlyEvidenceIsCappedAtTwenty)
{
    std::vector<TextPage> pages(25, scanned);
    pages.insert(pages.begin(), text);
    // With a minimum of 1, page 1 passes and pages 2 to 26 are image-only. Evidence stops at
    // twenty items, pages 2 to 21.
    const RuleOutcome outcome = textLayerOutcome(pages, TextLayerParams{1, false});
    EXPECT_EQ(outcome.status, RuleStatus::undetermined);
    ASSERT_EQ(outcome.evidence.size(), 20U);
    EXPECT_EQ(outcome.evidence.front().page, 2);
    EXPECT_EQ(outcome.evidence.back().page, 21);
}

TEST(PageRulesTest, TextLayerOCRAndBlankPages)
{
    // Every page has both an image and enough text. The outcome is undetermined, with one field
    // item instead of per-page items.
    EXPECT_EQ(
        textLayerOutcome({ocr, ocr}, TextLayerParams{50, false}),
        (RuleOutcome{
            RuleID::textLayer,
            Severity::blocking,
            RuleStatus::undetermined,
            {item(EvidenceKind::field, {}, "textLayer", "Every page contains an image and a text layer.")},
            "Every page contains an image and a text layer. Pallowmere cannot tell whether the text "
            "was added by OCR to a scanned document, which this rule may not allow."}));
    // With a minimum of 0, an image without any text counts as image and text layer.
    EXPECT_EQ(textLayerOutcome({scanned}, TextLayerParams{0, false}).evidence.at(0).field, "textLayer");

    // With these parameters, blank pages are allowed, so an all-blank document passes with a
    // summary item.
    const RuleOutcome allBlank = textLayerOutcome({blank, blank}, TextLayerParams{50, true});
    EXPECT_EQ(allBlank, (RuleOutcome{RuleID::textLayer,
                                     Severity::blocking,
                                     RuleStatus::pass,
                                     {item(EvidenceKind::page, {}, {},
                                           "Every page has a text layer or is an allowed blank page.")},
                                     std::nullopt}));
}

TEST(PageRulesTest, TextLayerFailures)
{
    // Page 2 has 12 characters against a minimum of 50, and page 3 is blank, which these
    // parameters do not allow. Each failing page gets its own item, and the failure outranks
    // nothing else here.
    EXPECT_EQ(textLayerOutcome({text, TextPage{12, false}, blank}, TextLayerParams{50, false}),
              (RuleOutcome{RuleID::textLayer,
                           Severity::blocking,
                           RuleStatus::fail,
                           {item(EvidenceKind::page, 2, {}, "12 characters; minimum is 50"),
                            item(EvidenceKind::page, 3, {}, "Blank page with no text and no image")},
                           "One or more pages have no usable text layer."}));

    // Blank-page evidence is not capped; the walk stops at the next page with content.
    std::vector<TextPage> pages(30, blank);
    // Thirty blank pages give thirty items, past the cap of twenty that applies elsewhere.
    EXPECT_EQ(textLayerOutcome(pages, TextLayerParams{1, false}).evidence.size(), 30U);
    pages.push_back(text);
    pages.push_back(TextPage{0, false});
    pages.push_back(TextPage{3, false});
    // Page 31 has content and 30 items are held, so pages 32 and 33 are not looked at.
    const RuleOutcome stopped = textLayerOutcome(pages, TextLayerParams{5, false});
    EXPECT_EQ(stopped.evidence.size(), 30U);
    EXPECT_EQ(stopped.evidence.back().page, 30);

    // Pages that are thin but not blank, at 2 characters against 5, are capped at twenty items,
    // unlike blank pages.
    std::vector<TextPage> thin(25, TextPage{2, false});
    EXPECT_EQ(textLayerOutcome(thin, TextLayerParams{5, true}).evidence.size(), 20U);
}

TEST(PageRulesTest, TextLayerPageReadFailureComesBeforeTheScanVerdicts)
{
    // Two pages read out of five reported gives 5 − 2 = 3 unread. The read failure is reported
    // although the scanned last page would otherwise pass.
    EXPECT_EQ(textLayerOutcome({text, scanned}, TextLayerParams{50, true}, 5).reason,
              "Page read failure: 3 of 5 pages could not be read, so this rule could not be checked for "
              "every page.");
    // A document that reports no pages.
    EXPECT_EQ(textLayerOutcome({}, TextLayerParams{50, true}).reason,
              "Page read failure: the PDF reports zero pages, so this rule could not be checked.");
}

// fonts ---------------------------------------------------------------------------------------------

RuleRunner::Context fontContext(std::vector<PDFFontUsage> fonts, int characters = 500, int reportedPages = 1)
{
    // One read Letter page with the given character count. The fonts are placed on the fake
    // document, and reportedPages above 1 leaves pages unread.
    auto document = documentWithPages(reportedPages);
    document->fonts = std::move(fonts);
    return contextWith({pageFacts(1, 612, 792, characters)}, document);
}

TEST(PageRulesTest, FontsOutcomes)
{
    const SpecRule rule = makeRule(FontsParams{true});
    // No fonts and no characters pass with a field item. One character with no fonts is
    // undetermined, because text is present but nothing could be inspected.
    EXPECT_EQ(RuleRunner::evaluate(rule, fontContext({}, 0)),
              (RuleOutcome{RuleID::fonts,
                           Severity::blocking,
                           RuleStatus::pass,
                           {item(EvidenceKind::field, {}, "fonts", "No font resources found.")},
                           std::nullopt}));
    EXPECT_EQ(
        RuleRunner::evaluate(rule, fontContext({}, 1)),
        (RuleOutcome{RuleID::fonts,
                     Severity::blocking,
                     RuleStatus::undetermined,
                     {},
                     "Text is present but no font resources could be inspected, so font embedding could "
                     "not be verified."}));
    // Text on a read page outranks the page-read failure; without text the failure decides.
    EXPECT_EQ(RuleRunner::evaluate(rule, fontContext({}, 1, 2)).status, RuleStatus::undetermined);
    EXPECT_EQ(RuleRunner::evaluate(rule, fontContext({}, 0, 2)).reason,
              "Page read failure: 1 of 2 pages could not be read, so this rule could not be checked for "
              "every page.");

    // Only non-embedded usages become items, each on its page and named by the font. Helvetica
    // without a descriptor gets the standard-font note; Garamond, with a descriptor, gets the
    // plain note. The embedded Helvetica on page 4 adds nothing.
    const std::vector<PDFFontUsage> mixed{{"ABCDEF+Garamond", true, true, 1},
                                          {"Helvetica", false, false, 2},
                                          {"Garamond", false, true, 3},
                                          {"Helvetica", true, true, 4}};
    EXPECT_EQ(
        RuleRunner::evaluate(rule, fontContext(mixed)),
        (RuleOutcome{
            RuleID::fonts,
            Severity::blocking,
            RuleStatus::fail,
            {item(EvidenceKind::page, 2, "Helvetica",
                  "Helvetica is not embedded (no FontDescriptor; standard font, usually safe to render)"),
             item(EvidenceKind::page, 3, "Garamond", "Garamond is not embedded")},
            "One or more fonts are not embedded."}));

    // Two embedded usages on one page still count as 2 in the summary.
    const std::vector<PDFFontUsage> embedded{{"A", true, true, 1}, {"B", true, true, 1}};
    EXPECT_EQ(RuleRunner::evaluate(rule, fontContext(embedded)),
              (RuleOutcome{RuleID::fonts,
                           Severity::blocking,
                           RuleStatus::pass,
                           {item(EvidenceKind::field, {}, "fonts", "2 font(s) found; all are embedded.")},
                           std::nullopt}));
    // All fonts are embedded, but 2 of 3 pages are unread, so the outcome is undetermined rather
    // than a pass.
    EXPECT_EQ(RuleRunner::evaluate(rule, fontContext(embedded, 500, 3)).status, RuleStatus::undetermined);
}

TEST(PageRulesTest, FontsNotRequiredDoesNotScan)
{
    RuleRunner::Context context = fontContext({{"Helvetica", false, false, 1}});
    EXPECT_EQ(RuleRunner::evaluate(makeRule(FontsParams{false}), context),
              (RuleOutcome{RuleID::fonts,
                           Severity::blocking,
                           RuleStatus::notApplicable,
                           {},
                           "This spec does not require embedded fonts."}));
    // fontScans stays 0: when embedding is not required, the document's fonts are never scanned.
    EXPECT_EQ(std::static_pointer_cast<const FakePDFDocument>(context.document)->fontScans, 0);
}

TEST(PageRulesTest, FontsEvidenceCappedAtTwenty)
{
    std::vector<PDFFontUsage> fonts;
    for (int i = 0; i < 25; ++i) {
        // Twenty-five non-embedded fonts, F0 to F24, on pages 1 to 25. The twenty items kept end
        // with F19.
        fonts.push_back({"F" + std::to_string(i), false, true, i + 1});
    }
    const RuleOutcome outcome = RuleRunner::evaluate(makeRule(FontsParams{true}), fontContext(fonts));
    ASSERT_EQ(outcome.evidence.size(), 20U);
    EXPECT_EQ(outcome.evidence.back().field, "F19");
}

TEST(PageRulesTest, FontsCancelledDuringTheScan)
{
    // The flag is shared through a shared_ptr, so the hook the fake runs inside the scan is what
    // makes the stop check true. The rule then reports notExecuted with "Cancelled." although a
    // non-embedded font was found.
    auto cancelled = std::make_shared<bool>(false);
    RuleRunner::Context context = fontContext({{"Helvetica", false, false, 1}});
    // The context holds a const document, so the fake is cast back to non-const to install the
    // scan hook.
    auto document = std::const_pointer_cast<FakePDFDocument>(
        std::static_pointer_cast<const FakePDFDocument>(context.document));
    document->duringFontScan = [cancelled] { *cancelled = true; };
    context.stop = StopCheck([cancelled] { return *cancelled; });
    EXPECT_EQ(RuleRunner::evaluate(makeRule(FontsParams{true}), context),
              (RuleOutcome{RuleID::fonts, Severity::blocking, RuleStatus::notExecuted, {}, "Cancelled."}));
}

// annotations ---------------------------------------------------------------------------------------

PDFAnnotationTypes types(std::initializer_list<std::optional<std::string>> list)
{
    // Each entry is one annotation's type. An entry with no value is reported as Unknown.
    return PDFAnnotationTypes(list);
}

TEST(PageRulesTest, AnnotationsCountedByTypeInScalarOrder)
{
    auto document = documentWithPages(2);
    // Page 2 mixes types, a missing type, and two spellings of Popup that differ only in case.
    document->annotationsByPage = {types({"Link"}), types({"Square", "Highlight", "Square", std::nullopt,
                                                           "Link", "Widget", "popup", "Popup"})};
    const RuleRunner::Context context = contextWith({pageFacts(1), pageFacts(2)}, document);
    // Link and Widget give no items here. The other types are counted per page and listed in byte
    // order of their names: uppercase before lowercase, so Popup and popup are separate items,
    // with Unknown between them.
    EXPECT_EQ(RuleRunner::evaluate(makeRule(AnnotationsParams{false, true}), context),
              (RuleOutcome{RuleID::annotations,
                           Severity::blocking,
                           RuleStatus::fail,
                           {item(EvidenceKind::page, 2, "Highlight", "Highlight \u00d7 1"),
                            item(EvidenceKind::page, 2, "Popup", "Popup \u00d7 1"),
                            item(EvidenceKind::page, 2, "Square", "Square \u00d7 2"),
                            item(EvidenceKind::page, 2, "Unknown", "Unknown \u00d7 1"),
                            item(EvidenceKind::page, 2, "popup", "popup \u00d7 1")},
                           "The file contains annotations or form fields that this spec does not allow."}));
    // Form fields are counted even when other annotations are allowed.
    EXPECT_EQ(RuleRunner::evaluate(makeRule(AnnotationsParams{true, false}), context).evidence,
              (std::vector{item(EvidenceKind::page, 2, "Widget", "Widget \u00d7 1")}));
    EXPECT_EQ(RuleRunner::evaluate(makeRule(AnnotationsParams{true, true}), context),
              (RuleOutcome{RuleID::annotations,
                           Severity::blocking,
                           RuleStatus::pass,
                           {item(EvidenceKind::page, {}, {}, "No disallowed annotations or form fields.")},
                           std::nullopt}));
}

TEST(PageRulesTest, AnnotationsPagesArePositionsInTheDocument)
{
    // Page 2 could not be read for its facts, and page 3 cannot be obtained at all.
    auto document = documentWithPages(4);
    // Annotation items are numbered by position in the document. Page 2 has no page facts but its
    // Ink is still reported as page 2, while page 3's missing list adds nothing.
    document->annotationsByPage = {types({}), types({"Ink"}), std::nullopt, types({"Stamp"})};
    const RuleRunner::Context context = contextWith({pageFacts(1), pageFacts(4)}, document);
    const RuleOutcome outcome = RuleRunner::evaluate(makeRule(AnnotationsParams{false, false}), context);
    EXPECT_EQ(outcome.evidence, (std::vector{item(EvidenceKind::page, 2, "Ink", "Ink \u00d7 1"),
                                             item(EvidenceKind::page, 4, "Stamp", "Stamp \u00d7 1")}));
    // Nothing disallowed: the unread pages make the outcome undetermined.
    document->annotationsByPage = {types({"Link"}), types({}), std::nullopt, types({})};
    // Pages 2 and 3 lack page facts, so with nothing disallowed, 2 of 4 pages count as unread.
    EXPECT_EQ(RuleRunner::evaluate(makeRule(AnnotationsParams{false, false}), context).reason,
              "Page read failure: 2 of 4 pages could not be read, so this rule could not be checked for "
              "every page.");
}

TEST(PageRulesTest, AnnotationsReadOnlyThePagesTheFileHolds)
{
    // The document claims two billion pages but holds two page objects. Only those two are read
    // for annotations, and the count of unread pages is 2000000000 − 2.
    auto document = documentWithPages(2'000'000'000);
    document->pageObjects = 2;
    document->annotationsByPage = {types({"Ink"}), types({})};
    RuleRunner::Context context = contextWith({pageFacts(1), pageFacts(2)}, document);
    int polls = 0;
    context.stop = StopCheck([&polls] {
        ++polls;
        return false;
    });
    EXPECT_EQ(RuleRunner::evaluate(makeRule(AnnotationsParams{false, false}), context).evidence,
              (std::vector{item(EvidenceKind::page, 1, "Ink", "Ink \u00d7 1")}));
    EXPECT_EQ(document->annotationReads, 2);
    // Before page 1, after page 1, and after page 2, which is not the last page the file claims.
    EXPECT_EQ(polls, 3);

    document->annotationsByPage = {types({}), types({})};
    EXPECT_EQ(
        RuleRunner::evaluate(makeRule(AnnotationsParams{false, false}), context).reason,
        "Page read failure: 1999999998 of 2000000000 pages could not be read, so this rule could not be "
        "checked for every page.");

    // A cancellation that arrives while the last page the file holds is read still stops the rule,
    // also when the file holds no page object at all.
    struct Case
    {
        int pageObjects;
        int pollsBeforeCancel;
    };
    // With two page objects, the third poll, taken after page 2, cancels. With none, the second
    // poll does. Either way the rule reports Cancelled rather than a page read failure.
    for (const Case c : {Case{2, 2}, Case{0, 1}}) {
        document->pageObjects = c.pageObjects;
        polls = 0;
        context.stop = StopCheck([&polls, c] { return ++polls > c.pollsBeforeCancel; });
        EXPECT_EQ(
            RuleRunner::evaluate(makeRule(AnnotationsParams{false, false}), context),
            (RuleOutcome{RuleID::annotations, Severity::blocking, RuleStatus::notExecuted, {}, "Cancelled."}))
            << c.pageObjects;
    }
}

TEST(PageRulesTest, AnnotationsStopAtTwentyItemsMidPage)
{
    auto document = documentWithPages(3);
    PDFAnnotationTypes many;
    // Fifteen types, Atype to Otype, on each page.
    for (char c = 'A'; c <= 'O'; ++c) {
        many.push_back(std::string(1, c) + "type");
    }
    document->annotationsByPage = {many, many, many};
    std::vector<PageFacts> pages{pageFacts(1), pageFacts(2), pageFacts(3)};
    const RuleOutcome outcome =
        RuleRunner::evaluate(makeRule(AnnotationsParams{false, false}), contextWith(pages, document));
    // Page 1 gives 15 items, and page 2 adds Atype to Etype to reach 20. The walk stops there, so
    // page 3 is never read and annotationReads is 2.
    ASSERT_EQ(outcome.evidence.size(), 20U);
    EXPECT_EQ(outcome.evidence.back(), item(EvidenceKind::page, 2, "Etype", "Etype \u00d7 1"));
    EXPECT_EQ(document->annotationReads, 2);
}

TEST(PageRulesTest, AnnotationsZeroPagesAndCancellation)
{
    // A document reporting zero pages is undetermined at once, without polling the stop check.
    auto empty = documentWithPages(0);
    RuleRunner::Context context = contextWith({}, empty);
    int polls = 0;
    context.stop = StopCheck([&polls] {
        ++polls;
        return true;
    });
    EXPECT_EQ(
        RuleRunner::evaluate(makeRule(AnnotationsParams{false, false}), context),
        (RuleOutcome{RuleID::annotations,
                     Severity::blocking,
                     RuleStatus::undetermined,
                     {},
                     "Page read failure: the PDF reports zero pages, so this rule could not be checked."}));
    EXPECT_EQ(polls, 0);

    // Cancelled after page 2 of 3: the evidence of pages 1 and 2 is dropped.
    auto document = documentWithPages(3);
    document->annotationsByPage = {types({"Ink"}), types({"Ink"}), types({"Ink"})};
    context = contextWith({pageFacts(1), pageFacts(2), pageFacts(3)}, document);
    // polls is reset after the lambda is installed; the lambda captures it by reference, so
    // counting starts from 0. Poll 3, after page 2, cancels.
    context.stop = StopCheck([&polls] { return ++polls == 3; });
    polls = 0;
    EXPECT_EQ(
        RuleRunner::evaluate(makeRule(AnnotationsParams{false, false}), context),
        (RuleOutcome{RuleID::annotations, Severity::blocking, RuleStatus::notExecuted, {}, "Cancelled."}));
    EXPECT_EQ(document->annotationReads, 2);

    // Polled before page 1 and between pages, never after the last.
    polls = 0;
    // Three pages give three polls: before page 1, after page 1 and after page 2.
    context.stop = StopCheck([&polls] {
        ++polls;
        return false;
    });
    EXPECT_EQ(RuleRunner::evaluate(makeRule(AnnotationsParams{false, false}), context).status,
              RuleStatus::fail);
    EXPECT_EQ(polls, 3);

    // A stop that is true at the first poll cancels the rule before any page is read.
    context.stop = StopCheck([] { return true; });
    EXPECT_EQ(RuleRunner::evaluate(makeRule(AnnotationsParams{false, false}), context).reason, "Cancelled.");
}

} // namespace
} // namespace pallowmere
