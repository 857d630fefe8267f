/*
 * Holds every spec in memory with its current document and its pristine document, and keeps the
 * saved documents in step with the store. The constructor registers the built-in specs, and
 * loadSavedDocuments then lays each saved document over them, either as a replacement for a
 * built-in or as a new user spec. Each change (updateThreshold, restoreRule, importSpec)
 * revalidates the whole new document and writes the complete list through persist or
 * removeDocument into save. Only after that does it update documents_, documentOrder_ and specs_.
 * Every id is turned into a key with keyOf before it is compared.
 */
#include "specs/SpecLibrary.h"

#include "base/NumberText.h"
#include "base/UnicodeText.h"
#include "specs/SpecCustomizationStoreError.h"
#include "specs/SpecDocumentEditor.h"
#include "specs/SpecLibraryError.h"
#include "specs/SpecLoader.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace pallowmere {
namespace {

// Appended to a store failure's warning, because after such a failure only the built-in specs are
// shown.
constexpr std::string_view unreadableFileSuffix = " Built-in specs are shown for this launch.";
constexpr std::string_view documentSkipped = "A saved spec could not be loaded and was ignored.";
constexpr std::string_view duplicateSkipped = "A saved spec used a duplicate id and was ignored.";

std::string keyOf(std::string_view id)
{
    // NFC composition makes the composed and decomposed spellings of an id one key. Every map, set
    // and search in the library goes through this.
    return UnicodeText::nfc(id);
}

// Ids the application's own specs use, also while the built-in specs could not be loaded.
bool isBuiltInName(const std::string& key)
{
    // Compares against the fixed name list rather than builtInIDs_, so the answer does not depend
    // on which specs the constructor was given.
    return std::ranges::find(SpecLoader::builtInSpecNames, key) != SpecLoader::builtInSpecNames.end();
}

bool carriesUserMarker(const JSONValue& document)
{
    const JSONValue* marker = document.value(SpecLibrary::userProvidedMarker);
    // Only a literal true marks the document. false, "true" or any other value leaves it unmarked.
    return marker != nullptr && *marker == JSONValue::boolean(true);
}

JSONValue withUserMarker(const JSONValue& document)
{
    // Precondition: the document is an object. Callers pass documents that have already passed
    // validation, or they check isObject first.
    JSONValue::Object members = *document.objectValue();
    members.insert_or_assign(std::string(SpecLibrary::userProvidedMarker), JSONValue::boolean(true));
    return JSONValue::object(std::move(members));
}

JSONValue withoutUserMarker(const JSONValue& document)
{
    JSONValue::Object members = *document.objectValue();
    members.erase(std::string(SpecLibrary::userProvidedMarker));
    return JSONValue::object(std::move(members));
}

// The spec the reader makes of the document's compact bytes, with all of its checks.
Spec validated(const JSONValue& document)
{
    // Reparsing the compact text runs a change through exactly the size, nesting, field and hash
    // steps that a file import gets. Any failure throws before anything is saved.
    return SpecLoader::parse(document.toJSON(JSONValue::Layout::compact));
}

} // namespace

SpecLibrary::SpecLibrary(std::unique_ptr<SpecCustomizationStore> store)
    : SpecLibrary(SpecLoader::loadBuiltInSpecs(), std::move(store))
{}

SpecLibrary::SpecLibrary(std::vector<Spec> builtInSpecs, std::unique_ptr<SpecCustomizationStore> store)
    : specs_(std::move(builtInSpecs))
    , store_(std::move(store))
{
    // The built-in documents become the pristine copies before any saved document is applied, so
    // restoring a rule always returns to the shipped text.
    for (const Spec& spec : specs_) {
        Key key = keyOf(spec.id);
        builtInIDs_.insert(key);
        originals_.emplace(key, spec.raw);
        originalSpecs_.emplace(key, spec);
    }
    // Runs last, because it needs builtInIDs_ and originals_ to be filled in.
    loadSavedDocuments();
}

SpecLibrary::~SpecLibrary() = default;

void SpecLibrary::loadSavedDocuments()
{
    std::vector<JSONValue> saved;
    try {
        // A store failure ends loading: no saved document is applied, and exactly one warning is
        // added.
        saved = store_->load();
    } catch (const SpecCustomizationStoreError& error) {
        std::string warning = error.what();
        // When the store reports where it will move an unreadable file, that destination is named
        // in the warning.
        if (error.unreadableFileDestination()) {
            warning += " The unreadable file is kept and will be moved to " +
                       *error.unreadableFileDestination() + " before the next change is saved.";
        }
        loadWarnings_.push_back(warning + std::string(unreadableFileSuffix));
        return;
    } catch (const std::exception& error) {
        loadWarnings_.push_back(error.what() + std::string(unreadableFileSuffix));
        return;
    }

    // Each document is validated on its own, so one bad document does not stop the others from
    // loading.
    for (JSONValue& document : saved) {
        std::optional<Spec> spec;
        try {
            spec = validated(document);
        } catch (const std::exception&) {
            loadWarnings_.emplace_back(documentSkipped);
            skippedDocuments_.push_back(std::move(document));
            continue;
        }
        Key key = keyOf(spec->id);
        if (isBuiltIn(key)) {
            // A later document for the same built-in id replaces an earlier one.
            Spec replacement = carriesUserMarker(document) ? spec->markedUserProvided() : *spec;
            recordDocument(document, key);
            *findSpec(key) = std::move(replacement);
        } else if (findSpec(key) != specs_.end()) {
            loadWarnings_.emplace_back(duplicateSkipped);
            skippedDocuments_.push_back(std::move(document));
        } else {
            // For a user spec, the saved document itself is the pristine copy that restoreRule
            // returns to.
            Spec userSpec = spec->markedUserProvided();
            originals_.insert_or_assign(key, document);
            originalSpecs_.insert_or_assign(key, userSpec);
            recordDocument(document, key);
            specs_.push_back(std::move(userSpec));
        }
    }
}

bool SpecLibrary::hasDocument(std::string_view specID) const
{
    // True for saved changes to built-in specs and for user specs, and false for a built-in spec
    // left unchanged.
    return documents_.contains(keyOf(specID));
}

Spec SpecLibrary::updateThreshold(std::string_view specID, RuleID ruleID, const RuleParams& params)
{
    // An unknown id throws unknownSpec before any document is built.
    Spec& current = specForChange(specID);
    Key key = keyOf(current.id);
    JSONValue document = SpecDocumentEditor::withRuleParams(current.raw, ruleID, params,
                                                            SpecDocumentEditor::UserModified::yes);
    return adoptChange(current, document, key);
}

Spec SpecLibrary::restoreRule(std::string_view specID, RuleID ruleID)
{
    Spec& current = specForChange(specID);
    Key key = keyOf(current.id);
    // The pristine document is the built-in resource for a built-in id. For a user spec it is the
    // document as last loaded or imported.
    auto original = originals_.find(key);
    if (original == originals_.end()) {
        throw SpecLibraryError::unknownSpec(std::string(specID));
    }
    const JSONValue& pristine = original->second;
    JSONValue document =
        SpecDocumentEditor::withRule(current.raw, ruleID, SpecDocumentEditor::ruleObject(pristine, ruleID));

    // A user import under a built-in id carries the marker. If dropping the marker makes the
    // document equal to the built-in, the marker goes, so that the check below returns the spec to
    // the built-in. Example: such an import that differs from the built-in only in this rule.
    if (current.isUserProvided && isBuiltIn(key) && document.isObject()) {
        JSONValue unmarked = withoutUserMarker(document);
        if (unmarked == pristine) {
            document = std::move(unmarked);
        }
    }

    // Trees compare by value. When they are equal, the saved document is removed from the store
    // first and then from memory. The spec becomes the parsed built-in again, with isUserProvided
    // false.
    if (isBuiltIn(key) && document == pristine) {
        removeDocument(key);
        documents_.erase(key);
        std::erase(documentOrder_, key);
        current = originalSpecs_.at(key);
        return current;
    }

    // A user spec always keeps its document: it has no other copy.
    return adoptChange(current, document, key);
}

Spec SpecLibrary::importSpec(std::string_view data, DuplicatePolicy policy)
{
    // Parsing the import throws before any state is touched.
    Spec imported = SpecLoader::parse(data);
    Key key = keyOf(imported.id);
    JSONValue document = imported.raw;

    if (findSpec(key) == specs_.end() || policy == DuplicatePolicy::overwrite) {
        // True for every built-in id, since built-in specs are never removed from specs_.
        bool replacesBuiltIn = isBuiltIn(key) && findSpec(key) != specs_.end();
        // An import under the id of one of the application's own specs always carries the marker, so a
        // later start never presents it as the application's spec (also after a start without them).
        if (replacesBuiltIn || isBuiltInName(key)) {
            document = withUserMarker(document);
        }
        Spec spec = validated(document).markedUserProvided();
        persist(document, key);
        // Overwriting a built-in keeps the shipped document as the pristine copy. Overwriting a
        // user spec makes the import its new pristine copy.
        if (!replacesBuiltIn) {
            originals_.insert_or_assign(key, document);
            originalSpecs_.insert_or_assign(key, spec);
        }
        recordDocument(document, key);
        // Overwriting replaces the spec in place, so it keeps its position in specs().
        upsert(spec);
        return spec;
    }

    if (policy == DuplicatePolicy::reject) {
        throw SpecLibraryError::duplicateID(imported.id);
    }

    // Tries "<id>-copy" first, then numbers from 2 upward. Example: with "a-copy" and "a-copy-2"
    // taken, the copy of "a" becomes "a-copy-3".
    std::string copyID = imported.id + "-copy";
    for (std::uint64_t number = 2; findSpec(keyOf(copyID)) != specs_.end(); ++number) {
        copyID = imported.id + "-copy-" + NumberText::integer(static_cast<std::int64_t>(number));
    }
    Key copyKey = keyOf(copyID);
    JSONValue copyDocument = SpecDocumentEditor::withID(document, copyID);
    // The free id can still be a built-in name when the library was given other built-in specs, so
    // the marker is added here too.
    if (isBuiltInName(copyKey)) {
        copyDocument = withUserMarker(copyDocument);
    }
    Spec spec = validated(copyDocument).markedUserProvided();
    persist(copyDocument, copyKey);
    // A copy is a new user spec, so its imported document is also its pristine copy.
    originals_.insert_or_assign(copyKey, copyDocument);
    originalSpecs_.insert_or_assign(copyKey, spec);
    recordDocument(copyDocument, copyKey);
    specs_.push_back(spec);
    return spec;
}

std::string SpecLibrary::exportJSON(std::string_view specID) const
{
    auto spec = findSpec(keyOf(specID));
    if (spec == specs_.end()) {
        throw SpecLibraryError::unknownSpec(std::string(specID));
    }
    return spec->raw.toJSON(JSONValue::Layout::pretty);
}

std::vector<Spec>::iterator SpecLibrary::findSpec(const Key& key)
{
    // A linear scan that composes each id, so a match does not depend on how the stored id was
    // composed.
    return std::ranges::find_if(specs_, [&](const Spec& spec) { return keyOf(spec.id) == key; });
}

std::vector<Spec>::const_iterator SpecLibrary::findSpec(const Key& key) const
{
    return std::ranges::find_if(specs_, [&](const Spec& spec) { return keyOf(spec.id) == key; });
}

Spec& SpecLibrary::specForChange(std::string_view specID)
{
    auto spec = findSpec(keyOf(specID));
    if (spec == specs_.end()) {
        throw SpecLibraryError::unknownSpec(std::string(specID));
    }
    return *spec;
}

Spec SpecLibrary::adoptChange(Spec& current, const JSONValue& document, const Key& key)
{
    Spec changed = validated(document);
    // validated always returns a spec that is not user-provided, so the current flag is carried
    // over. A user import keeps showing as the user's.
    changed.isUserProvided = current.isUserProvided;
    persist(document, key);
    recordDocument(document, key);
    current = changed;
    return changed;
}

void SpecLibrary::persist(const JSONValue& document, const Key& key) const
{
    // Works on copies, so a save that throws leaves documents_ and documentOrder_ as they were.
    std::map<Key, JSONValue> documents = documents_;
    documents.insert_or_assign(key, document);
    std::vector<Key> order = documentOrder_;
    // A key that is already saved keeps its position, and a new key goes last.
    if (std::ranges::find(order, key) == order.end()) {
        order.push_back(key);
    }
    save(documents, order);
}

void SpecLibrary::removeDocument(const Key& key) const
{
    std::map<Key, JSONValue> documents = documents_;
    documents.erase(key);
    std::vector<Key> order = documentOrder_;
    std::erase(order, key);
    save(documents, order);
}

void SpecLibrary::save(const std::map<Key, JSONValue>& documents, const std::vector<Key>& order) const
{
    std::vector<JSONValue> list;
    for (const Key& key : order) {
        if (auto document = documents.find(key); document != documents.end()) {
            list.push_back(document->second);
        }
    }
    // Skipped documents always follow the recognised ones, in the order they were met at load.
    list.insert(list.end(), skippedDocuments_.begin(), skippedDocuments_.end());
    store_->save(list);
}

void SpecLibrary::recordDocument(const JSONValue& document, const Key& key)
{
    documents_.insert_or_assign(key, document);
    appendToDocumentOrder(key);
}

void SpecLibrary::appendToDocumentOrder(const Key& key)
{
    // A key is appended only once, so recording the same key again keeps its first position.
    if (std::ranges::find(documentOrder_, key) == documentOrder_.end()) {
        documentOrder_.push_back(key);
    }
}

void SpecLibrary::upsert(const Spec& spec)
{
    auto existing = findSpec(keyOf(spec.id));
    if (existing != specs_.end()) {
        *existing = spec;
    } else {
        specs_.push_back(spec);
    }
}

} // namespace pallowmere
