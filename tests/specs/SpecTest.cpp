/*
 * Tests Spec's summary and reporting methods on specs built in memory. rulesOf lays out rule rows
 * in allCases<RuleID>() order, and specWith wraps those rows with a fixed id, a verification level
 * and the user-provided flag. Each test compares the exact strings or values Spec returns, so any
 * wording change in ruleOriginSummary or notCheckedItems must be matched here.
 */
#include "specs/Spec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pallowmere {
namespace {

// Eleven rules in RuleID order, each enabled or not with the given origin.
std::vector<SpecRule> rulesOf(const std::vector<std::pair<bool, RuleOrigin>>& rows)
{
    std::vector<SpecRule> rules;
    // Rows must not outnumber the RuleID cases, because row i takes the i-th id. Every call in
    // this file passes exactly eleven rows.
    for (std::size_t index = 0; index < rows.size(); ++index) {
        SpecRule rule;
        rule.id = allCases<RuleID>()[index];
        rule.enabled = rows[index].first;
        rule.origin = rows[index].second;
        rules.push_back(rule);
    }
    return rules;
}

// The id "some-court" matches no court-specific entry, so notCheckedItems adds only the generic
// items unless a test overwrites the id.
Spec specWith(std::vector<SpecRule> rules, SourceVerification verifiedBy, bool userProvided)
{
    Spec spec;
    spec.id = "some-court";
    spec.rules = std::move(rules);
    spec.source.verifiedBy = verifiedBy;
    spec.isUserProvided = userProvided;
    return spec;
}

// Court origin counts as court-published only when verification is officialDocument and
// isUserProvided is false. Otherwise enabled court rows join the baseline count: mixed under
// operatorReview turns 9 court plus 1 baseline into 10 baseline. Disabled rows count as not run
// whatever their origin.
TEST(SpecTest, RuleOriginSummaryCountsCourtRulesOnlyForOfficialBuiltInSpecs)
{
    constexpr auto court = RuleOrigin::court;
    constexpr auto baseline = RuleOrigin::baseline;
    constexpr auto user = RuleOrigin::user;
    // 9 enabled court rules, 1 enabled baseline rule, 1 disabled court rule.
    const auto mixed = rulesOf({{true, court},
                                {false, court},
                                {true, court},
                                {true, court},
                                {true, court},
                                {true, baseline},
                                {true, court},
                                {true, court},
                                {true, court},
                                {true, court},
                                {true, court}});
    const auto allCourt = rulesOf(std::vector<std::pair<bool, RuleOrigin>>(11, {true, court}));
    const auto allOff = rulesOf(std::vector<std::pair<bool, RuleOrigin>>(11, {false, court}));
    const auto onlyUser = rulesOf({{true, user},
                                   {false, court},
                                   {true, user},
                                   {false, court},
                                   {false, court},
                                   {false, court},
                                   {false, court},
                                   {false, court},
                                   {false, court},
                                   {false, court},
                                   {false, court}});

    struct Case
    {
        Spec spec;
        std::string summary;
    };
    // The expected strings show the format. The baseline count always appears, while the court
    // part and the not-run part appear only when nonzero. Enabled user-origin rows count as
    // baseline, so onlyUser gives 2 baseline. Parts are joined by U+00B7 with a space on each
    // side.
    const std::vector<Case> cases{
        {specWith(mixed, SourceVerification::officialDocument, false),
         "9 court-published \u00B7 1 baseline \u00B7 1 not run in this spec"},
        {specWith(mixed, SourceVerification::operatorReview, false),
         "10 baseline \u00B7 1 not run in this spec"},
        {specWith(mixed, SourceVerification::officialDocument, true),
         "10 baseline \u00B7 1 not run in this spec"},
        {specWith(allCourt, SourceVerification::officialDocument, false),
         "11 court-published \u00B7 0 baseline"},
        {specWith(allOff, SourceVerification::officialDocument, false),
         "0 baseline \u00B7 11 not run in this spec"},
        {specWith(onlyUser, SourceVerification::officialDocument, false),
         "2 baseline \u00B7 9 not run in this spec"},
        {specWith({}, SourceVerification::none, false), "0 baseline"},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(testCase.spec.ruleOriginSummary(), testCase.summary);
    }
}

// The six fixed limits always close the list, and any unsupported-rule rows or the typography
// entry come before them.
TEST(SpecTest, NotCheckedItemsNameUnsupportedRulesAndFixedLimits)
{
    const std::vector<std::string> fixed{
        "Redaction quality, including text left underneath black boxes",
        "Signature fields",
        "Page numbering",
        "Exhibit numbering and labels",
        "Whether a file contains only one document",
        "OCR quality",
    };
    const std::string typography = "CACD typography limits (28 lines per page, first-line margin, double "
                                   "spacing, minimum font size, left/right/bottom margins)";

    // With no rule rows, rule() finds nothing and no unsupported-rule entry is listed.
    Spec empty = specWith({}, SourceVerification::none, false);
    EXPECT_EQ(empty.notCheckedItems(), fixed);
    EXPECT_EQ(empty.rule(RuleID::fileSize), std::nullopt);

    // Only this exact id adds the typography entry, and it is placed first.
    empty.id = "us-cacd-efiling";
    std::vector<std::string> withTypography{typography};
    withTypography.insert(withTypography.end(), fixed.begin(), fixed.end());
    EXPECT_EQ(empty.notCheckedItems(), withTypography);

    // The uppercase id gets no typography entry, so the id match is case-sensitive.
    empty.id = "US-CACD-EFILING";
    EXPECT_EQ(empty.notCheckedItems(), fixed);

    // Disabled rows still name their rule.
    Spec full = specWith(rulesOf(std::vector<std::pair<bool, RuleOrigin>>(11, {false, RuleOrigin::baseline})),
                         SourceVerification::none, false);
    // R02 and R06 are the rules isSupportedInThisVersion rejects. Each is named by short code and
    // text, in RuleID order.
    std::vector<std::string> expected{"R02 average page size", "R06 PDF/A conformance"};
    expected.insert(expected.end(), fixed.begin(), fixed.end());
    EXPECT_EQ(full.notCheckedItems(), expected);
    // ASSERT stops the test before the dereference below if rule() finds no row.
    ASSERT_TRUE(full.rule(RuleID::pages).has_value());
    EXPECT_EQ(full.rule(RuleID::pages)->id, RuleID::pages);
}

TEST(SpecTest, MarkedUserProvidedChangesOnlyTheFlag)
{
    Spec spec = specWith({}, SourceVerification::officialDocument, false);
    spec.contentHash = "abc";
    // markedUserProvided returns a changed copy. Equality includes isUserProvided, so the copy
    // differs from spec only until that flag is reset.
    const Spec marked = spec.markedUserProvided();
    EXPECT_TRUE(marked.isUserProvided);
    EXPECT_EQ(marked.contentHash, "abc");
    EXPECT_NE(marked, spec);
    Spec unmarked = marked;
    unmarked.isUserProvided = false;
    EXPECT_EQ(unmarked, spec);
}

} // namespace
} // namespace pallowmere
