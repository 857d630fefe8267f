/*
 * Tests SpecLibrary, which merges a list of built-in specs with the documents a customization
 * store keeps, using two kinds of store. One is an in-memory store whose shared State lets a test
 * preset saved documents, force load or save failures and count calls. The other is the
 * file-backed store in a temporary folder. Each test builds a library through a fixture helper,
 * changes it with updateThreshold, restoreRule, importSpec or exportJSON, and then checks specs(),
 * hasDocument(), loadWarnings() and exactly what the store was handed. Together the tests pin the
 * catalogue order, the user-provided marker, the three duplicate policies, rollback when saving
 * fails, and the writing back of documents the library could not use.
 */
#include "specs/SpecLibrary.h"

#include "SpecTestDocuments.h"
#include "TemporaryFolder.h"
#include "specs/BuiltInSpecs.h"
#include "specs/SpecCustomizationStoreError.h"
#include "specs/SpecDocumentEditor.h"
#include "specs/SpecLibraryError.h"
#include "specs/SpecLoader.h"
#include "specs/SpecValidationError.h"

#include <gtest/gtest.h>

namespace pallowmere {
namespace {

using spectest::bytesOf;
using spectest::minimalSpecDocument;
using spectest::withValue;
using testing::TemporaryFolder;

// Keeps the documents in memory; tests look at what was saved through the shared state.
class MemoryStore final : public SpecCustomizationStore
{
public:
    // Shared through a shared_ptr so it outlives each MemoryStore the library owns, and so that
    // building a second library over the same State acts like a restart.
    struct State
    {
        // Returned by load() and replaced as a whole by each successful save(); tests preset it
        // before building a library and read it afterwards.
        std::vector<JSONValue> saved;
        // When set, load() throws readFailed, so the library has to fall back to its built-in
        // specs with a single warning.
        bool failLoad = false;
        // When set, save() throws before touching saved or saves, so the store looks exactly as it
        // did before the failed call.
        bool failSaves = false;
        // Counts every call to load(), including ones that throw, so a test can prove the store
        // was never asked.
        int loads = 0;
        // Counts only saves that succeeded, because it is incremented after the failure check.
        int saves = 0;
    };

    explicit MemoryStore(std::shared_ptr<State> state)
        : state_(std::move(state))
    {}

    // Returns a copy of saved, so the library cannot change the test's State through the returned
    // documents.
    std::vector<JSONValue> load() override
    {
        ++state_->loads;
        if (state_->failLoad) {
            // This message is expected inside the library's load warning, between its fixed
            // sentences.
            throw SpecCustomizationStoreError::readFailed("The file is broken.");
        }
        return state_->saved;
    }

    void save(const std::vector<JSONValue>& documents) override
    {
        if (state_->failSaves) {
            // This message is expected at the end of the library's own save error text.
            throw SpecCustomizationStoreError::writeFailed("The disk is full.");
        }
        ++state_->saves;
        // Replaces the whole vector, so after a save, saved mirrors exactly the list the library
        // passed, order included.
        state_->saved = documents;
    }

private:
    std::shared_ptr<State> state_;
};

// withValue takes JSON text, so the id is first wrapped as a JSON string and turned into its text
// form before it replaces the minimal document's id.
JSONValue specDocument(std::string_view id)
{
    return withValue(minimalSpecDocument(), "id", JSONValue::string(std::string(id)).canonicalString());
}

// Goes through the loader's byte parser, the same path documents take in the library, so specs
// built here compare equal to what the library produces from the same document.
Spec parsed(const JSONValue& document)
{
    return SpecLoader::parse(bytesOf(document));
}

// Reduces specs to their ids in order, for compact comparisons of catalogue order.
std::vector<std::string> idsOf(const std::vector<Spec>& specs)
{
    std::vector<std::string> ids;
    for (const Spec& spec : specs) {
        ids.push_back(spec.id);
    }
    return ids;
}

// Reads ids straight from raw documents as the store holds them; a document with no string id,
// such as a bare number or string, shows as "?" instead of failing.
std::vector<std::string> idsOf(const std::vector<JSONValue>& documents)
{
    std::vector<std::string> ids;
    for (const JSONValue& document : documents) {
        const JSONValue* id = document.value("id");
        ids.push_back(id && id->stringValue() ? *id->stringValue() : "?");
    }
    return ids;
}

// Parameter values reused by the edits below; each test compares against them after a round trip
// through the library.
const FileSizeParams fiveMegabytes{5'000'000};
const PagesParams oneToTen{1, 10};

class SpecLibraryTest : public ::testing::Test
{
protected:
    // Fresh for each test; every library() call wraps this same State in a new MemoryStore, so a
    // second call behaves like a restart.
    std::shared_ptr<MemoryStore::State> state = std::make_shared<MemoryStore::State>();
    // Two built-ins, court-a at index 0 and court-b at index 1; the tests index specs() by these
    // positions.
    std::vector<Spec> builtIns{parsed(specDocument("court-a")), parsed(specDocument("court-b"))};

    // Builds a new library each time over the fixture's builtIns and State; the library owns the
    // MemoryStore it is given.
    SpecLibrary library() { return SpecLibrary(builtIns, std::make_unique<MemoryStore>(state)); }
    // Uses at() so a wrong index throws rather than reading out of range.
    const Spec& builtIn(std::size_t index) const { return builtIns.at(index); }
};

TEST_F(SpecLibraryTest, WithoutSavedDocumentsTheBuiltInSpecsAreShown)
{
    SpecLibrary specs = library();
    EXPECT_EQ(specs.specs(), builtIns);
    EXPECT_TRUE(specs.loadWarnings().empty());
    // Building a library reads the store but does not write to it.
    EXPECT_EQ(state->saves, 0) << "creation writes nothing";
}

TEST_F(SpecLibraryTest, SavedDocumentsReplaceBuiltInSpecsOrAddUserSpecs)
{
    JSONValue edited = SpecDocumentEditor::withRuleParams(
        specDocument("court-b"), RuleID::fileSize, fiveMegabytes, SpecDocumentEditor::UserModified::yes);
    // The store order puts the edited court-b between two user documents, yet the catalogue lists
    // built-ins first in their own order, then user specs in store order.
    state->saved = {specDocument("user-1"), edited, specDocument("user-2")};
    SpecLibrary specs = library();

    EXPECT_EQ(idsOf(specs.specs()), (std::vector<std::string>{"court-a", "court-b", "user-1", "user-2"}));
    // The saved court-b document takes the built-in's place at index 1 and stays not
    // user-provided; hasDocument is true only for ids that have a saved document.
    EXPECT_EQ(specs.specs()[1], parsed(edited));
    EXPECT_FALSE(specs.specs()[1].isUserProvided);
    EXPECT_TRUE(specs.specs()[2].isUserProvided);
    EXPECT_TRUE(specs.hasDocument("court-b"));
    EXPECT_FALSE(specs.hasDocument("court-a"));
    EXPECT_TRUE(specs.loadWarnings().empty());
}

TEST_F(SpecLibraryTest, OnlyAMarkerHoldingTrueMakesABuiltInReplacementUserProvided)
{
    const std::string marker = "xPallowmereUserProvided";
    // Each pair is the marker's JSON text and the expected flag: only the JSON boolean true
    // counts, not the string "true" or the number 1.
    for (auto [value, userProvided] :
         {std::pair{"true", true}, {"false", false}, {"\"true\"", false}, {"1", false}}) {
        state->saved = {withValue(specDocument("court-a"), marker, value)};
        SpecLibrary specs = library();
        EXPECT_EQ(specs.specs().at(0).isUserProvided, userProvided) << value;
        EXPECT_EQ(specs.specs().at(0).id, "court-a");
    }
}

TEST_F(SpecLibraryTest, ProblemsWithSavedDocumentsBecomeWarningsInOrder)
{
    const std::string skipped = "A saved spec could not be loaded and was ignored.";
    const std::string duplicate = "A saved spec used a duplicate id and was ignored.";
    JSONValue first = specDocument("user");
    JSONValue second = withValue(specDocument("user"), "name", "\"Second\"");
    JSONValue newer = withValue(specDocument("newer"), "schemaVersion", "2");
    JSONValue laterBuiltIn = withValue(specDocument("court-a"), "name", "\"Later\"");
    // Trace: court-a is accepted; first "user" is accepted; newer is skipped for its schema
    // version; second "user" is a duplicate; the number 5 is skipped; laterBuiltIn replaces
    // court-a without a warning; "after" is accepted. That yields the warnings skipped, duplicate,
    // skipped.
    state->saved = {specDocument("court-a"), first, newer, second, JSONValue::number(5), laterBuiltIn,
                    specDocument("after")};

    SpecLibrary specs = library();
    EXPECT_EQ(specs.loadWarnings(), (std::vector<std::string>{skipped, duplicate, skipped}));
    EXPECT_EQ(idsOf(specs.specs()), (std::vector<std::string>{"court-a", "court-b", "user", "after"}));
    EXPECT_EQ(specs.specs()[0].name, "Later") << "a later document for a built-in id wins";
    // For a user id the first document is kept and later ones are refused, while for a built-in id
    // the later document replaces the earlier one.
    EXPECT_EQ(specs.specs()[2].raw, first);
}

TEST_F(SpecLibraryTest, StoreThatCannotBeReadGivesOneWarningAndTheBuiltInSpecs)
{
    state->saved = {specDocument("user")};
    state->failLoad = true;
    // With the read failing, the preset user document is ignored entirely and only the built-ins
    // show.
    SpecLibrary specs = library();
    EXPECT_EQ(specs.specs(), builtIns);
    // The warning wraps the store error's message in fixed sentences.
    EXPECT_EQ(specs.loadWarnings(),
              std::vector<std::string>{"Saved spec overrides could not be read. The file is broken. Built-in "
                                       "specs are shown for this launch."});
}

TEST_F(SpecLibraryTest, WithoutBuiltInSpecsEveryDocumentIsAUserSpec)
{
    state->saved = {specDocument("court-a")};
    // With an empty built-in list, an id such as court-a has nothing to replace, so its document
    // becomes a user spec.
    SpecLibrary specs({}, std::make_unique<MemoryStore>(state));
    ASSERT_EQ(specs.specs().size(), 1u);
    EXPECT_TRUE(specs.specs()[0].isUserProvided);
}

TEST_F(SpecLibraryTest, BrokenBuiltInSpecFailsCreationBeforeTheStoreIsAsked)
{
    // While this object lives, every built-in resource lookup yields "{}", which fails validation.
    BuiltInSpecs::ScopedResourceLookup broken(
        [](std::string_view) { return std::optional<std::string>("{}"); });
    // The constructor without a built-in list loads the built-ins itself; loads staying 0 shows it
    // does that before it asks the store.
    EXPECT_THROW(SpecLibrary(std::make_unique<MemoryStore>(state)), SpecValidationError);
    EXPECT_EQ(state->loads, 0);
}

TEST_F(SpecLibraryTest, ThresholdEditIsSavedThenShown)
{
    state->saved = {specDocument("user")};
    SpecLibrary specs = library();

    // updateThreshold returns the new spec and also puts it in specs() at the built-in's position,
    // with a new content hash and the rule flagged as user-modified.
    Spec changed = specs.updateThreshold("court-b", RuleID::fileSize, fiveMegabytes);
    EXPECT_EQ(specs.specs()[1], changed);
    EXPECT_EQ(std::get<FileSizeParams>(changed.rule(RuleID::fileSize)->params), fiveMegabytes);
    EXPECT_TRUE(changed.rule(RuleID::fileSize)->userModified);
    EXPECT_FALSE(changed.isUserProvided);
    EXPECT_NE(changed.contentHash, builtIn(1).contentHash);
    // court-b had no saved document before, so its new document is appended after "user".
    EXPECT_EQ(idsOf(state->saved), (std::vector<std::string>{"user", "court-b"})) << "new documents go last";

    Spec user = specs.updateThreshold("user", RuleID::pages, oneToTen);
    EXPECT_TRUE(user.isUserProvided);
    // Editing a spec that already has a document rewrites it in place at index 0.
    EXPECT_EQ(idsOf(state->saved), (std::vector<std::string>{"user", "court-b"}))
        << "known documents keep their place";
    EXPECT_EQ(state->saved[0], user.raw);
}

TEST_F(SpecLibraryTest, RejectedParametersAndUnknownSpecsChangeNothing)
{
    SpecLibrary specs = library();
    try {
        // An empty allowed list is refused by validation before anything is saved; reaching FAIL()
        // would mean no exception was thrown.
        specs.updateThreshold("court-a", RuleID::pageGeometry,
                              PageGeometryParams{{}, 2, PageOrientation::any});
        FAIL();
    } catch (const SpecValidationError& error) {
        EXPECT_EQ(error.fieldPath(), "rules.pageGeometry.allowed");
    }
    try {
        specs.restoreRule("nowhere", RuleID::pages);
        FAIL();
    } catch (const SpecLibraryError& error) {
        // SpecLibraryError compares by kind and id, so the whole expected error can be matched
        // with ==.
        EXPECT_EQ(error, SpecLibraryError::unknownSpec("nowhere"));
        EXPECT_EQ(std::string(error.what()), "The spec \"nowhere\" is not available.");
    }
    EXPECT_THROW(specs.updateThreshold("nowhere", RuleID::pages, oneToTen), SpecLibraryError);
    EXPECT_THROW(specs.exportJSON("nowhere"), SpecLibraryError);
    // None of the refused calls reached the store, and the catalogue still equals the built-ins.
    EXPECT_EQ(state->saves, 0);
    EXPECT_EQ(specs.specs(), builtIns);
}

TEST_F(SpecLibraryTest, FailedSaveLeavesEverythingAsItWas)
{
    SpecLibrary specs = library();
    // This successful edit gives a baseline: court-a has a saved document before saving is made to
    // fail.
    specs.updateThreshold("court-a", RuleID::fileSize, fiveMegabytes);
    const std::vector<Spec> before = specs.specs();
    const std::vector<JSONValue> saved = state->saved;
    state->failSaves = true;

    // Runs one change that must throw the store's error, then checks that both the catalogue and
    // the store's documents match the baseline.
    auto expectSaveError = [&](auto change) {
        try {
            change();
            ADD_FAILURE() << "the change succeeded";
        } catch (const SpecCustomizationStoreError& error) {
            // The library adds its own sentence in front of the store's message.
            EXPECT_EQ(std::string(error.what()), "Spec changes could not be saved. The disk is full.");
        }
        EXPECT_EQ(specs.specs(), before);
        EXPECT_EQ(state->saved, saved);
    };
    // The four cases cover an edit, a restore, an import under a new id and an import as a copy;
    // each one would write to the store.
    expectSaveError([&] { specs.updateThreshold("court-b", RuleID::pages, oneToTen); });
    expectSaveError([&] { specs.restoreRule("court-a", RuleID::fileSize); });
    expectSaveError(
        [&] { specs.importSpec(bytesOf(specDocument("new")), SpecLibrary::DuplicatePolicy::reject); });
    expectSaveError(
        [&] { specs.importSpec(bytesOf(specDocument("court-a")), SpecLibrary::DuplicatePolicy::copy); });
    // The failed calls did not add or drop documents in memory either.
    EXPECT_TRUE(specs.hasDocument("court-a"));
    EXPECT_FALSE(specs.hasDocument("court-b"));

    // Memory was untouched: once saving works again, the next change saves exactly the earlier state too.
    state->failSaves = false;
    specs.updateThreshold("court-b", RuleID::pages, oneToTen);
    // If a failed change had stayed in memory, "new" or a court-a copy would appear here as well;
    // only the baseline document and the new edit are saved.
    EXPECT_EQ(idsOf(state->saved), (std::vector<std::string>{"court-a", "court-b"}));
}

TEST_F(SpecLibraryTest, RestoringTheOnlyEditBringsBackTheBuiltInSpec)
{
    SpecLibrary specs = library();
    specs.updateThreshold("court-a", RuleID::fileSize, fiveMegabytes);
    specs.updateThreshold("court-a", RuleID::pages, oneToTen);

    // Restoring one of two edited rules takes that rule from the built-in document; the other edit
    // remains, so the document is kept.
    Spec partly = specs.restoreRule("court-a", RuleID::pages);
    EXPECT_EQ(partly.rule(RuleID::pages), builtIn(0).rule(RuleID::pages));
    EXPECT_TRUE(partly.rule(RuleID::fileSize)->userModified);
    EXPECT_TRUE(specs.hasDocument("court-a"));

    // Once no edit is left, the document equals the built-in one, so the library drops it: the
    // spec, including its hash, becomes the built-in again and the store receives an empty list.
    Spec restored = specs.restoreRule("court-a", RuleID::fileSize);
    EXPECT_EQ(restored, builtIn(0));
    EXPECT_EQ(specs.specs()[0].contentHash, builtIn(0).contentHash);
    EXPECT_FALSE(specs.hasDocument("court-a"));
    EXPECT_TRUE(state->saved.empty());
}

TEST_F(SpecLibraryTest, RestoringAnUneditedBuiltInSpecRewritesTheSameDocuments)
{
    state->saved = {specDocument("user")};
    SpecLibrary specs = library();
    // Even with nothing to restore, the call saves once and hands the store the same documents
    // unchanged.
    EXPECT_EQ(specs.restoreRule("court-a", RuleID::fonts), builtIn(0));
    EXPECT_EQ(state->saves, 1);
    EXPECT_EQ(state->saved, std::vector<JSONValue>{specDocument("user")});
}

TEST_F(SpecLibraryTest, ImportOfANewIdAddsAUserSpec)
{
    SpecLibrary specs = library();
    // A new id under the reject policy is added as a user spec at the end of the catalogue, and
    // its document is saved as imported.
    Spec imported = specs.importSpec(bytesOf(specDocument("new")), SpecLibrary::DuplicatePolicy::reject);
    EXPECT_TRUE(imported.isUserProvided);
    EXPECT_EQ(specs.specs().back(), imported);
    EXPECT_EQ(state->saved, std::vector<JSONValue>{specDocument("new")});

    // The imported document is the user spec's pristine document.
    specs.updateThreshold("new", RuleID::pages, oneToTen);
    // Restoring after an edit brings back the imported document, because a user spec's original is
    // its import.
    EXPECT_EQ(specs.restoreRule("new", RuleID::pages).raw, specDocument("new"));
    EXPECT_TRUE(specs.hasDocument("new")) << "a user spec always keeps its document";
}

TEST_F(SpecLibraryTest, ImportUnderATakenIdWithRejectChangesNothing)
{
    SpecLibrary specs = library();
    try {
        // The taken id here belongs to a built-in; reject throws and neither the catalogue nor the
        // store changes.
        specs.importSpec(bytesOf(specDocument("court-b")), SpecLibrary::DuplicatePolicy::reject);
        FAIL();
    } catch (const SpecLibraryError& error) {
        EXPECT_EQ(error, SpecLibraryError::duplicateID("court-b"));
        EXPECT_EQ(std::string(error.what()), "A spec with id \"court-b\" already exists.");
    }
    EXPECT_EQ(specs.specs(), builtIns);
    EXPECT_EQ(state->saves, 0);
}

TEST_F(SpecLibraryTest, CopiesGetTheFirstFreeCopyId)
{
    struct Case
    {
        std::vector<std::string> taken;
        std::string copy;
    };
    // Each case lists ids taken besides "x" and the expected copy id; with only x-copy-2 taken,
    // x-copy is still free and is used, so the search takes the first free name rather than going
    // past the highest taken suffix.
    for (const Case& c : {
             Case{{}, "x-copy"},
             Case{{"x-copy"}, "x-copy-2"},
             Case{{"x-copy", "x-copy-2"}, "x-copy-3"},
             Case{{"x-copy-2"}, "x-copy"},
         }) {
        // A fresh State for each case, so imports from earlier cases do not count as taken;
        // library() reads this member.
        state = std::make_shared<MemoryStore::State>();
        state->saved = {specDocument("x")};
        for (const std::string& id : c.taken) {
            state->saved.push_back(specDocument(id));
        }
        SpecLibrary specs = library();
        Spec copy = specs.importSpec(bytesOf(specDocument("x")), SpecLibrary::DuplicatePolicy::copy);
        EXPECT_EQ(copy.id, c.copy);
        // The copy matches parsing the same document under the new id and then marking it
        // user-provided.
        EXPECT_EQ(copy, parsed(specDocument(c.copy)).markedUserProvided());
        EXPECT_EQ(specs.specs().back(), copy);
        EXPECT_EQ(idsOf(state->saved).back(), c.copy);
    }
}

TEST_F(SpecLibraryTest, OverwritingABuiltInSpecMarksItAndKeepsTheBuiltInOriginal)
{
    SpecLibrary specs = library();
    // The import carries the marker set to false; overwriting a built-in id sets it to true in the
    // stored document regardless.
    JSONValue imported =
        withValue(withValue(specDocument("court-b"), "name", "\"Mine\""), "xPallowmereUserProvided", "false");
    Spec replacement = specs.importSpec(bytesOf(imported), SpecLibrary::DuplicatePolicy::overwrite);

    EXPECT_TRUE(replacement.isUserProvided);
    // The replacement keeps the built-in's index, is saved as the store's only document and is
    // what export returns.
    EXPECT_EQ(specs.specs()[1], replacement) << "keeps the built-in spec's position";
    EXPECT_EQ(*replacement.raw.value("xPallowmereUserProvided"), JSONValue::boolean(true));
    EXPECT_EQ(state->saved, std::vector<JSONValue>{replacement.raw});
    EXPECT_EQ(JSONValue::parse(specs.exportJSON("court-b")), replacement.raw);

    // Restoring a rule copies it from the built-in document; while the name differs the marker stays.
    specs.updateThreshold("court-b", RuleID::pages, oneToTen);
    // The name still differs from the built-in after the rule is restored, so the document stays
    // and keeps its marker.
    Spec restored = specs.restoreRule("court-b", RuleID::pages);
    EXPECT_TRUE(restored.isUserProvided);
    EXPECT_EQ(restored.rule(RuleID::pages), builtIn(1).rule(RuleID::pages));
    EXPECT_NE(restored.raw.value("xPallowmereUserProvided"), nullptr);
}

TEST_F(SpecLibraryTest, RestoreThatLeavesOnlyTheMarkerReturnsTheBuiltInSpec)
{
    SpecLibrary specs = library();
    // The import differs from built-in court-b only in its pages parameters; the next line also
    // pins the row's userModified to false.
    JSONValue imported = SpecDocumentEditor::withRuleParams(specDocument("court-b"), RuleID::pages, oneToTen,
                                                            SpecDocumentEditor::UserModified::no);
    imported = withValue(imported, "rules.pages.userModified", "false");
    specs.importSpec(bytesOf(imported), SpecLibrary::DuplicatePolicy::overwrite);

    // Restoring pages leaves a document that differs from the built-in only by the marker the
    // library added, so the document is dropped and the plain built-in returns.
    Spec restored = specs.restoreRule("court-b", RuleID::pages);
    EXPECT_EQ(restored, builtIn(1));
    EXPECT_FALSE(restored.isUserProvided);
    EXPECT_FALSE(specs.hasDocument("court-b"));
    EXPECT_TRUE(state->saved.empty());
}

TEST_F(SpecLibraryTest, OverwritingAUserSpecMakesTheImportItsNewOriginal)
{
    state->saved = {specDocument("a-user"), specDocument("b-user")};
    SpecLibrary specs = library();
    JSONValue imported = SpecDocumentEditor::withRuleParams(specDocument("a-user"), RuleID::pages, oneToTen,
                                                            SpecDocumentEditor::UserModified::no);
    Spec replacement = specs.importSpec(bytesOf(imported), SpecLibrary::DuplicatePolicy::overwrite);
    // Overwriting a user spec keeps its index 2, after the two built-ins, and does not add the
    // marker.
    EXPECT_EQ(specs.specs()[2], replacement);
    EXPECT_EQ(replacement.raw.value("xPallowmereUserProvided"), nullptr);

    specs.updateThreshold("a-user", RuleID::pages, PagesParams{});
    // After the overwrite, restoring goes back to the import rather than the first user document.
    EXPECT_EQ(specs.restoreRule("a-user", RuleID::pages).raw, imported);
}

TEST_F(SpecLibraryTest, ExportGivesTheCurrentDocumentPrettyPrinted)
{
    SpecLibrary specs = library();
    // Export is the pretty layout of the current document, before and after an edit.
    EXPECT_EQ(specs.exportJSON("court-a"), builtIn(0).raw.toJSON(JSONValue::Layout::pretty));
    Spec changed = specs.updateThreshold("court-a", RuleID::fileSize, fiveMegabytes);
    EXPECT_EQ(specs.exportJSON("court-a"), changed.raw.toJSON(JSONValue::Layout::pretty));
}

// Canonically equivalent spellings of an id are one id.
TEST_F(SpecLibraryTest, IdsCompareByCanonicalEquivalence)
{
    state->saved = {specDocument("caf\xC3\xA9")}; // "café" with a precomposed é
    SpecLibrary specs = library();
    try {
        specs.importSpec(bytesOf(specDocument("cafe\xCC\x81")), SpecLibrary::DuplicatePolicy::reject);
        ADD_FAILURE() << "an equivalent id was imported as a new spec";
    } catch (const SpecLibraryError& error) {
        // error.id() keeps the spelling the import used, while == compares ids by canonical
        // equivalence: the error equals one carrying the stored spelling, but not a different id
        // or an unknownSpec error.
        EXPECT_EQ(error.id(), "cafe\xCC\x81");
        EXPECT_EQ(error, SpecLibraryError::duplicateID("caf\xC3\xA9"));
        EXPECT_NE(error, SpecLibraryError::duplicateID("cafe"));
        EXPECT_NE(error, SpecLibraryError::unknownSpec("caf\xC3\xA9"));
    }
    // The other spelling finds the stored spec, and the edit rewrites that one document instead of
    // adding a second.
    EXPECT_NO_THROW(specs.updateThreshold("cafe\xCC\x81", RuleID::pages, oneToTen));
    EXPECT_EQ(state->saved.size(), 1u);
}

// The documents the library could not use are the user's too: they are written back with every save.
TEST_F(SpecLibraryTest, SkippedDocumentsAreWrittenBackWithEverySave)
{
    JSONValue newer = withValue(specDocument("newer"), "schemaVersion", "2");
    JSONValue duplicate = withValue(specDocument("user"), "name", "\"Second\"");
    state->saved = {newer, specDocument("user"), duplicate, JSONValue::string("odd")};
    SpecLibrary specs = library();

    specs.updateThreshold("court-a", RuleID::pages, oneToTen);
    // Usable documents come first in store order, then the newly added court-a document, then the
    // skipped ones in their original order.
    EXPECT_EQ(state->saved, (std::vector<JSONValue>{specDocument("user"), specs.specs()[0].raw, newer,
                                                    duplicate, JSONValue::string("odd")}));
    specs.restoreRule("court-a", RuleID::pages);
    // Dropping the restored court-a document leaves the skipped ones in place.
    EXPECT_EQ(state->saved,
              (std::vector<JSONValue>{specDocument("user"), newer, duplicate, JSONValue::string("odd")}));

    SpecLibrary restarted = library();
    // The three skipped documents still give three warnings after the restart, and the catalogue
    // matches.
    EXPECT_EQ(restarted.loadWarnings().size(), 3u);
    EXPECT_EQ(restarted.specs(), specs.specs());
}

class SpecLibraryFileTest : public ::testing::Test
{
protected:
    TemporaryFolder temporary;
    std::filesystem::path file = temporary.path() / "Pallowmere" / "spec-overrides.json";

    // Uses the constructor that loads the real built-in specs and a file store at the fixture's
    // path.
    SpecLibrary start() { return SpecLibrary(std::make_unique<FileSpecCustomizationStore>(file)); }
};

TEST_F(SpecLibraryFileTest, EditsAndImportsSurviveARestart)
{
    Spec edited;
    Spec replacement;
    std::vector<Spec> catalogue;
    {
        SpecLibrary specs = start();
        // The library is destroyed at the end of this block, so the restart below has only the
        // file to go on.
        edited = specs.updateThreshold("us-cacd-efiling", RuleID::fileSize, fiveMegabytes);
        JSONValue imported = withValue(SpecLoader::loadBuiltIn("baseline-generic").raw, "name", "\"Mine\"");
        replacement = specs.importSpec(bytesOf(imported), SpecLibrary::DuplicatePolicy::overwrite);
        specs.importSpec(bytesOf(specDocument("user")), SpecLibrary::DuplicatePolicy::reject);
        catalogue = specs.specs();
    }
    SpecLibrary restarted = start();
    EXPECT_TRUE(restarted.loadWarnings().empty());
    EXPECT_EQ(restarted.specs(), catalogue);
    // These index checks rely on us-cacd-efiling coming before baseline-generic among the
    // built-ins.
    EXPECT_FALSE(restarted.specs()[0].isUserProvided);
    EXPECT_TRUE(restarted.specs()[1].isUserProvided) << "an import over a built-in spec stays the user's";

    // Restoring the only edit removes that built-in's document, so the file keeps only the import
    // and the user document.
    Spec restored = restarted.restoreRule("us-cacd-efiling", RuleID::fileSize);
    EXPECT_EQ(restored, SpecLoader::loadBuiltIn("us-cacd-efiling"));
    EXPECT_FALSE(restarted.hasDocument("us-cacd-efiling"));
    EXPECT_EQ(idsOf(FileSpecCustomizationStore(file).load()),
              (std::vector<std::string>{"baseline-generic", "user"}));
}

// An import under a built-in id while the built-in specs could not be loaded still carries the marker,
// so the next start does not present it as the application's own spec.
TEST_F(SpecLibraryFileTest, ImportUnderABuiltInIdWithoutBuiltInSpecsCarriesTheMarker)
{
    JSONValue imported = withValue(SpecLoader::loadBuiltIn("us-cacd-efiling").raw, "name", "\"Look-alike\"");
    {
        // An empty built-in list, so reject finds no taken id and the import goes through.
        SpecLibrary fallback({}, std::make_unique<FileSpecCustomizationStore>(file));
        Spec spec = fallback.importSpec(bytesOf(imported), SpecLibrary::DuplicatePolicy::reject);
        EXPECT_TRUE(spec.isUserProvided);
        EXPECT_EQ(*spec.raw.value("xPallowmereUserProvided"), JSONValue::boolean(true));
    }
    SpecLibrary restarted = start();
    // Once the built-ins are back, the look-alike replaces the real spec at index 0 but is still
    // shown as the user's, because of the marker.
    EXPECT_EQ(restarted.specs()[0].name, "Look-alike");
    EXPECT_TRUE(restarted.specs()[0].isUserProvided);
}

TEST_F(SpecLibraryFileTest, UnreadableFileIsKeptAsideAndNothingIsLost)
{
    std::filesystem::create_directories(file.parent_path());
    const std::string damaged =
        bytesOf(JSONValue::object({{"specs", JSONValue::array({specDocument("precious")})}})) + "}";
    testing::writeWholeFile(file, damaged);

    SpecLibrary specs = start();
    ASSERT_EQ(specs.loadWarnings().size(), 1u);
    const std::string& warning = specs.loadWarnings()[0];
    EXPECT_EQ(warning.rfind("Saved spec overrides could not be read. ", 0), 0u) << warning;
    EXPECT_TRUE(warning.ends_with(". Built-in specs are shown for this launch.")) << warning;
    // The failed read leaves the two built-in specs and exactly one warning, whose start and end
    // are fixed.
    EXPECT_EQ(specs.specs().size(), 2u);

    std::filesystem::path aside;
    // Any entry in the folder other than the overrides file would be a moved-aside copy.
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        if (entry.path() != file) {
            aside = entry.path();
        }
    }
    EXPECT_TRUE(aside.empty()) << "nothing is moved before a change is saved";

    // The first save moves the damaged file aside and then writes a new file holding only this
    // edit.
    specs.updateThreshold("baseline-generic", RuleID::pages, oneToTen);
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        if (entry.path() != file) {
            aside = entry.path();
        }
    }
    ASSERT_FALSE(aside.empty());
    // The warning, written at load time, already named the exact path the file was later moved to.
    EXPECT_TRUE(
        warning.ends_with(" The unreadable file is kept and will be moved to " + aside.string() +
                          " before the next change is saved. Built-in specs are shown for this launch."))
        << warning;
    // The moved file keeps the damaged bytes unchanged.
    EXPECT_EQ(testing::readWholeFile(aside), damaged);
    EXPECT_EQ(idsOf(FileSpecCustomizationStore(file).load()), std::vector<std::string>{"baseline-generic"});
}

} // namespace
} // namespace pallowmere
