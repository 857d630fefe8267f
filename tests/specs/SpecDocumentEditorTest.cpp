/*
 * Checks SpecDocumentEditor, which returns edited copies of a spec JSON document. withRuleParams
 * writes a rule's parameter members and the userModified flag into its entry under rules, and
 * ruleObject reads an entry back. withRuleParams, withRule and withID throw SpecDocumentError for
 * documents they cannot edit. The shared document mixes a normal entry with extra members, a
 * non-object entry and an unknown rule, so the tests can show that an edit leaves everything else
 * as it was.
 */
#include "specs/SpecDocumentEditor.h"

#include "specs/SpecDocumentError.h"

#include <gtest/gtest.h>

namespace pallowmere {
namespace {

JSONValue json(std::string_view text)
{
    return JSONValue::parse(text);
}

const JSONValue document = json(R"({
    "id": "court", "xTopLevel": [1, 2],
    "rules": {
        "fileSize": {"enabled": true, "severity": "blocking", "origin": "court", "userModified": false,
                     "note": "Size.", "maxBytes": 5000000, "xCustom": {"kept": true}},
        "pages": {"enabled": false, "severity": "info", "origin": "baseline", "userModified": false, "note": "P."},
        "fonts": 7,
        "xUnknownRule": {}
    }
})");

// entryAfter applies one parameter edit marked as user-modified and returns that rule's resulting
// entry, by default from the shared document.
JSONValue entryAfter(const RuleParams& params, RuleID ruleID, const JSONValue& in = document)
{
    return SpecDocumentEditor::ruleObject(
        SpecDocumentEditor::withRuleParams(in, ruleID, params, SpecDocumentEditor::UserModified::yes),
        ruleID);
}

TEST(SpecDocumentEditor, ThresholdEditReplacesOnlyTheParameterMembers)
{
    // An empty FileSizeParams writes maxBytes as null. enabled, severity, origin, note and xCustom
    // keep their values, and only userModified turns true.
    JSONValue edited = SpecDocumentEditor::withRuleParams(document, RuleID::fileSize, FileSizeParams{},
                                                          SpecDocumentEditor::UserModified::yes);
    EXPECT_EQ(SpecDocumentEditor::ruleObject(edited, RuleID::fileSize),
              json(R"({"enabled": true, "severity": "blocking", "origin": "court", "userModified": true,
                       "note": "Size.", "maxBytes": null, "xCustom": {"kept": true}})"));
    EXPECT_EQ(*edited.value("xTopLevel"), *document.value("xTopLevel"));
    EXPECT_EQ(SpecDocumentEditor::ruleObject(edited, RuleID::pages),
              SpecDocumentEditor::ruleObject(document, RuleID::pages));
    EXPECT_NE(edited.value("rules")->value("xUnknownRule"), nullptr);

    // With UserModified::no the flag is written as false.
    EXPECT_EQ(*SpecDocumentEditor::ruleObject(
                   SpecDocumentEditor::withRuleParams(document, RuleID::fileSize, FileSizeParams{},
                                                      SpecDocumentEditor::UserModified::no),
                   RuleID::fileSize)
                   .value("userModified"),
              JSONValue::boolean(false));
}

TEST(SpecDocumentEditor, EveryParameterRecordWritesAllOfItsMembers)
{
    // Starting from empty rules, each entry holds only the record's members plus userModified, so
    // any missing or extra member shows as a mismatch.
    const JSONValue empty = json(R"({"rules": {}})");
    struct Case
    {
        RuleParams params;
        std::string_view entry;
    };
    const Case cases[] = {
        {FileSizeParams{10'000'000}, R"({"maxBytes": 10000000})"},
        {AveragePageSizeParams{}, R"({"maxBytes": null})"},
        {PageGeometryParams{{{612, 792, "Letter"}, {595.28, 841.89, "A4"}}, 0.3, PageOrientation::portrait},
         R"({"allowed": [{"widthPt": 612, "heightPt": 792, "label": "Letter"},
                         {"widthPt": 595.28, "heightPt": 841.89, "label": "A4"}],
             "tolerancePt": 0.3, "orientation": "portrait"})"},
        {EncryptionParams{EncryptionPolicy::reject, true, false},
         R"({"policy": "reject", "requirePrint": true, "requireCopy": false})"},
        {TextLayerParams{25, true}, R"({"minCharsPerPage": 25, "allowBlankPages": true})"},
        {PdfaParams{PdfaMode::declared}, R"({"mode": "declared"})"},
        {FontsParams{true}, R"({"requireEmbedded": true})"},
        {AnnotationsParams{false, true}, R"({"allowAnnotations": false, "allowFormFields": true})"},
        {MetadataParams{{"Title", "Author"}, {}},
         R"({"requireFields": ["Title", "Author"], "forbidFields": []})"},
        {FileNameParams{120, true, AllowedChars::latin1},
         R"({"maxLength": 120, "forbidSpaces": true, "allowedChars": "latin1"})"},
        {PagesParams{3, std::nullopt}, R"({"min": 3, "max": null})"},
    };
    for (const Case& c : cases) {
        RuleID rule = ruleID(c.params);
        JSONValue::Object expected = *json(c.entry).objectValue();
        expected.emplace("userModified", JSONValue::boolean(true));
        EXPECT_EQ(entryAfter(c.params, rule, empty), JSONValue::object(expected)) << textOf(rule);
    }
}

TEST(SpecDocumentEditor, WholeListsAndPointSizesAreWrittenExactly)
{
    JSONValue entry =
        entryAfter(PageGeometryParams{{{8.5, 0.25, "Odd"}}, 36, PageOrientation::any}, RuleID::pageGeometry);
    // Each page size becomes an object whose canonical keys sort heightPt, label, widthPt, and a
    // tolerance of 36 is written without a fraction.
    EXPECT_EQ(entry.value("allowed")->canonicalString(),
              R"([{"heightPt":0.25,"label":"Odd","widthPt":8.5}])");
    EXPECT_EQ(entry.value("tolerancePt")->canonicalString(), "36");
}

TEST(SpecDocumentEditor, MissingEntryIsAddedAndNonObjectEntryIsReplacedByTheParametersAlone)
{
    // textLayer has no entry, so a new one is made. fonts holds the number 7, which is replaced by
    // the parameters alone, with no userModified member.
    EXPECT_EQ(entryAfter(TextLayerParams{0, false}, RuleID::textLayer),
              json(R"({"minCharsPerPage": 0, "allowBlankPages": false, "userModified": true})"));
    EXPECT_EQ(entryAfter(FontsParams{false}, RuleID::fonts), json(R"({"requireEmbedded": false})"));
}

TEST(SpecDocumentEditor, DocumentsWithoutObjectOrRulesCannotBeEdited)
{
    struct Case
    {
        std::string_view document;
        SpecDocumentError::Code code;
        std::string_view text;
    };
    for (const Case& c : {
             // A top-level array gives notAnObject. A missing rules member, or one that is not an
             // object, gives missingRules, each with a fixed message.
             Case{"[1]", SpecDocumentError::Code::notAnObject,
                  "The spec file does not contain a JSON object."},
             Case{"{}", SpecDocumentError::Code::missingRules,
                  "The spec file does not contain a rules object."},
             Case{R"({"rules": []})", SpecDocumentError::Code::missingRules,
                  "The spec file does not contain a rules object."},
         }) {
        try {
            SpecDocumentEditor::withRuleParams(json(c.document), RuleID::fonts, FontsParams{},
                                               SpecDocumentEditor::UserModified::yes);
            ADD_FAILURE() << c.document;
        } catch (const SpecDocumentError& error) {
            EXPECT_EQ(error, SpecDocumentError(c.code)) << c.document;
            EXPECT_EQ(std::string(error.what()), c.text);
        }
    }
    EXPECT_THROW(SpecDocumentEditor::withRule(json("[]"), RuleID::fonts, JSONValue::object({})),
                 SpecDocumentError);
    EXPECT_THROW(SpecDocumentEditor::withID(json("[]"), "x"), SpecDocumentError);
}

TEST(SpecDocumentEditor, RuleLookupAndNewID)
{
    // ruleObject returns an empty object for a missing entry or a non-object document, but returns
    // a non-object entry such as 7 as it stands.
    EXPECT_EQ(SpecDocumentEditor::ruleObject(document, RuleID::textLayer), JSONValue::object({}));
    EXPECT_EQ(SpecDocumentEditor::ruleObject(json("[]"), RuleID::textLayer), JSONValue::object({}));
    EXPECT_EQ(SpecDocumentEditor::ruleObject(document, RuleID::fonts), JSONValue::number(7));

    // withID replaces an existing id and adds one when the document has none.
    EXPECT_EQ(*SpecDocumentEditor::withID(document, "court-copy").value("id"),
              JSONValue::string("court-copy"));
    EXPECT_EQ(*SpecDocumentEditor::withID(json(R"({"rules": {}})"), "new").value("id"),
              JSONValue::string("new"));
}

} // namespace
} // namespace pallowmere
