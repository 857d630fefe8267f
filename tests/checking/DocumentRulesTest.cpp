/*
 * Tests the document-level rules that RuleRunner::evaluate applies: file size, encryption,
 * metadata, file name and page count. Each test builds a SpecRule with makeRule from a rule's
 * parameters and a RuleRunner::Context from fakes, with or without a document, then compares the
 * whole RuleOutcome, including severity, status, evidence items and reason text. Case tables walk
 * boundaries such as a limit met exactly or passed by one, white space and character counting by
 * Unicode rules, and the order in which findings are listed.
 */
#include "RuleFakes.h"
#include "checking/RuleRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pallowmere {
namespace {

using testing::contextWith;
using testing::contextWithoutDocument;
using testing::FakePDFDocument;
using testing::item;
using testing::makeRule;
using testing::pageFacts;

// fileSize ------------------------------------------------------------------------------------------

TEST(DocumentRulesTest, FileSizeBoundaries)
{
    // One case: the configured maximum, the file's size, and the expected status, evidence and
    // reason.
    struct Case
    {
        std::optional<std::int64_t> maxBytes;
        std::optional<std::int64_t> byteSize;
        RuleStatus status;
        std::vector<RuleEvidence> evidence;
        std::optional<std::string> reason;
    };
    // Size evidence is one byteSize item holding only the size in MB.
    const auto mb = [](const char* text) { return std::vector{item(EvidenceKind::byteSize, {}, {}, text)}; };
    // Sizes print as bytes divided by 1,000,000 with one decimal: 2,500,000 is 2.5 MB and
    // 12,345,678,901 is 12345.7 MB. No limit gives notApplicable even without a size, a limit
    // without a size gives undetermined, and a size equal to the limit passes.
    const Case cases[] = {
        {std::nullopt, 5, RuleStatus::notApplicable, {}, "No size limit is configured."},
        {std::nullopt, std::nullopt, RuleStatus::notApplicable, {}, "No size limit is configured."},
        {1'000'000,
         std::nullopt,
         RuleStatus::undetermined,
         {},
         "The file size could not be read, so the size limit could not be checked."},
        {1'000'000, 1'000'000, RuleStatus::pass, mb("1.0 MB"), std::nullopt},
        // Both print as 1.0, but whole bytes decide; the reason has no full stop.
        {1'000'000, 1'000'001, RuleStatus::fail, mb("1.0 MB"), "1.0 MB \u2014 over the 1.0 MB limit"},
        {2'000'000, 2'500'000, RuleStatus::fail, mb("2.5 MB"), "2.5 MB \u2014 over the 2.0 MB limit"},
        {50'000'000, 0, RuleStatus::pass, mb("0.0 MB"), std::nullopt},
        {35'000'000, 12'345'678'901, RuleStatus::fail, mb("12345.7 MB"),
         "12345.7 MB \u2014 over the 35.0 MB limit"},
    };
    for (const Case& c : cases) {
        // The context has no document; only byteSize matters to this rule.
        RuleRunner::Context context = contextWithoutDocument(PDFEncryptionState::unreadable);
        context.byteSize = c.byteSize;
        // Every case expects blocking severity, the one makeRule gives by default.
        EXPECT_EQ(RuleRunner::evaluate(makeRule(FileSizeParams{c.maxBytes}), context),
                  (RuleOutcome{RuleID::fileSize, Severity::blocking, c.status, c.evidence, c.reason}))
            << c.byteSize.value_or(-1);
    }
}

// encryption ----------------------------------------------------------------------------------------

TEST(DocumentRulesTest, EncryptionByState)
{
    struct Case
    {
        PDFEncryptionState state;
        std::optional<PDFPermissions> permissions;
        RuleStatus status;
        std::vector<RuleEvidence> evidence;
        std::optional<std::string> reason;
    };
    // Encryption evidence is one field item named encryption.
    const auto field = [](const char* text) {
        return std::vector{item(EvidenceKind::field, {}, "encryption", text)};
    };
    // Not encrypted passes; owner-password-only and open-password files give warnings under the
    // reject policy, and unreadable is undetermined with no evidence. The detail lists printing
    // and copying as true or false, or says permissions unavailable when there are none.
    const Case cases[] = {
        {PDFEncryptionState::notEncrypted, PDFPermissions{true, true}, RuleStatus::pass,
         field("Not encrypted"), std::nullopt},
        {PDFEncryptionState::ownerPasswordOnly, PDFPermissions{true, false}, RuleStatus::warning,
         field("Encrypted (owner password only); opens without a password. printing: true, copying: false"),
         "Encrypted files are rejected by the \"reject\" policy."},
        {PDFEncryptionState::ownerPasswordOnly, std::nullopt, RuleStatus::warning,
         field("Encrypted (owner password only); opens without a password. permissions unavailable"),
         "Encrypted files are rejected by the \"reject\" policy."},
        {PDFEncryptionState::userPasswordRequired, std::nullopt, RuleStatus::warning,
         field("Encrypted; requires an open password."),
         "This file is password-protected. Pallowmere cannot check it without the password."},
        {PDFEncryptionState::unreadable,
         std::nullopt,
         RuleStatus::undetermined,
         {},
         "The file could not be parsed, so its encryption state is unknown."},
    };
    for (const Case& c : cases) {
        RuleRunner::Context context = contextWithoutDocument(c.state);
        context.permissions = c.permissions;
        // The print and copy requirements never change the result.
        for (const bool require : {false, true}) {
            const SpecRule rule =
                makeRule(EncryptionParams{EncryptionPolicy::reject, require, require}, Severity::info);
            // The info severity of the rule is carried into the outcome unchanged.
            EXPECT_EQ(RuleRunner::evaluate(rule, context),
                      (RuleOutcome{RuleID::encryption, Severity::info, c.status, c.evidence, c.reason}));
        }
    }
}

// metadata ------------------------------------------------------------------------------------------

RuleRunner::Context contextWithInfo(std::optional<PDFDocumentAttributes> info)
{
    // A one-page fake document whose info is the given attributes, or none.
    auto document = std::make_shared<FakePDFDocument>();
    document->reportedPageCount = 1;
    document->info = std::move(info);
    // One page of facts goes with the document.
    return contextWith({pageFacts(1)}, document);
}

TEST(DocumentRulesTest, MetadataNamesAreTrimmedAndLowerCased)
{
    PDFDocumentAttributes info;
    info.title = "Motion to Dismiss";
    // "Title" with surrounding white space and capitals reads the title.
    const RuleOutcome present =
        RuleRunner::evaluate(makeRule(MetadataParams{{" \tTITLE\n"}, {}}), contextWithInfo(info));
    // On pass the one evidence item names no field and holds a fixed sentence.
    EXPECT_EQ(present, (RuleOutcome{RuleID::metadata,
                                    Severity::blocking,
                                    RuleStatus::pass,
                                    {item(EvidenceKind::field, {}, {},
                                          "Required metadata fields are present and no forbidden field has a "
                                          "value.")},
                                    std::nullopt}));

    // A title of spaces only is empty; the evidence names the normalised field.
    info.title = " \u00a0 \u3000";
    // The title is a space, a no-break space and an ideographic space, all white space, so it
    // trims to empty and the required field fails.
    EXPECT_EQ(RuleRunner::evaluate(makeRule(MetadataParams{{"  Title  "}, {}}), contextWithInfo(info)),
              (RuleOutcome{RuleID::metadata,
                           Severity::blocking,
                           RuleStatus::fail,
                           {item(EvidenceKind::field, {}, "title", "Required field \"title\" is empty")},
                           "A required metadata field is empty."}));
}

TEST(DocumentRulesTest, MetadataWhiteSpaceIsTheUnicodeSet)
{
    struct Case
    {
        std::string title;
        bool empty;
    };
    // ASCII controls and space, NEL and the line and paragraph separators, and the Unicode space
    // separators count as white space; a soft hyphen and a lone combining acute accent do not, so
    // a title of either passes.
    const Case cases[] = {
        {"\t\n\v\f\r ", true},
        {"\u0085\u2028\u2029", true},
        {"\u00a0\u1680\u2000\u200a\u202f\u205f\u3000", true},
        {"\u200b", false}, // a zero-width space is a format character, not white space
        {"\u00ad", false},
        {"\u0301", false},
    };
    for (const Case& c : cases) {
        PDFDocumentAttributes info;
        info.title = c.title;
        // With the title required, an empty title fails and any other passes.
        EXPECT_EQ(RuleRunner::evaluate(makeRule(MetadataParams{{"title"}, {}}), contextWithInfo(info)).status,
                  c.empty ? RuleStatus::fail : RuleStatus::pass)
            << c.title;
    }
    // Names are trimmed of the same set.
    EXPECT_EQ(RuleRunner::evaluate(makeRule(MetadataParams{{"\u2028title\u3000"}, {}}),
                                   contextWithInfo(std::nullopt))
                  .evidence.at(0)
                  .field,
              "title");
}

TEST(DocumentRulesTest, MetadataUnsupportedOrEmptyNameIsUndeterminedWithoutReadingTheDocument)
{
    struct Case
    {
        std::vector<std::string> require;
        std::vector<std::string> forbid;
        const char* reason;
    };
    // Names are checked against the supported Info fields before any value is read: CreationDate
    // becomes creationdate and is refused, a name of spaces trims to empty and is refused, and
    // required names are checked first, so ModDate is reported rather than Trapped.
    const Case cases[] = {
        {{"title", "CreationDate"},
         {},
         "Metadata field \"creationdate\" is not one of the supported Info fields, so this rule could not be "
         "evaluated."},
        {{"title"},
         {"author", "  "},
         "Metadata field \"\" is not one of the supported Info fields, so this rule could not be evaluated."},
        // Required names are walked first.
        {{"ModDate"},
         {"Trapped"},
         "Metadata field \"moddate\" is not one of the supported Info fields, so this rule could not be "
         "evaluated."},
    };
    for (const Case& c : cases) {
        auto document = std::make_shared<FakePDFDocument>();
        document->reportedPageCount = 1;
        document->info = PDFDocumentAttributes{};
        const RuleOutcome outcome = RuleRunner::evaluate(makeRule(MetadataParams{c.require, c.forbid}),
                                                         contextWith({pageFacts(1)}, document));
        EXPECT_EQ(
            outcome,
            (RuleOutcome{RuleID::metadata, Severity::blocking, RuleStatus::undetermined, {}, c.reason}));
        // Zero reads of the fake's attributes shows the refusal comes before the document is
        // touched.
        EXPECT_EQ(document->attributeReads, 0);
    }
}

TEST(DocumentRulesTest, MetadataNoNamesIsNotApplicable)
{
    // Empty require and forbid lists make the rule not applicable.
    EXPECT_EQ(RuleRunner::evaluate(makeRule(MetadataParams{}), contextWithInfo(std::nullopt)),
              (RuleOutcome{RuleID::metadata,
                           Severity::blocking,
                           RuleStatus::notApplicable,
                           {},
                           "This spec neither requires nor forbids any metadata fields."}));
}

TEST(DocumentRulesTest, MetadataForbiddenValuesAreMaskedByCharacter)
{
    struct Case
    {
        std::string value;
        std::string masked;
        std::string full;
    };
    // At three characters or more the mask keeps the first and last with *** between, so Internal
    // gives I***l; one or two characters give one * each. Characters are grapheme clusters, so e
    // with an accent plus a two-letter flag is two characters and gives **.
    const Case cases[] = {
        {"Internal", "I***l", "Internal"},
        {"A", "*", "A"},
        {"Ab", "**", "Ab"},
        {"Abc", "A***c", "Abc"},
        {"  Ab  ", "**", "Ab"}, // trimmed before masking and in the full text
        // Characters are user-perceived: an e with a combining accent and a flag are one each.
        {"e\u0301\U0001F1FA\U0001F1F8", "**", "e\u0301\U0001F1FA\U0001F1F8"},
        {"\U0001F1FA\U0001F1F8 Draft e\u0301", "\U0001F1FA\U0001F1F8***e\u0301",
         "\U0001F1FA\U0001F1F8 Draft e\u0301"},
    };
    for (const Case& c : cases) {
        PDFDocumentAttributes info;
        info.author = c.value;
        // With advisory severity the expected status for a forbidden value is warning.
        EXPECT_EQ(RuleRunner::evaluate(makeRule(MetadataParams{{}, {"Author"}}, Severity::advisory),
                                       contextWithInfo(info)),
                  (RuleOutcome{
                      RuleID::metadata,
                      Severity::advisory,
                      RuleStatus::warning,
                      {item(EvidenceKind::field, {}, "author", "author: " + c.masked, "author: " + c.full)},
                      "A forbidden metadata field has a value."}))
            << c.value;
    }
}

TEST(DocumentRulesTest, MetadataEvidenceListsMissingThenForbiddenUncapped)
{
    PDFDocumentAttributes info;
    info.author = "Internal";
    info.producer = "Scanner 9000";
    info.keywords = "   ";
    // Required names are not merged: title listed twice gives two items. Missing fields come first
    // in require order, then set forbidden fields in forbid order; subject has no value and adds
    // nothing, and keywords of spaces count as empty.
    const RuleOutcome outcome = RuleRunner::evaluate(
        makeRule(MetadataParams{{"title", "keywords", "title"}, {"producer", "author", "subject"}}),
        contextWithInfo(info));
    EXPECT_EQ(
        outcome,
        (RuleOutcome{RuleID::metadata,
                     Severity::blocking,
                     RuleStatus::fail,
                     {item(EvidenceKind::field, {}, "title", "Required field \"title\" is empty"),
                      item(EvidenceKind::field, {}, "keywords", "Required field \"keywords\" is empty"),
                      item(EvidenceKind::field, {}, "title", "Required field \"title\" is empty"),
                      item(EvidenceKind::field, {}, "producer", "producer: S***0", "producer: Scanner 9000"),
                      item(EvidenceKind::field, {}, "author", "author: I***l", "author: Internal")},
                     "Required metadata is missing and a forbidden field has a value."}));

    // No information dictionary at all: every required field is empty, nothing forbidden is set.
    const RuleOutcome bare = RuleRunner::evaluate(makeRule(MetadataParams{{"creator"}, {"author"}}),
                                                  contextWithInfo(std::nullopt));
    EXPECT_EQ(bare.status, RuleStatus::fail);
    EXPECT_EQ(bare.reason, "A required metadata field is empty.");
    // Only creator is reported; author has no value, so nothing forbidden is set.
    ASSERT_EQ(bare.evidence.size(), 1U);
}

TEST(DocumentRulesTest, MetadataMaskedDetailNeverHoldsTheValue)
{
    PDFDocumentAttributes info;
    info.subject = "Settlement with ACME Corp";
    const RuleOutcome outcome =
        RuleRunner::evaluate(makeRule(MetadataParams{{}, {"subject"}}), contextWithInfo(info));
    ASSERT_EQ(outcome.evidence.size(), 1U);
    // The masked detail must not hold a word from inside the value; only fullDetail carries it.
    EXPECT_EQ(outcome.evidence[0].detail.find("ACME"), std::string::npos);
    EXPECT_EQ(outcome.evidence[0].fullDetail, "subject: Settlement with ACME Corp");
}

// fileName ------------------------------------------------------------------------------------------

TEST(DocumentRulesTest, FileNameCases)
{
    struct Case
    {
        std::string name;
        FileNameParams params;
        std::vector<std::string> details; // empty: pass
    };
    // Indexes count characters from 0 after composition: in "über alles.pdf", 14 characters long,
    // ü is index 0 and the space index 4; café.pdf is 8 characters with é at index 3, and the flag
    // in the fourth case sits at index 1.
    const Case cases[] = {
        // Exactly the limit passes; one more character fails. The extension counts.
        {"abcde.pdf", {9, false, AllowedChars::ascii}, {}},
        {"abcdef.pdf", {9, false, AllowedChars::ascii}, {"10 characters exceeds the 9 character limit"}},
        // Decomposed e + accent: one character after composition, outside ascii, inside latin1.
        {"cafe\u0301.pdf",
         {8, false, AllowedChars::ascii},
         {"Character \"\u00e9\" at index 3 is outside ascii"}},
        {"cafe\u0301.pdf", {8, false, AllowedChars::latin1}, {}},
        {"\u0107.pdf",
         {8, false, AllowedChars::latin1},
         {"Character \"\u0107\" at index 0 is outside latin1"}},
        // A flag is one character of two scalars.
        {"a\U0001F1FA\U0001F1F8b.pdf",
         {7, false, AllowedChars::latin1},
         {"Character \"\U0001F1FA\U0001F1F8\" at index 1 is outside latin1"}},
        {"my brief.pdf", {64, false, AllowedChars::ascii}, {}},
        {"my brief.pdf", {64, true, AllowedChars::unicode}, {"Space at index 2"}},
        // Only U+0020 on its own is a space; no-break space and a space with a combining mark are not.
        {"ab c d.pdf", {64, true, AllowedChars::unicode}, {"Space at index 2"}},
        {"ab\u00a0c.pdf", {64, true, AllowedChars::unicode}, {}},
        {"ab \u0301c.pdf", {64, true, AllowedChars::unicode}, {}},
        // Every finding, in the order length, space, characters; at most three items.
        {"\u00fcber alles.pdf",
         {5, true, AllowedChars::ascii},
         {"14 characters exceeds the 5 character limit", "Space at index 4",
          "Character \"\u00fc\" at index 0 is outside ascii"}},
    };
    for (const Case& c : cases) {
        // One page of facts; only the file name matters to this rule.
        RuleRunner::Context context = contextWith({pageFacts(1)});
        context.fileName = c.name;
        const RuleOutcome outcome = RuleRunner::evaluate(makeRule(c.params), context);
        // An empty detail list means pass with no reason; otherwise each detail becomes a
        // characterIndex item on the field name and the reason is fixed.
        if (c.details.empty()) {
            EXPECT_EQ(outcome.status, RuleStatus::pass) << c.name;
            EXPECT_FALSE(outcome.reason);
        } else {
            std::vector<RuleEvidence> expected;
            for (const std::string& detail : c.details) {
                expected.push_back(item(EvidenceKind::characterIndex, {}, "name", detail));
            }
            EXPECT_EQ(outcome, (RuleOutcome{RuleID::fileName, Severity::blocking, RuleStatus::fail, expected,
                                            "File name does not match this spec."}))
                << c.name;
        }
    }
}

TEST(DocumentRulesTest, FileNamePassShowsTheComposedName)
{
    RuleRunner::Context context = contextWith({pageFacts(1)});
    // On pass the one evidence item shows the name in composed form: e followed by a combining
    // accent becomes é.
    context.fileName = "Re\u0301sume\u0301 2024.pdf";
    EXPECT_EQ(RuleRunner::evaluate(makeRule(FileNameParams{64, false, AllowedChars::unicode}), context),
              (RuleOutcome{RuleID::fileName,
                           Severity::blocking,
                           RuleStatus::pass,
                           {item(EvidenceKind::field, {}, "name", "R\u00e9sum\u00e9 2024.pdf")},
                           std::nullopt}));
}

TEST(DocumentRulesTest, FileNameBytesThatAreNotUTF8AreJudgedAsReplacementCharacters)
{
    RuleRunner::Context context = contextWith({pageFacts(1)});
    // 0xff and 0xfe are not valid UTF-8 and each becomes U+FFFD; latin1 refuses the first at index
    // 1 and reports only that one, while unicode passes and shows both replacements.
    context.fileName = "a\xff\xfe.pdf";
    const RuleOutcome latin =
        RuleRunner::evaluate(makeRule(FileNameParams{64, false, AllowedChars::latin1}), context);
    ASSERT_EQ(latin.evidence.size(), 1U);
    EXPECT_EQ(latin.evidence[0].detail, "Character \"\ufffd\" at index 1 is outside latin1");
    const RuleOutcome any =
        RuleRunner::evaluate(makeRule(FileNameParams{64, false, AllowedChars::unicode}), context);
    ASSERT_EQ(any.evidence.size(), 1U);
    EXPECT_EQ(any.evidence[0].detail, "a\ufffd\ufffd.pdf");
}

TEST(DocumentRulesTest, ContainsNonASCIIScalar)
{
    // The test goes scalar by scalar: DEL (0x7f) is ASCII, while the combining accent after e and
    // U+0080 are not.
    EXPECT_FALSE(RuleRunner::containsNonASCIIScalar("a"));
    EXPECT_FALSE(RuleRunner::containsNonASCIIScalar("\x7f"));
    EXPECT_TRUE(RuleRunner::containsNonASCIIScalar("e\u0301"));
    EXPECT_TRUE(RuleRunner::containsNonASCIIScalar("\u0080"));
}

// pages ---------------------------------------------------------------------------------------------

TEST(DocumentRulesTest, PagesJudgesTheReportedCount)
{
    struct Case
    {
        int reported;
        // An absent minimum or maximum sets no bound.
        std::optional<std::int64_t> min;
        std::optional<std::int64_t> max;
        RuleStatus status;
        std::optional<std::string> reason;
    };
    // The reported count is judged against the minimum, then the maximum, both inclusive: 2 with
    // min and max 2 passes, 4 with min 5 and max 3 reports only the minimum, and 0 pages with min
    // 0 passes.
    const Case cases[] = {
        {1, std::nullopt, std::nullopt, RuleStatus::pass, std::nullopt},
        {1, 2, std::nullopt, RuleStatus::fail, "Fewer than 2 pages."},
        {2, 2, 2, RuleStatus::pass, std::nullopt},
        {3, std::nullopt, 2, RuleStatus::fail, "More than 2 pages."},
        {4, 5, 3, RuleStatus::fail, "Fewer than 5 pages."}, // the minimum is tested first
        {0, 0, std::nullopt, RuleStatus::pass, std::nullopt},
    };
    for (const Case& c : cases) {
        auto document = std::make_shared<FakePDFDocument>();
        document->reportedPageCount = c.reported;
        // Only one page could be read; the rule does not look at that.
        const RuleOutcome outcome =
            RuleRunner::evaluate(makeRule(PagesParams{c.min, c.max}), contextWith({pageFacts(1)}, document));
        // Every case expects the reported count as "N pages" on the field pageCount, whether the
        // rule passes or fails.
        EXPECT_EQ(
            outcome,
            (RuleOutcome{RuleID::pages,
                         Severity::blocking,
                         c.status,
                         {item(EvidenceKind::field, {}, "pageCount", std::to_string(c.reported) + " pages")},
                         c.reason}))
            << c.reported;
    }
}

} // namespace
} // namespace pallowmere
