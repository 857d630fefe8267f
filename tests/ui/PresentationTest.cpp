/*
 * Tests the pure text and tone mapping in Presentation, with no widgets involved. It covers rule
 * titles, status labels and tones, severity and source badges, threshold summaries and the detail
 * lines of a result row. Specs start from the built-in "us-cacd-efiling" spec, and small helpers
 * alter a copy so that only the flag under test decides the outcome. Each case table pairs an
 * input with its exact expected string, so the examples double as the format rules.
 */
#include "ui/Presentation.h"

#include "specs/SpecLoader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pallowmere {
namespace {

using namespace Presentation;

// The court spec as shipped: R01 and R05 court rules, the rest baseline, R02, R06 and R09 turned off.
Spec courtSpec()
{
    // Returns by value, so each test can change its own copy freely.
    return SpecLoader::loadBuiltIn("us-cacd-efiling");
}

SpecRule& ruleOf(Spec& spec, RuleID id)
{
    // Indexes rules by RuleID's numeric value, so it relies on the spec listing one rule per id in
    // RuleID order. at() throws if the list is shorter.
    return spec.rules.at(static_cast<std::size_t>(id));
}

// Every rule a court rule, so only the flags under test decide the badges.
Spec allCourtRules(SourceVerification verifiedBy, bool userProvided)
{
    // Because every origin is court, only verifiedBy and isUserProvided can change the badges.
    Spec spec = courtSpec();
    spec.source.verifiedBy = verifiedBy;
    spec.isUserProvided = userProvided;
    for (SpecRule& rule : spec.rules) {
        rule.origin = RuleOrigin::court;
    }
    return spec;
}

SpecRule enabledRule(RuleParams params)
{
    SpecRule rule;
    // The id is derived from the params' type, so a rule and its params cannot disagree.
    rule.id = ruleID(params);
    rule.enabled = true;
    rule.params = std::move(params);
    return rule;
}

TEST(PresentationTest, RuleTitlesStatusLabelsAndTones)
{
    // Titles are listed in RuleID order, so entry i is the title of the rule whose value is i.
    const std::vector<std::string> titles{"File size",      "Average page size", "Page size and orientation",
                                          "Encryption",     "Text layer",        "PDF/A",
                                          "Embedded fonts", "Annotations",       "Document metadata",
                                          "File name",      "Page count"};
    for (RuleID rule : allCases<RuleID>()) {
        EXPECT_EQ(title(rule), titles.at(static_cast<std::size_t>(rule)));
    }

    struct StatusCase
    {
        RuleStatus status;
        std::string label;
        StatusTone tone;
    };
    // Warning and undetermined share orange, and not executed and not applicable are both dimmed.
    const std::vector<StatusCase> statuses{
        {RuleStatus::pass, "Pass", StatusTone::green},
        {RuleStatus::fail, "Fail", StatusTone::red},
        {RuleStatus::warning, "Warning", StatusTone::orange},
        {RuleStatus::undetermined, "Undetermined", StatusTone::orange},
        {RuleStatus::notExecuted, "Not executed", StatusTone::dimmed},
        {RuleStatus::notApplicable, "Not applicable", StatusTone::dimmed},
    };
    for (const StatusCase& expected : statuses) {
        EXPECT_EQ(label(expected.status), expected.label);
        EXPECT_EQ(tone(expected.status), expected.tone) << expected.label;
    }

    EXPECT_EQ(tone(FileConclusion::passesThisSpec), StatusTone::green);
    EXPECT_EQ(tone(FileConclusion::doesNotMatchThisSpec), StatusTone::red);
    EXPECT_EQ(tone(FileConclusion::couldNotBeDetermined), StatusTone::orange);
    EXPECT_EQ(tone(FileConclusion::skipped), StatusTone::dimmed);

    EXPECT_EQ(severityBadge(Severity::blocking), "Blocking");
    EXPECT_EQ(severityBadge(Severity::advisory), "Advisory");
    EXPECT_EQ(severityBadge(Severity::info), "Info");
    // A missing severity reads as a rule the version does not support.
    EXPECT_EQ(severityBadge(std::nullopt), "Not supported");
}

TEST(PresentationTest, CourtBadgesNeedABuiltInSpecVerifiedByAnOfficialDocument)
{
    struct Case
    {
        const char* name;
        Spec spec;
        std::string specBadge;
        std::string ruleBadge;
    };
    // Only a built-in spec verified by an official document earns the court badge. Importing the
    // spec or any other verification drops both the spec and every rule to Baseline, even with all
    // origins set to court.
    const std::vector<Case> cases{
        {"official, built in", allCourtRules(SourceVerification::officialDocument, false), "Court-published",
         "Court-published"},
        {"official, imported", allCourtRules(SourceVerification::officialDocument, true), "Baseline",
         "Baseline"},
        {"operator review", allCourtRules(SourceVerification::operatorReview, false), "Baseline", "Baseline"},
        {"not verified", allCourtRules(SourceVerification::none, false), "Baseline", "Baseline"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sourceBadge(c.spec), c.specBadge) << c.name;
        for (const SpecRule& rule : c.spec.rules) {
            EXPECT_EQ(sourceBadge(rule, c.spec), c.ruleBadge) << c.name << " " << shortCode(rule.id);
        }
    }
    // An imported spec therefore reports no court-published rules at all.
    EXPECT_TRUE(courtPublishedRules(allCourtRules(SourceVerification::officialDocument, true)).empty());
}

TEST(PresentationTest, SpecBadgeCountsOnlyEnabledRules)
{
    Spec spec = courtSpec();
    // The shipped spec mixes court and baseline rules. Its court rules come back in spec order as
    // file size and text layer.
    EXPECT_EQ(sourceBadge(spec), "Court rules + baseline");
    std::vector<RuleID> court;
    for (const SpecRule& rule : courtPublishedRules(spec)) {
        court.push_back(rule.id);
    }
    EXPECT_EQ(court, (std::vector<RuleID>{RuleID::fileSize, RuleID::textLayer}));

    // Turning every enabled baseline rule off leaves only court rules.
    for (SpecRule& rule : spec.rules) {
        // Disabling every non-court rule leaves the court rules as the only enabled ones.
        if (rule.origin != RuleOrigin::court) {
            rule.enabled = false;
        }
    }
    EXPECT_EQ(sourceBadge(spec), "Court-published");

    // A turned-off court rule keeps its own badge, but no longer counts for the spec.
    ruleOf(spec, RuleID::fileSize).enabled = false;
    ruleOf(spec, RuleID::textLayer).enabled = false;
    // With both court rules also off, no enabled rule is court, so the spec falls back to
    // Baseline. The rule itself keeps its badge, and its summary reports that it is disabled.
    EXPECT_EQ(sourceBadge(spec), "Baseline");
    EXPECT_EQ(sourceBadge(ruleOf(spec, RuleID::fileSize), spec), "Court-published");
    EXPECT_EQ(thresholdSummary(ruleOf(spec, RuleID::fileSize)), "Not enabled in this spec");
}

TEST(PresentationTest, ThresholdSummaries)
{
    struct Case
    {
        RuleParams params;
        std::string summary;
    };
    // The size cases divide bytes by 1,000,000 to one decimal, so 1,048,576 gives 1.0 and 49,999
    // gives 0.0. In these cases 50,000 rounds up to 0.1, while exactly 250,000 gives 0.2. An empty
    // page-size list leaves a leading space before the tolerance.
    const std::vector<Case> cases{
        {FileSizeParams{}, "No size limit"},
        {FileSizeParams{10'000'000}, "Max 10.0 MB"},
        {FileSizeParams{1'048'576}, "Max 1.0 MB"},
        {FileSizeParams{50'000}, "Max 0.1 MB"},
        {FileSizeParams{250'000}, "Max 0.2 MB"},
        {FileSizeParams{49'999}, "Max 0.0 MB"},
        {AveragePageSizeParams{200'000}, "Not supported in this version"},
        {PageGeometryParams{{{612, 792, "Letter"}, {595, 842, "A4"}}, 2, PageOrientation::portrait},
         "Letter, A4 \u00B12.0 pt \u00B7 portrait orientation"},
        {PageGeometryParams{{}, 0.5, PageOrientation::any}, " \u00B10.5 pt \u00B7 any orientation"},
        {PageGeometryParams{{{612, 792, "Letter"}}, 0.1, PageOrientation::landscape},
         "Letter \u00B10.1 pt \u00B7 landscape orientation"},
        {EncryptionParams{EncryptionPolicy::reject, true, true}, "Encrypted files are rejected"},
        {TextLayerParams{1, true}, "At least 1 character(s) per page"},
        {TextLayerParams{1500, false}, "At least 1500 character(s) per page"},
        {PdfaParams{PdfaMode::declared}, "Not supported in this version"},
        {FontsParams{true}, "Fonts must be embedded"},
        {FontsParams{false}, "Embedding not required"},
        {AnnotationsParams{false, true}, "Annotations not allowed \u00B7 form fields allowed"},
        {AnnotationsParams{true, false}, "Annotations allowed \u00B7 form fields not allowed"},
        {MetadataParams{}, "Required: none \u00B7 Forbidden: none"},
        {MetadataParams{{"Title", "Author"}, {"Creator"}},
         "Required: Title, Author \u00B7 Forbidden: Creator"},
        {FileNameParams{100, false, AllowedChars::ascii}, "Max 100 characters \u00B7 ascii characters"},
        {FileNameParams{50, true, AllowedChars::latin1},
         "Max 50 characters \u00B7 no spaces \u00B7 latin1 characters"},
        {PagesParams{}, "Minimum none \u00B7 maximum none"},
        {PagesParams{1, 2000}, "Minimum 1 \u00B7 maximum 2000"},
    };
    for (const Case& c : cases) {
        // Each params value is wrapped in an enabled rule, since a disabled rule summarises as not
        // enabled.
        EXPECT_EQ(thresholdSummary(enabledRule(c.params)), c.summary);
    }
}

TEST(PresentationTest, ResultRowDetails)
{
    struct SizeCase
    {
        std::optional<std::int64_t> bytes;
        std::string text;
    };
    // Below 1,000,000 bytes sizes read in whole KB, so 1,499 gives 1 KB and 999,999 gives 1000 KB.
    // From 1,000,000 they switch to MB with one decimal, and a missing size is an em dash.
    const std::vector<SizeCase> sizes{
        {std::nullopt, "\u2014"},    {0, "0 KB"},           {1'499, "1 KB"},
        {999'999, "1000 KB"},        {1'000'000, "1.0 MB"}, {34'950'000, "35.0 MB"},
        {2'460'000'000, "2460.0 MB"}};
    for (const SizeCase& c : sizes) {
        EXPECT_EQ(sizeText(c.bytes), c.text);
    }
    // Page counts keep the plural form for 1 as well.
    EXPECT_EQ(pagesText(1), "1 pages");
    EXPECT_EQ(pagesText(std::nullopt), "\u2014 pages");

    const auto outcome = [](RuleID rule, RuleStatus status, std::optional<Severity> severity) {
        return RuleOutcome{rule, severity, status, {}, std::nullopt};
    };
    // 2,345,678 bytes reads 2.3 MB. Failed codes R03 and R10 are listed regardless of severity,
    // even Info. The undetermined text layer is left out, and warnings include the one with no
    // severity.
    FileCheckResult result;
    result.byteSize = 2'345'678;
    result.pageCount = 12;
    result.pageReadFailure = PageReadFailure{12, 10};
    // Outcomes in spec order; a code is listed whatever its severity, undetermined ones are not.
    result.outcomes = {outcome(RuleID::pageGeometry, RuleStatus::fail, Severity::blocking),
                       outcome(RuleID::textLayer, RuleStatus::undetermined, Severity::blocking),
                       outcome(RuleID::fonts, RuleStatus::warning, Severity::advisory),
                       outcome(RuleID::metadata, RuleStatus::warning, std::nullopt),
                       outcome(RuleID::fileName, RuleStatus::fail, Severity::info)};
    EXPECT_EQ(resultDetails(result), (std::vector<TonedText>{{"12 pages", StatusTone::dimmed},
                                                             {"2.3 MB", StatusTone::dimmed},
                                                             {"Page read failure", StatusTone::orange},
                                                             {"Failed: R03, R10", StatusTone::red},
                                                             {"Warnings: R07, R09", StatusTone::orange}}));

    // A default result has no size, page count or outcomes, so only the two dashed facts remain.
    const FileCheckResult skipped;
    EXPECT_EQ(resultDetails(skipped),
              (std::vector<TonedText>{{"\u2014 pages", StatusTone::dimmed}, {"\u2014", StatusTone::dimmed}}));
}

} // namespace
} // namespace pallowmere
