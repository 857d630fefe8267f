#pragma once

#include "specs/FileSpecCustomizationStore.h"
#include "specs/JSONValue.h"
#include "specs/RuleParams.h"
#include "specs/Spec.h"
#include "specs/SpecCustomizationStore.h"
#include "specs/SpecVocabulary.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace pallowmere {

// The catalogue of specs: the built-in specs, then the user's imported specs. Every spec is kept parsed
// and as its JSON document, with a pristine document from which a changed rule can be restored. Every
// document that differs from the built-in resources is saved whole through the store.
//
// Each change builds the new whole document, reads it again with the spec reader, saves through the
// store, and only then changes memory: a change that throws leaves the library and the saved file as
// they were. Ids compare by canonical equivalence. Main thread only.
class SpecLibrary
{
public:
    enum class DuplicatePolicy
    {
        reject,    // fail with SpecLibraryError::duplicateID
        overwrite, // the import replaces the existing spec at its position
        copy,      // the import is added under a new free id ("<id>-copy", "<id>-copy-2", ...)
    };

    // The top-level member that marks a saved document as the user's import under a built-in id.
    static constexpr std::string_view userProvidedMarker = "xPallowmereUserProvided";

    // Reads the built-in specs, then proceeds as the constructor below. Throws the spec reader's
    // SpecValidationError when a built-in spec cannot be read; the store is then never asked anything.
    explicit SpecLibrary(
        std::unique_ptr<SpecCustomizationStore> store = std::make_unique<FileSpecCustomizationStore>());
    // Never throws: every problem with the saved documents becomes one of loadWarnings(). Saved documents
    // that are skipped (unreadable, from a newer version, duplicate ids) are written back unchanged with
    // every later save, so nothing is lost.
    SpecLibrary(std::vector<Spec> builtInSpecs, std::unique_ptr<SpecCustomizationStore> store);

    SpecLibrary(const SpecLibrary&) = delete;
    SpecLibrary& operator=(const SpecLibrary&) = delete;
    SpecLibrary(SpecLibrary&&) = default;
    SpecLibrary& operator=(SpecLibrary&&) = default;
    ~SpecLibrary();

    // Built-in specs in their given order, then user specs in saved order, then those imported since.
    const std::vector<Spec>& specs() const { return specs_; }
    // Complete sentences, one per problem met while loading the saved documents, in order.
    const std::vector<std::string>& loadWarnings() const { return loadWarnings_; }
    // Whether a saved document exists for the id.
    bool hasDocument(std::string_view specID) const;

    // Writes the parameters into the rule (marked userModified), validates and saves; returns the new
    // spec. Throws SpecLibraryError (unknownSpec), SpecDocumentError, JSONWriteError,
    // SpecValidationError or SpecCustomizationStoreError (writeFailed).
    Spec updateThreshold(std::string_view specID, RuleID ruleID, const RuleParams& params);

    // Copies the rule back from the spec's pristine document. A built-in spec that becomes equal to its
    // built-in document loses its saved document and is the built-in spec again. Throws as
    // updateThreshold.
    Spec restoreRule(std::string_view specID, RuleID ruleID);

    // Reads and validates a spec file's bytes and adds or replaces a spec by the policy; returns the spec
    // as it now stands in specs(). Throws SpecValidationError, SpecLibraryError (duplicateID),
    // SpecDocumentError, JSONWriteError or SpecCustomizationStoreError (writeFailed).
    Spec importSpec(std::string_view data, DuplicatePolicy policy);

    // The spec's current document, pretty-printed with sorted keys. Throws SpecLibraryError
    // (unknownSpec). Changes nothing.
    std::string exportJSON(std::string_view specID) const;

private:
    using Key = std::string; // an id in canonical composition

    void loadSavedDocuments();
    std::vector<Spec>::iterator findSpec(const Key& key);
    std::vector<Spec>::const_iterator findSpec(const Key& key) const;
    Spec& specForChange(std::string_view specID);
    bool isBuiltIn(const Key& key) const { return builtInIDs_.contains(key); }

    // Validates and saves a changed document of the spec, then makes it the spec's current state.
    Spec adoptChange(Spec& current, const JSONValue& document, const Key& key);

    // The store rewritten with the document recorded (or removed) under the key; memory is not changed.
    void persist(const JSONValue& document, const Key& key) const;
    void removeDocument(const Key& key) const;
    void save(const std::map<Key, JSONValue>& documents, const std::vector<Key>& order) const;

    void recordDocument(const JSONValue& document, const Key& key);
    void appendToDocumentOrder(const Key& key);
    void upsert(const Spec& spec);

    std::vector<Spec> specs_;
    std::vector<std::string> loadWarnings_;
    std::set<Key> builtInIDs_;
    std::unique_ptr<SpecCustomizationStore> store_;
    std::map<Key, JSONValue> originals_;
    std::map<Key, Spec> originalSpecs_;
    std::map<Key, JSONValue> documents_;
    std::vector<Key> documentOrder_;
    // Saved documents skipped at load, written back after the others so that a later save drops nothing.
    std::vector<JSONValue> skippedDocuments_;
};

} // namespace pallowmere
