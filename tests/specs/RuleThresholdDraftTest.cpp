/*
 * Checks RuleThresholdDraft, which holds a rule's thresholds as editable text. Its params method
 * turns that text back into a RuleParams record or a RuleThresholdError naming the field and a
 * message. Each with-helper sets one or two text fields on a draft and calls params with a rule ID
 * and a base record. Further tests cover how each field parses, how a draft is seeded from stored
 * parameters, and that an untouched draft returns the same parameters.
 */
#include "specs/RuleThresholdDraft.h"

#include <gtest/gtest.h>

namespace pallowmere {
namespace {

using Result = RuleThresholdDraft::Result<RuleParams>;
using Code = RuleThresholdError::Code;

const RuleThresholdError maxSizeError{
    Code::invalidNumber, "Max size",
    "Enter a number of megabytes greater than 0, or leave it empty for no limit."};
const RuleThresholdError toleranceError{Code::invalidNumber, "Tolerance",
                                        "Tolerance must be between 0 and 36 points."};
const RuleThresholdError charsError{Code::invalidNumber, "Characters per page",
                                    "Enter 0 or a greater whole number."};
const RuleThresholdError lengthError{Code::invalidNumber, "Maximum length",
                                     "Enter a whole number greater than 0."};
const RuleThresholdError notEditable{Code::notEditable, "Threshold",
                                     "This rule's threshold cannot be edited in this version."};

// letter seeds the tolerance draft and also serves as the base record, so its allowed sizes must
// pass into the result unchanged.
const PageGeometryParams letter{{{612, 792, "Letter"}, {595.28, 841.89, "A4"}}, 3, PageOrientation::portrait};

Result withMegabytes(std::string text)
{
    RuleThresholdDraft draft;
    draft.maxBytesMB = std::move(text);
    // The base FileSizeParams{5} does not survive into the result: empty text gives no limit, not
    // 5.
    return draft.params(RuleID::fileSize, FileSizeParams{5});
}

Result withTolerance(std::string text)
{
    RuleThresholdDraft draft(letter);
    draft.tolerancePt = std::move(text);
    return draft.params(RuleID::pageGeometry, letter);
}

Result withCharsPerPage(std::string text)
{
    RuleThresholdDraft draft;
    draft.minCharsPerPage = std::move(text);
    return draft.params(RuleID::textLayer, TextLayerParams{});
}

Result withMaxLength(std::string text)
{
    RuleThresholdDraft draft;
    draft.maxLength = std::move(text);
    return draft.params(RuleID::fileName, FileNameParams{});
}

Result withPages(std::string min, std::string max)
{
    RuleThresholdDraft draft;
    draft.minPages = std::move(min);
    draft.maxPages = std::move(max);
    return draft.params(RuleID::pages, PagesParams{});
}

TEST(RuleThresholdDraft, MegabytesBecomeRoundedByteCounts)
{
    struct Case
    {
        std::string text;
        std::optional<std::int64_t> bytes;
    };
    // Megabytes are decimal, 1,000,000 bytes each, and are rounded. So 2.5 gives 2,500,000 bytes
    // and 0.0000005 rounds up to 1 byte. Spaces and tabs, including no-break and ideographic
    // spaces, are trimmed, and blank text means no limit.
    for (const Case& c : {
             Case{" 2.5\t", 2'500'000},
             Case{"\xC2\xA0"
                  "2\xE3\x80\x80",
                  2'000'000}, // no-break and ideographic spaces
             Case{"1e3", 1'000'000'000},
             Case{"+1", 1'000'000},
             Case{".5", 500'000},
             Case{"0.0000005", 1},
             Case{"", std::nullopt},
             Case{"  ", std::nullopt},
         }) {
        EXPECT_EQ(withMegabytes(c.text), Result(FileSizeParams{c.bytes})) << c.text;
    }
    // Among these, a trailing newline is not trimmed, 0.0000004 rounds to 0 bytes and is refused,
    // and 1e13 megabytes is too large.
    for (std::string text :
         {"0", "-1", "abc", "1,5", "2 MB", "2.5\n", "0.0000004", "1e13", "inf", "nan", "-0"}) {
        EXPECT_EQ(withMegabytes(text), Result(maxSizeError)) << text;
    }
}

TEST(RuleThresholdDraft, ToleranceIsADecimalFrom0To36WithoutBlanks)
{
    // Tolerance accepts exponent and leading-dot forms, but unlike megabytes it refuses
    // surrounding blanks and empty text.
    for (auto [text, points] :
         {std::pair{"36", 36.0}, {"0", 0.0}, {"2.5", 2.5}, {".5", 0.5}, {"1E1", 10.0}}) {
        EXPECT_EQ(withTolerance(text),
                  Result(PageGeometryParams{letter.allowed, points, PageOrientation::portrait}))
            << text;
    }
    for (std::string text : {"36.5", "-1", "1,5", " 2", "2 ", "", "nan", "inf"}) {
        EXPECT_EQ(withTolerance(text), Result(toleranceError)) << text;
    }
}

TEST(RuleThresholdDraft, WholeNumberFields)
{
    // A leading plus is accepted, but a decimal point, blanks or a count beyond int64 are refused.
    EXPECT_EQ(withCharsPerPage("+3"), Result(TextLayerParams{3, true}));
    EXPECT_EQ(withCharsPerPage("0"), Result(TextLayerParams{0, true}));
    for (std::string text : {"-1", "3.0", "", " 3", "3 ", "+-3", "99999999999999999999"}) {
        EXPECT_EQ(withCharsPerPage(text), Result(charsError)) << text;
    }
    // Maximum length must be at least 1, while the other FileNameParams members stay at their
    // defaults.
    EXPECT_EQ(withMaxLength("1"), Result(FileNameParams{1, false, AllowedChars::unicode}));
    for (std::string text : {"0", "", "-5"}) {
        EXPECT_EQ(withMaxLength(text), Result(lengthError)) << text;
    }
}

TEST(RuleThresholdDraft, PageRange)
{
    const std::string countMessage = "Enter 0 or a greater whole number, or leave it empty.";
    // Page counts are trimmed, an empty maximum means no upper bound, and equal bounds are
    // allowed.
    EXPECT_EQ(withPages(" 7 ", ""), Result(PagesParams{7, std::nullopt}));
    EXPECT_EQ(withPages("4", "4"), Result(PagesParams{4, 4}));
    EXPECT_EQ(withPages("5", "3"),
              Result(RuleThresholdError{Code::maxBelowMin, "Maximum pages",
                                        "Maximum must be greater than or equal to the minimum."}));
    // When both fields are bad the minimum is reported first. An empty minimum is accepted, so the
    // error moves on to the maximum.
    EXPECT_EQ(withPages("-1", "x"),
              Result(RuleThresholdError{Code::invalidNumber, "Minimum pages", countMessage}));
    EXPECT_EQ(withPages("", "x"),
              Result(RuleThresholdError{Code::invalidNumber, "Maximum pages", countMessage}));
}

TEST(RuleThresholdDraft, FieldLists)
{
    using Names = std::vector<std::string>;
    // Names are split on commas and trimmed; empty pieces are dropped, and duplicates are kept in
    // order.
    EXPECT_EQ(RuleThresholdDraft::parseFieldList("Title, Author"), (Names{"Title", "Author"}));
    EXPECT_EQ(RuleThresholdDraft::parseFieldList("Title,,Author, "), (Names{"Title", "Author"}));
    EXPECT_EQ(RuleThresholdDraft::parseFieldList("A, A"), (Names{"A", "A"}));
    EXPECT_EQ(RuleThresholdDraft::parseFieldList(""), Names{});
    EXPECT_EQ(RuleThresholdDraft::parseFieldList(","), Names{});
}

TEST(RuleThresholdDraft, RulesThatCannotBeEditedAndMismatchedParameters)
{
    RuleThresholdDraft draft;
    // A rule with no editable threshold is refused, and so is a record whose kind does not match
    // the rule ID, as fonts with FileSizeParams shows.
    EXPECT_EQ(draft.params(RuleID::pdfa, PdfaParams{}), Result(notEditable));
    EXPECT_EQ(draft.params(RuleID::averagePageSize, AveragePageSizeParams{}), Result(notEditable));
    EXPECT_EQ(draft.params(RuleID::fonts, FileSizeParams{}), Result(notEditable));
    EXPECT_EQ(std::string(notEditable.what()),
              "Threshold: This rule's threshold cannot be edited in this version.");
}

TEST(RuleThresholdDraft, StartsFromTheRuleThresholdsAsText)
{
    struct Case
    {
        std::int64_t bytes;
        std::string text;
    };
    // Stored bytes are shown as megabytes without trailing zeros: 1,234,567 bytes gives 1.234567,
    // and 1 byte gives 0.000001.
    for (const Case& c : {Case{10'000'000, "10"}, Case{1'500'000, "1.5"}, Case{1'234'567, "1.234567"},
                          Case{40'000, "0.04"}, Case{1, "0.000001"}}) {
        EXPECT_EQ(RuleThresholdDraft(FileSizeParams{c.bytes}).maxBytesMB, c.text);
    }
    EXPECT_EQ(RuleThresholdDraft(FileSizeParams{}).maxBytesMB, "");

    // Points use a short text form that switches to exponent notation for small values such as
    // 0.00001.
    for (auto [points, text] :
         {std::pair{0.0, "0"}, {12.0, "12"}, {2.5, "2.5"}, {0.75, "0.75"}, {0.00001, "1e-05"}}) {
        EXPECT_EQ(RuleThresholdDraft(PageGeometryParams{{}, points, PageOrientation::landscape}).tolerancePt,
                  text);
    }

    RuleThresholdDraft metadata(MetadataParams{{"Title", "Author"}, {}});
    EXPECT_EQ(metadata.requireFields, "Title, Author");
    EXPECT_EQ(metadata.forbidFields, "");
    EXPECT_EQ(metadata.maxLength, "120") << "other rules' fields keep their start values";
    // Every name is joined, an empty one too, so the text shows the list as it is stored.
    EXPECT_EQ(RuleThresholdDraft(MetadataParams{{"", "Title"}, {"Author", ""}}).requireFields, ", Title");
    EXPECT_EQ(RuleThresholdDraft(MetadataParams{{"", "Title"}, {"Author", ""}}).forbidFields, "Author, ");

    RuleThresholdDraft pages(PagesParams{std::nullopt, 10});
    EXPECT_EQ(pages.minPages, "");
    EXPECT_EQ(pages.maxPages, "10");

    // A PdfaParams record has no editable field, so seeding from it gives a draft equal to the
    // default one.
    EXPECT_EQ(RuleThresholdDraft(PdfaParams{PdfaMode::declared}), RuleThresholdDraft());
}

// Saving the editor without touching it must change nothing.
TEST(RuleThresholdDraft, UnchangedDraftGivesTheSameParameters)
{
    // Byte counts such as 1,234,567 and 9,007,199,254,740,993 (2^53 + 1) must survive the trip
    // through megabyte text with no digit lost.
    const RuleParams cases[] = {
        FileSizeParams{1'234'567},
        FileSizeParams{40'000},
        FileSizeParams{50'000},
        FileSizeParams{1'250'000},
        FileSizeParams{9'007'199'254'740'993},
        FileSizeParams{},
        PageGeometryParams{letter.allowed, 2.5, PageOrientation::landscape},
        PageGeometryParams{letter.allowed, 0.1, PageOrientation::any},
        EncryptionParams{EncryptionPolicy::reject, true, false},
        TextLayerParams{25, false},
        FontsParams{false},
        AnnotationsParams{true, false},
        MetadataParams{{"Title", "Author"}, {"Keywords"}},
        FileNameParams{64, true, AllowedChars::ascii},
        PagesParams{1, 10},
        PagesParams{},
    };
    for (const RuleParams& params : cases) {
        // ruleID picks the rule that matches each record, so every record is both the seed and the
        // base for its own rule.
        EXPECT_EQ(RuleThresholdDraft(params).params(ruleID(params), params), Result(params))
            << textOf(ruleID(params));
    }
}

} // namespace
} // namespace pallowmere
