/*
 * Tests SpecLoader: parse() on bytes, load() on files, and the nesting counter it uses. Most tests
 * build variants of the minimal spec document by applying path-addressed Changes, parse them, and
 * compare the resulting SpecValidationError's code, field path and message with a table. Between
 * them, the tests fix the order of checks: size, then nesting, then JSON, then decoding of the
 * whole document, and only then the schema version and value rules. They also check what a valid
 * document decodes to, including the raw document and its content hash. Further tests use real
 * files: devices, directories, missing files, a pipe with no writer and a file under a lease.
 */
#include "specs/SpecLoader.h"

#include "SpecTestDocuments.h"
#include "TemporaryFolder.h"
#include "specs/ContentHash.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace pallowmere {
namespace {

using spectest::bytesOf;
using spectest::minimalSpecDocument;
using spectest::minimalSpecText;
using testing::TemporaryFolder;

// Most refusals share this code; the short name keeps the tables readable.
constexpr SpecErrorCode invalid = SpecErrorCode::importFieldInvalid;

// One change to the minimal document: a value as JSON text, or removal when there is none.
struct Change
{
    // A member path with dots and [index] steps, in the same form the loader reports as fieldPath.
    std::string path;
    std::optional<std::string> json;
};

// Applies the changes in order to a fresh minimal document, each to the result of the one before,
// so a later change to the same path wins; then serializes the result.
std::string changed(const std::vector<Change>& changes)
{
    JSONValue document = minimalSpecDocument();
    for (const Change& change : changes) {
        document = change.json ? spectest::withValue(document, change.path, *change.json)
                               : spectest::without(document, change.path);
    }
    return bytesOf(document);
}

// Returns nullopt when parsing succeeds; other exception types propagate and fail the test.
std::optional<SpecValidationError> errorOf(std::string_view bytes)
{
    try {
        SpecLoader::parse(bytes);
    } catch (const SpecValidationError& error) {
        return error;
    }
    return std::nullopt;
}

// One malformed variant together with the error code, field path and message it must produce.
struct Refusal
{
    std::vector<Change> changes;
    SpecErrorCode code;
    std::string path;
    std::string message;
};

// Labels assertion failures with the changes made, showing a removal as "<removed>".
std::string describe(const std::vector<Change>& changes)
{
    std::string text;
    for (const Change& change : changes) {
        text += change.path + "=" + change.json.value_or("<removed>") + " ";
    }
    return text;
}

TEST(SpecLoader, RefusesEachFaultWithItsCodePathAndMessage)
{
    const std::string required = "This field is required.";
    const std::string wrongType = "Value has the wrong type.";
    // In the cases that make several changes, the expected path shows which fault is reported
    // first. With schemaVersion 2 and source removed, source wins, so decoding runs before the
    // version check. With an empty id and notes of 5, notes wins, so type errors anywhere come
    // before empty required texts.
    const std::vector<Refusal> refusals{
        // Top level and schema version; decoding of the whole document comes before the version check.
        {{{"schemaVersion", "2"}},
         SpecErrorCode::schemaVersionUnsupported,
         "schemaVersion",
         "Unsupported schemaVersion 2."},
        {{{"schemaVersion", "0"}}, invalid, "schemaVersion", "schemaVersion must be 1."},
        {{{"schemaVersion", "-3"}}, invalid, "schemaVersion", "schemaVersion must be 1."},
        {{{"schemaVersion", "\"1\""}}, invalid, "schemaVersion", wrongType},
        {{{"schemaVersion", "null"}}, invalid, "schemaVersion", wrongType},
        {{{"schemaVersion", std::nullopt}}, invalid, "schemaVersion", required},
        {{{"schemaVersion", "1.5"}},
         invalid,
         "schemaVersion",
         "The number 1.5 is not a whole number in the 64-bit range."},
        {{{"schemaVersion", "2"}, {"source", std::nullopt}}, invalid, "source", required},
        {{{"source", "null"}}, invalid, "source", wrongType},
        {{{"rules", "[]"}}, invalid, "rules", wrongType},
        {{{"rules", std::nullopt}}, invalid, "rules", required},
        // Header texts, in the order id, name, issuer, version, updatedAt; optional texts checked by type.
        {{{"id", "\"\""}, {"name", "\"\""}}, invalid, "id", required},
        {{{"id", "null"}}, invalid, "id", required},
        {{{"issuer", std::nullopt}, {"updatedAt", "\"\""}}, invalid, "issuer", required},
        {{{"updatedAt", "\"\""}}, invalid, "updatedAt", required},
        {{{"id", "\"\""}, {"notes", "5"}}, invalid, "notes", wrongType},
        {{{"jurisdiction", "false"}}, invalid, "jurisdiction", wrongType},
        {{{"id", "\"\""}, {"rules.fonts.severity", "\"critical\""}},
         invalid,
         "rules.fonts.severity",
         "The Severity value \"critical\" is not one of: blocking, advisory, info."},
        // Source.
        {{{"source.description", std::nullopt}, {"source.checkedAt", "\"\""}},
         invalid,
         "source.description",
         required},
        {{{"source.checkedAt", "\"\""}}, invalid, "source.checkedAt", required},
        {{{"source.verifiedBy", std::nullopt}}, invalid, "source.verifiedBy", required},
        {{{"source.verifiedBy", "\"officialDocument\""}},
         invalid,
         "source.verifiedBy",
         "The SourceVerification value \"officialDocument\" is not one of: official-document, "
         "operator-review, "
         "none."},
        {{{"source.verifiedBy", "\"official-document\""}}, invalid, "source.document", required},
        {{{"source.verifiedBy", "\"official-document\""},
          {"source.document", "\"d\""},
          {"source.url", "\"u\""},
          {"source.section", "\"s\""},
          {"source.quote", "\"\""}},
         invalid,
         "source.quote",
         required},
        {{{"source.url", "7"}}, invalid, "source.url", wrongType},
        // Rule rows: presence in RuleID order, then common members, then severity.
        {{{"rules", "{}"}}, invalid, "rules.fileSize", "Rule row is missing."},
        {{{"rules.pages", std::nullopt}}, invalid, "rules.pages", "Rule row is missing."},
        {{{"rules.fonts", "null"}}, invalid, "rules.fonts", wrongType},
        {{{"rules.fonts", "[]"}}, invalid, "rules.fonts", wrongType},
        {{{"rules.fonts.enabled", std::nullopt}, {"rules.fonts.note", std::nullopt}},
         invalid,
         "rules.fonts.enabled",
         required},
        {{{"rules.fonts.enabled", "1"}}, invalid, "rules.fonts.enabled", wrongType},
        {{{"rules.fonts.enabled", "\"true\""}}, invalid, "rules.fonts.enabled", wrongType},
        {{{"rules.fonts.origin", std::nullopt}}, invalid, "rules.fonts.origin", required},
        {{{"rules.fonts.userModified", "null"}}, invalid, "rules.fonts.userModified", required},
        {{{"rules.fonts.note", "\"\""}}, invalid, "rules.fonts.note", required},
        {{{"rules.fonts.severity", std::nullopt}},
         invalid,
         "rules.fonts.severity",
         "This field is required for an implemented rule."},
        {{{"rules.fonts.severity", "null"}},
         invalid,
         "rules.fonts.severity",
         "This field is required for an implemented rule."},
        {{{"rules.fonts.severity", "3"}}, invalid, "rules.fonts.severity", wrongType},
        {{{"rules.pdfa.severity", "\"info\""}},
         invalid,
         "rules.pdfa.severity",
         "Unsupported rules must use null severity."},
        {{{"rules.averagePageSize.severity", "\"blocking\""}},
         invalid,
         "rules.averagePageSize.severity",
         "Unsupported rules must use null severity."},
        // Members of "rules" that name no rule are still decoded in full.
        {{{"rules.extra", "{\"enabled\": \"yes\"}"}}, invalid, "rules.extra.enabled", wrongType},
        {{{"rules.extra", "5"}}, invalid, "rules.extra", wrongType},
        {{{"rules.fileSize.orientation", "\"sideways\""}},
         invalid,
         "rules.fileSize.orientation",
         "The PageOrientation value \"sideways\" is not one of: portrait, landscape, any."},
        {{{"rules.fonts.allowed", "[{\"widthPt\": true}]"}},
         invalid,
         "rules.fonts.allowed[0].widthPt",
         wrongType},
        // Parameters of each rule.
        {{{"rules.fileSize.maxBytes", "0"}},
         invalid,
         "rules.fileSize.maxBytes",
         "maxBytes must be greater than 0."},
        {{{"rules.fileSize.maxBytes", "9223372036854775808"}},
         invalid,
         "rules.fileSize.maxBytes",
         "The number 9223372036854775808 is not a whole number in the 64-bit range."},
        {{{"rules.pageGeometry.allowed", "[]"}},
         invalid,
         "rules.pageGeometry.allowed",
         "At least one allowed page size is required."},
        {{{"rules.pageGeometry.allowed", std::nullopt}},
         invalid,
         "rules.pageGeometry.allowed",
         "At least one allowed page size is required."},
        {{{"rules.pageGeometry.allowed", "{}"}}, invalid, "rules.pageGeometry.allowed", wrongType},
        {{{"rules.pageGeometry.allowed[0].widthPt", std::nullopt}},
         invalid,
         "rules.pageGeometry.allowed[0].widthPt",
         "widthPt must be greater than 0."},
        {{{"rules.pageGeometry.allowed[1]", "{\"widthPt\": 100, \"heightPt\": 0, \"label\": \"x\"}"}},
         invalid,
         "rules.pageGeometry.allowed[1].heightPt",
         "heightPt must be greater than 0."},
        {{{"rules.pageGeometry.allowed[0].label", std::nullopt}},
         invalid,
         "rules.pageGeometry.allowed[0].label",
         required},
        {{{"rules.pageGeometry.allowed[1]", "null"}}, invalid, "rules.pageGeometry.allowed[1]", wrongType},
        {{{"rules.pageGeometry.allowed[0].widthPt", "\"612\""}},
         invalid,
         "rules.pageGeometry.allowed[0].widthPt",
         wrongType},
        {{{"rules.pageGeometry.allowed[0].widthPt", "-612"}, {"rules.pageGeometry.tolerancePt", "99"}},
         invalid,
         "rules.pageGeometry.allowed[0].widthPt",
         "widthPt must be greater than 0."},
        {{{"rules.pageGeometry.tolerancePt", std::nullopt}},
         invalid,
         "rules.pageGeometry.tolerancePt",
         required},
        {{{"rules.pageGeometry.tolerancePt", "36.000001"}},
         invalid,
         "rules.pageGeometry.tolerancePt",
         "tolerancePt must be within 0...36."},
        {{{"rules.pageGeometry.tolerancePt", "-1"}},
         invalid,
         "rules.pageGeometry.tolerancePt",
         "tolerancePt must be within 0...36."},
        {{{"rules.pageGeometry.tolerancePt", "\"2\""}}, invalid, "rules.pageGeometry.tolerancePt", wrongType},
        {{{"rules.pageGeometry.orientation", std::nullopt}},
         invalid,
         "rules.pageGeometry.orientation",
         required},
        {{{"rules.encryption.policy", "\"Reject\""}},
         SpecErrorCode::importPolicyUnsupported,
         "rules.encryption.policy",
         "Encryption policy Reject is not supported."},
        {{{"rules.encryption.policy", "\"\""}},
         SpecErrorCode::importPolicyUnsupported,
         "rules.encryption.policy",
         "Encryption policy  is not supported."},
        {{{"rules.encryption.policy", std::nullopt}}, invalid, "rules.encryption.policy", required},
        {{{"rules.encryption.requireCopy", std::nullopt}}, invalid, "rules.encryption.requireCopy", required},
        {{{"rules.textLayer.minCharsPerPage", "1.5"}},
         invalid,
         "rules.textLayer.minCharsPerPage",
         "The number 1.5 is not a whole number in the 64-bit range."},
        {{{"rules.textLayer.minCharsPerPage", "-1"}},
         invalid,
         "rules.textLayer.minCharsPerPage",
         "minCharsPerPage must be 0 or greater."},
        {{{"rules.textLayer.allowBlankPages", std::nullopt}},
         invalid,
         "rules.textLayer.allowBlankPages",
         required},
        {{{"rules.pdfa.mode", std::nullopt}},
         invalid,
         "rules.pdfa.mode",
         "mode must be \"off\" or \"declared\"."},
        {{{"rules.pdfa.mode", "\"Off\""}},
         invalid,
         "rules.pdfa.mode",
         "mode must be \"off\" or \"declared\"."},
        {{{"rules.fonts.requireEmbedded", std::nullopt}}, invalid, "rules.fonts.requireEmbedded", required},
        {{{"rules.annotations.allowFormFields", std::nullopt}},
         invalid,
         "rules.annotations.allowFormFields",
         required},
        {{{"rules.metadata.requireFields", "[5]"}}, invalid, "rules.metadata.requireFields[0]", wrongType},
        {{{"rules.metadata.forbidFields", std::nullopt}}, invalid, "rules.metadata.forbidFields", required},
        {{{"rules.fileName.maxLength", "0"}},
         invalid,
         "rules.fileName.maxLength",
         "maxLength must be greater than 0."},
        {{{"rules.fileName.forbidSpaces", std::nullopt}}, invalid, "rules.fileName.forbidSpaces", required},
        {{{"rules.fileName.allowedChars", "\"ASCII\""}},
         invalid,
         "rules.fileName.allowedChars",
         "allowedChars must be one of: ascii, latin1, unicode."},
        {{{"rules.pages.min", "-1"}, {"rules.pages.max", "-1"}},
         invalid,
         "rules.pages.min",
         "min must be 0 or greater."},
        {{{"rules.pages.max", "-1"}}, invalid, "rules.pages.max", "max must be 0 or greater."},
        {{{"rules.pages.min", "5"}, {"rules.pages.max", "2"}},
         invalid,
         "rules.pages.max",
         "max must be greater than or equal to min."},
    };

    for (const Refusal& refusal : refusals) {
        const std::optional<SpecValidationError> error = errorOf(changed(refusal.changes));
        // ASSERT ends the test at the first variant that parses, since the following lines would
        // dereference an empty optional.
        ASSERT_TRUE(error.has_value()) << describe(refusal.changes);
        EXPECT_EQ(error->code(), refusal.code) << describe(refusal.changes);
        EXPECT_EQ(error->fieldPath(), refusal.path) << describe(refusal.changes);
        EXPECT_EQ(error->message(), refusal.message) << describe(refusal.changes);
    }
}

TEST(SpecLoader, RefusesTextsThatAreNotSpecDocuments)
{
    struct Case
    {
        std::string bytes;
        std::string path;
        std::string message;
    };
    const std::string notJSON = "The file is not valid JSON.";
    const std::string wrongType = "Value has the wrong type.";
    // Every case here has an empty path. Trailing commas, duplicate keys and a number out of
    // double range count as invalid JSON; valid JSON that is not an object is a wrong type; "{}"
    // gets as far as decoding, where schemaVersion is the first required field.
    const std::vector<Case> cases{
        {"", "", notJSON},
        {"{\"a\": 1,}", "", notJSON},
        {"{\"a\": 1", "", notJSON},
        {"{\"a\": 1, \"a\": 2}", "", notJSON},
        {"{\"a\": 1e999}", "", notJSON},
        {"5", "", wrongType},
        {"[]", "", wrongType},
        {"null", "", wrongType},
        {"\"spec\"", "", wrongType},
        {"{}", "schemaVersion", "This field is required."},
    };
    for (const Case& testCase : cases) {
        const std::optional<SpecValidationError> error = errorOf(testCase.bytes);
        ASSERT_TRUE(error.has_value()) << testCase.bytes;
        EXPECT_EQ(error->code(), invalid) << testCase.bytes;
        EXPECT_EQ(error->fieldPath(), testCase.path) << testCase.bytes;
        EXPECT_EQ(error->message(), testCase.message) << testCase.bytes;
    }
    // A number the tree cannot hold is refused, never read as 0.
    std::string huge = minimalSpecText();
    // 14 is the length of "\"widthPt\": 612" (9 for the quoted name, 2 for ": ", 3 for the
    // digits); this relies on the minimal text spelling it exactly that way.
    huge.replace(huge.find("\"widthPt\": 612"), 14, "\"widthPt\": 1e300");
    EXPECT_EQ(errorOf(huge)->message(), notJSON);
}

TEST(SpecLoader, ChecksSizeBeforeNestingBeforeJSON)
{
    const std::string tooLarge = "The spec file is larger than 2097152 bytes.";
    const std::string tooDeep = "The spec is nested deeper than 64 levels.";

    std::string exact = minimalSpecText();
    // Pads the minimal text with spaces to exactly maxSpecBytes, which is accepted; one more byte
    // is refused.
    exact.append(SpecLoader::maxSpecBytes - exact.size(), ' ');
    EXPECT_NO_THROW(SpecLoader::parse(exact));
    exact.push_back(' ');
    const auto oversized = errorOf(exact);
    EXPECT_EQ(oversized->code(), SpecErrorCode::importTooLarge);
    EXPECT_EQ(oversized->fieldPath(), "");
    EXPECT_EQ(oversized->message(), tooLarge);

    // This text is both too large and too deep, and it is reported as too large, so size is
    // checked before nesting.
    const std::string deepGarbage(SpecLoader::maxSpecBytes + 1, '[');
    EXPECT_EQ(errorOf(deepGarbage)->code(), SpecErrorCode::importTooLarge);

    // Builds an object whose "x" holds the given number of nested arrays, so the depth is arrays +
    // 1: 64 arrays give 65 levels, one past the limit.
    const auto nested = [](int arrays, bool closed) {
        std::string text = "{\"x\":" + std::string(static_cast<std::size_t>(arrays), '[');
        if (closed) {
            text += std::string(static_cast<std::size_t>(arrays), ']') + "}";
        }
        return text;
    };
    const auto deep = errorOf(nested(64, true));
    EXPECT_EQ(deep->code(), SpecErrorCode::importTooDeep);
    EXPECT_EQ(deep->fieldPath(), "");
    EXPECT_EQ(deep->message(), tooDeep);
    // The unclosed text is also refused as too deep rather than as invalid JSON, so nesting is
    // counted before JSON parsing.
    EXPECT_EQ(errorOf(nested(64, false))->code(), SpecErrorCode::importTooDeep);
    // 63 arrays inside the object pass the nesting check and fail later, at decoding.
    EXPECT_EQ(errorOf(nested(63, true))->fieldPath(), "schemaVersion");
}

TEST(SpecLoader, CountsNestingOnlyOutsideStrings)
{
    struct Case
    {
        std::string bytes;
        int depth;
    };
    // Brackets inside strings do not count, and an escaped quote does not end a string while an
    // escaped backslash does. A closer at depth 0 is ignored: for "]]][[" the depth stays 0
    // through the three closers and then rises to 2.
    const std::vector<Case> cases{
        {"", 0},
        {"{}", 1},
        {"{\"a\":[[1],{}]}", 3},
        {"[\"" + std::string(100, '[') + "\"]", 1},
        {R"(["\"[[[", 1])", 1},
        {R"(["\\", [[1]]])", 3},
        {"]]][[", 2},
        {"[]]][", 1},
    };
    for (const Case& testCase : cases) {
        EXPECT_EQ(SpecLoader::maxNestingDepth(testCase.bytes), testCase.depth) << testCase.bytes;
    }
    // The pass stops once the limit is passed.
    EXPECT_GT(SpecLoader::maxNestingDepth(std::string(100000, '[')), SpecLoader::maxNestingLevels);
}

TEST(SpecLoader, ReadsTheMinimalDocument)
{
    const Spec spec = SpecLoader::parse(minimalSpecText());
    EXPECT_EQ(spec.schemaVersion, 1);
    EXPECT_EQ(spec.id, "test-spec");
    EXPECT_EQ(spec.jurisdiction, std::nullopt);
    EXPECT_EQ(spec.notes, std::nullopt);
    EXPECT_FALSE(spec.isUserProvided);
    EXPECT_EQ(spec.source, (SpecSource{"Test source", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                       "2026-01-01", SourceVerification::none}));
    // Rules come out in the order of allCases<RuleID>(), and each rule's params variant belongs to
    // its own id.
    ASSERT_EQ(spec.rules.size(), 11u);
    for (std::size_t index = 0; index < spec.rules.size(); ++index) {
        EXPECT_EQ(spec.rules[index].id, allCases<RuleID>()[index]);
        EXPECT_EQ(ruleID(spec.rules[index].params), spec.rules[index].id);
    }
    EXPECT_EQ(spec.rules[2],
              (SpecRule{RuleID::pageGeometry, true, Severity::blocking, RuleOrigin::court, false, "n",
                        PageGeometryParams{{{612, 792, "Letter"}}, 2.5, PageOrientation::portrait}}));
    EXPECT_EQ(spec.rules[5].severity, std::nullopt);
    EXPECT_EQ(spec.rules[7], (SpecRule{RuleID::annotations, true, Severity::info, RuleOrigin::user, true, "n",
                                       AnnotationsParams{false, true}}));
    EXPECT_EQ(spec.rules[8].params, RuleParams(MetadataParams{{"Title"}, {}}));
    EXPECT_EQ(spec.rules[9].params, RuleParams(FileNameParams{80, false, AllowedChars::unicode}));
    EXPECT_EQ(spec.rules[10].params, RuleParams(PagesParams{}));
    EXPECT_EQ(spec.raw, minimalSpecDocument());
    // The hash is the SHA-256 hex of the document's canonical string: 64 lowercase hex characters.
    EXPECT_EQ(spec.contentHash, ContentHash::sha256Hex(minimalSpecDocument().canonicalString()));
    ASSERT_EQ(spec.contentHash.size(), 64u);
    EXPECT_EQ(spec.contentHash.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(SpecLoader, AcceptsTheValuesTheFormatAllows)
{
    // Includes the boundaries 0 and 36 for tolerancePt, min equal to max, nulls for optional
    // parameters, a whole number written as 1.0, and members the loader does not read. The
    // averagePageSize row, whose severity must be null, accepts maxBytes of 0 and -5.
    const std::vector<std::vector<Change>> accepted{
        {{"rules.pdfa.severity", "null"}},
        {{"rules.averagePageSize.severity", "null"}, {"rules.averagePageSize.maxBytes", "0"}},
        {{"rules.averagePageSize.maxBytes", "-5"}},
        {{"rules.fileSize.maxBytes", "null"}},
        {{"rules.pageGeometry.tolerancePt", "0"}},
        {{"rules.pageGeometry.tolerancePt", "36"}},
        {{"rules.pageGeometry.tolerancePt", "12"}},
        {{"rules.fonts.tolerancePt", "99"}},
        {{"rules.pages.min", "3"}, {"rules.pages.max", "3"}},
        {{"rules.pages.max", "3"}},
        {{"rules.pages.min", "null"}},
        {{"rules.fileName.allowedChars", "null"}},
        {{"id", "\" \""}},
        {{"jurisdiction", "\"\""}, {"notes", "\"\""}},
        {{"source.verifiedBy", "\"operator-review\""}, {"source.url", "\"\""}},
        {{"schemaVersion", "1.0"}},
        {{"extra", "{\"kept\": [1, 2]}"}, {"rules.fonts.extra", "null"}, {"rules.unknownRule", "{}"}},
    };
    for (const std::vector<Change>& changes : accepted) {
        EXPECT_NO_THROW(SpecLoader::parse(changed(changes))) << describe(changes);
    }
}

TEST(SpecLoader, KeepsMembersItDoesNotReadAndHashesThem)
{
    const Spec plain = SpecLoader::parse(minimalSpecText());
    const Spec withExtras = SpecLoader::parse(
        changed({{"xTool", "\"x\""}, {"rules.fonts.comment", "\"c\""}, {"rules.unknownRule", "{}"}}));
    EXPECT_EQ(withExtras.raw.value("xTool")->stringValue() != nullptr, true);
    EXPECT_NE(withExtras.raw.value("rules")->value("unknownRule"), nullptr);
    // Unread members stay in raw and change the hash but not the rules, and Spec equality looks at
    // more than the rules.
    EXPECT_EQ(withExtras.rules, plain.rules);
    EXPECT_NE(withExtras.contentHash, plain.contentHash);
    EXPECT_NE(withExtras, plain);

    // A null member reads like an absent one, but the document and its hash keep the difference.
    const Spec nullSeverity = SpecLoader::parse(changed({{"rules.pdfa.severity", "null"}}));
    EXPECT_EQ(nullSeverity.rules, plain.rules);
    EXPECT_NE(nullSeverity.contentHash, plain.contentHash);

    // The user marker is kept like any other member; only the library interprets it.
    const Spec marked = SpecLoader::parse(changed({{"xPallowmereUserProvided", "true"}}));
    // isUserProvided stays false here, because only SpecLibrary reads the marker.
    EXPECT_FALSE(marked.isUserProvided);
    EXPECT_NE(marked.contentHash, plain.contentHash);

    // Parsing the pretty layout of the same document gives an equal Spec, so the hash depends on
    // the canonical form, not the layout.
    const Spec reordered = SpecLoader::parse(minimalSpecDocument().toJSON(JSONValue::Layout::pretty));
    EXPECT_EQ(reordered, plain);
}

TEST(SpecLoader, FileNameWithoutAllowedCharsReadsAsUnicode)
{
    const Spec spec = SpecLoader::parse(changed({{"rules.fileName.allowedChars", "\"latin1\""}}));
    EXPECT_EQ(std::get<FileNameParams>(spec.rules[9].params).allowedChars, AllowedChars::latin1);
    const Spec defaulted = SpecLoader::parse(minimalSpecText());
    EXPECT_EQ(std::get<FileNameParams>(defaulted.rules[9].params).allowedChars, AllowedChars::unicode);
}

// Like errorOf, but through load(), so file reading errors are covered too.
std::optional<SpecValidationError> loadErrorOf(const std::filesystem::path& file)
{
    try {
        SpecLoader::load(file);
    } catch (const SpecValidationError& error) {
        return error;
    }
    return std::nullopt;
}

TEST(SpecLoaderFiles, ReadsAFileThroughTheSameChecks)
{
    const TemporaryFolder folder;
    // Loading a file gives the same Spec as parsing its text; a file of exactly maxSpecBytes,
    // padded with newlines, is still accepted.
    EXPECT_EQ(SpecLoader::load(folder.write("spec.json", minimalSpecText())),
              SpecLoader::parse(minimalSpecText()));
    EXPECT_EQ(loadErrorOf(folder.write("broken.json", "{"))->message(), "The file is not valid JSON.");

    std::string exact = minimalSpecText();
    exact.append(SpecLoader::maxSpecBytes - exact.size(), '\n');
    EXPECT_NO_THROW(SpecLoader::load(folder.write("exact.json", exact)));
}

TEST(SpecLoaderFiles, RefusesWhatCannotBeReadOrIsTooLarge)
{
    const TemporaryFolder folder;
    struct Case
    {
        std::filesystem::path file;
        SpecErrorCode code;
        std::string message;
    };
    const std::string tooLarge = "The spec file is larger than 2097152 bytes.";
    const std::string unreadable = "The spec file could not be read.";

    const std::filesystem::path fifo = folder.path() / "pipe.json";
    // The test relies on this pipe existing, so a failed mkfifo stops it here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    const std::vector<Case> cases{
        {folder.write("big.json", std::string(3 * 1024 * 1024, ' ')), SpecErrorCode::importTooLarge,
         tooLarge},
        {folder.write("one-over.json", std::string(SpecLoader::maxSpecBytes + 1, '{')),
         SpecErrorCode::importTooLarge, tooLarge},
        // A device reports no size and never ends: the read stops one byte past the limit.
        {"/dev/zero", SpecErrorCode::importTooLarge, tooLarge},
        {folder.path(), invalid, unreadable},
        {folder.path() / "missing.json", invalid, unreadable},
        // A pipe without a writer must not hang the reader; it reads as empty.
        {fifo, invalid, "The file is not valid JSON."},
    };
    for (const Case& testCase : cases) {
        const std::optional<SpecValidationError> error = loadErrorOf(testCase.file);
        ASSERT_TRUE(error.has_value()) << testCase.file;
        EXPECT_EQ(error->code(), testCase.code) << testCase.file;
        EXPECT_EQ(error->fieldPath(), "") << testCase.file;
        EXPECT_EQ(error->message(), testCase.message) << testCase.file;
    }
}

// Holds a write lease on a file while it lives: any other open of the file that must not wait then fails,
// for root too, while the file system still reports its size. Breaking the lease signals its holder,
// so the signal is caught and dropped meanwhile.
class LeasedFile
{
public:
    explicit LeasedFile(const std::filesystem::path& file)
    {
        struct sigaction ignore
        {};
        ignore.sa_handler = [](int) {};
        ::sigaction(SIGIO, &ignore, &previous_);
        descriptor_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        // Stays false if either the open or the lease request fails; the test then skips instead
        // of failing.
        leased_ = descriptor_ >= 0 && ::fcntl(descriptor_, F_SETLEASE, F_WRLCK) == 0;
    }
    LeasedFile(const LeasedFile&) = delete;
    LeasedFile& operator=(const LeasedFile&) = delete;
    // Releases the lease before closing and restores the previous handler last, so no SIGIO
    // reaches the old handler while the lease is still held.
    ~LeasedFile()
    {
        if (leased_) {
            ::fcntl(descriptor_, F_SETLEASE, F_UNLCK);
        }
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        ::sigaction(SIGIO, &previous_, nullptr);
    }

    bool leased() const { return leased_; }

private:
    // The handler in place before construction, put back by the destructor.
    struct sigaction previous_
    {};
    int descriptor_ = -1;
    bool leased_ = false;
};

TEST(SpecLoaderFiles, AKnownSizeAboveTheLimitDecidesBeforeTheFileIsOpened)
{
    const TemporaryFolder folder;
    struct Case
    {
        std::filesystem::path file;
        SpecErrorCode code;
        std::string message;
    };
    // While the lease is held, the large file is still refused by its size, which needs no open,
    // but the small file has to be opened, and that open fails instead of waiting for the lease.
    const std::vector<Case> cases{
        {folder.write("big.json", std::string(3 * 1024 * 1024, ' ')), SpecErrorCode::importTooLarge,
         "The spec file is larger than 2097152 bytes."},
        {folder.write("spec.json", minimalSpecText()), invalid, "The spec file could not be read."},
    };
    for (const Case& testCase : cases) {
        std::optional<SpecValidationError> error;
        {
            const LeasedFile lease(testCase.file);
            if (!lease.leased()) {
                // Skipping returns from the test inside this block, so the lease is released on
                // the way out.
                GTEST_SKIP() << "this file system refuses leases";
            }
            // The error is copied out so the checks run after the lease and the signal handler are
            // released.
            error = loadErrorOf(testCase.file);
        }
        ASSERT_TRUE(error.has_value()) << testCase.file;
        EXPECT_EQ(error->code(), testCase.code) << testCase.file;
        EXPECT_EQ(error->fieldPath(), "") << testCase.file;
        EXPECT_EQ(error->message(), testCase.message) << testCase.file;
    }
}

} // namespace
} // namespace pallowmere
