/*
 * Tests the text vocabulary of the spec format. It covers the fixed RuleID order with its R-codes
 * and supported flags, the textOf and valueOf tables for every enum, the two message forms of
 * SpecValidationError, and how parameter records compare. Expected strings are literal, so a
 * renamed text or reworded message fails here first.
 */
#include "specs/SpecVocabulary.h"

#include "specs/RuleParams.h"
#include "specs/SpecValidationError.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace pallowmere {
namespace {

TEST(SpecVocabulary, RuleIDsComeInFixedOrderWithShortCodes)
{
    const auto ids = allCases<RuleID>();
    ASSERT_EQ(ids.size(), 11u);
    EXPECT_EQ(ids.front(), RuleID::fileSize);
    EXPECT_EQ(ids.back(), RuleID::pages);

    const std::vector<std::string> expectedTexts{
        "fileSize", "averagePageSize", "pageGeometry", "encryption", "textLayer", "pdfa",
        "fonts",    "annotations",     "metadata",     "fileName",   "pages"};
    for (std::size_t index = 0; index < ids.size(); ++index) {
        // Codes are zero-padded to two digits: indexes 0 to 8 give R01 to R09, and index 9 gives
        // R10, as the separate fileName check repeats.
        const std::string code =
            index < 9 ? "R0" + std::to_string(index + 1) : "R" + std::to_string(index + 1);
        EXPECT_EQ(shortCode(ids[index]), code);
        EXPECT_EQ(textOf(ids[index]), expectedTexts[index]);
        // averagePageSize and pdfa are the only rules expected to be unsupported. The streamed
        // name identifies a failing row.
        const bool unsupported = ids[index] == RuleID::averagePageSize || ids[index] == RuleID::pdfa;
        EXPECT_EQ(isSupportedInThisVersion(ids[index]), !unsupported) << expectedTexts[index];
    }
    EXPECT_EQ(shortCode(RuleID::fileName), "R10");
}

// The table lists every value once, in declaration order, and each text reads back to its value.
template <typename Enum>
void expectCompleteTable(std::size_t count)
{
    const auto cases = allCases<Enum>();
    ASSERT_EQ(cases.size(), count);
    for (std::size_t index = 0; index < cases.size(); ++index) {
        // Casting the index requires enum values to run from 0 to count-1 with no gaps, listed in
        // that order.
        EXPECT_EQ(cases[index], static_cast<Enum>(index)) << textOf(cases[index]);
        EXPECT_FALSE(textOf(cases[index]).empty());
        // Round trip: valueOf of each text must return the same value, so two values sharing one
        // text would fail here.
        EXPECT_EQ(valueOf<Enum>(textOf(cases[index])), cases[index]) << textOf(cases[index]);
    }
}

TEST(SpecVocabulary, EveryTextReadsBackToItsValue)
{
    expectCompleteTable<RuleID>(11);
    expectCompleteTable<Severity>(3);
    expectCompleteTable<RuleOrigin>(3);
    expectCompleteTable<SourceVerification>(3);
    expectCompleteTable<PageOrientation>(3);
    // EncryptionPolicy has a single value, reject, so no other policy text maps to a value.
    expectCompleteTable<EncryptionPolicy>(1);
    expectCompleteTable<PdfaMode>(2);
    expectCompleteTable<AllowedChars>(3);
    EXPECT_EQ(valueOf<EncryptionPolicy>("reject"), EncryptionPolicy::reject);
}

TEST(SpecVocabulary, OnlyTheExactWholeTextMakesAValue)
{
    EXPECT_EQ(textOf(SourceVerification::officialDocument), "official-document");
    EXPECT_EQ(textOf(SourceVerification::operatorReview), "operator-review");
    // valueOf accepts only the exact hyphenated text. The enum identifier spelling, a different
    // case, a leading space, the empty string and a trailing NUL byte all yield nullopt.
    EXPECT_EQ(valueOf<SourceVerification>("operator-review"), SourceVerification::operatorReview);
    EXPECT_EQ(valueOf<SourceVerification>("officialDocument"), std::nullopt);
    EXPECT_EQ(valueOf<EncryptionPolicy>("Reject"), std::nullopt);
    EXPECT_EQ(valueOf<EncryptionPolicy>(" reject"), std::nullopt);
    EXPECT_EQ(valueOf<EncryptionPolicy>(""), std::nullopt);
    EXPECT_EQ(valueOf<AllowedChars>("latin1"), AllowedChars::latin1);
    EXPECT_EQ(valueOf<AllowedChars>("LATIN1"), std::nullopt);
    EXPECT_EQ(valueOf<AllowedChars>("latin-1"), std::nullopt);
    EXPECT_EQ(valueOf<Severity>("Blocking"), std::nullopt);
    // The explicit length keeps the NUL inside the view; a plain literal would stop at it and
    // match "off".
    EXPECT_EQ(valueOf<PdfaMode>(std::string_view("off\0", 4)), std::nullopt);
}

TEST(SpecValidationErrorTexts, UserMessageAndDescriptionByCode)
{
    struct Case
    {
        SpecErrorCode code;
        std::string path;
        std::string message;
        std::string userMessage;
        std::string description;
    };
    // what() is "path: message" when a path is given and the bare message otherwise. userMessage
    // wraps a pathed importFieldInvalid in the invalid-value sentence and repeats the message when
    // there is no path. Size, depth, policy and schema errors get fixed wording instead.
    const std::vector<Case> cases{
        {SpecErrorCode::importFieldInvalid, "", "The file is not valid JSON.", "The file is not valid JSON.",
         "The file is not valid JSON."},
        {SpecErrorCode::importFieldInvalid, "source.checkedAt", "This field is required.",
         "This spec has an invalid value at source.checkedAt: This field is required.",
         "source.checkedAt: This field is required."},
        {SpecErrorCode::importTooLarge, "", "The spec file is larger than 2097152 bytes.",
         "This spec is too large. The maximum size is 2 MB.", "The spec file is larger than 2097152 bytes."},
        {SpecErrorCode::importPolicyUnsupported, "rules.encryption.policy",
         "Encryption policy none is not supported.",
         "Only the \"reject\" encryption policy is supported in this version.",
         "rules.encryption.policy: Encryption policy none is not supported."},
        {SpecErrorCode::importTooDeep, "", "The spec is nested deeper than 64 levels.",
         "This spec is nested too deeply. The maximum depth is 64.",
         "The spec is nested deeper than 64 levels."},
        {SpecErrorCode::schemaVersionUnsupported, "schemaVersion", "Unsupported schemaVersion 2.",
         "This spec was created by a newer version of Pallowmere. Update the app to load it.",
         "schemaVersion: Unsupported schemaVersion 2."},
    };
    for (const Case& testCase : cases) {
        const SpecValidationError error(testCase.code, testCase.path, testCase.message);
        EXPECT_EQ(error.userMessage(), testCase.userMessage) << testCase.message;
        EXPECT_EQ(std::string(error.what()), testCase.description) << testCase.message;
    }
}

TEST(SpecRecords, SizesCompareNumerically)
{
    const AllowedPageSize letter{612, 792, "Letter"};
    PageGeometryParams zero{{letter}, 0.0, PageOrientation::any};
    PageGeometryParams negativeZero{{letter}, -0.0, PageOrientation::any};
    // Sizes compare with numeric ==, not by bits, so 0.0 equals -0.0.
    EXPECT_EQ(zero, negativeZero);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    PageGeometryParams notANumber{{letter}, nan, PageOrientation::any};
    // NaN makes a record unequal even to itself.
    EXPECT_NE(notANumber, notANumber);
    EXPECT_NE(AllowedPageSize({nan, 792, "x"}), AllowedPageSize({nan, 792, "x"}));

    // A default PagesParams is not the same as one built from 0 and nullopt, so its defaults are
    // not those values.
    EXPECT_NE(PagesParams{}, (PagesParams{0, std::nullopt}));
    // Params of different rules compare unequal even when both are default, and ruleID reads the
    // rule from the alternative the variant holds.
    EXPECT_NE(RuleParams{FileSizeParams{}}, RuleParams{AveragePageSizeParams{}});
    EXPECT_EQ(ruleID(RuleParams{MetadataParams{}}), RuleID::metadata);
}

} // namespace
} // namespace pallowmere
