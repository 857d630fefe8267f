/*
 * Holds the spec library and the model's copies of its state: the list, the selected id, the
 * detail id and a pending import. After each library change the code copies library_->specs() into
 * specs_ inside a Scope, so the list publishes together with any selection change. An import whose
 * id is already listed waits in pendingImport_ until resolvePendingImport or cancelPendingImport.
 * Export writes the detail or selected spec's JSON where the user chooses. Load, import and export
 * failures come back as alert text, while the threshold and rule edits let the library's error
 * through.
 */
#include "app/SpecCatalogue.h"

#include "base/Files.h"
#include "specs/SpecLoader.h"
#include "specs/SpecValidationError.h"

#include <QUuid>

#include <algorithm>
#include <span>
#include <utility>

namespace pallowmere {
namespace {

// Only one file may be chosen, and importSpec reads just the first returned path.
const OpenFileRequest specFileRequest{
    .selection = OpenFileRequest::Selection::oneFile,
    .title = "Choose a Pallowmere spec JSON file.",
    .prompt = "Import",
    .mimeType = "application/json",
};

// A spec id is any text: a "/" would make the proposed name a path, and a control character has no
// place in a file name.
std::string proposedExportName(const std::string& specID)
{
    // Works on UTF-16 units through QString, so characters beyond ASCII pass through unchanged.
    QString name = QString::fromStdString(specID);
    std::replace_if(
        name.begin(), name.end(),
        [](QChar character) {
            const char16_t unit = character.unicode();
            // The slash, units below 0x20, and 0x7F to 0x9F are replaced; for example the id "a/b"
            // followed by a tab and "c" becomes "pallowmere-spec-a-b-c.json".
            return unit == u'/' || unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
        },
        QChar(u'-'));
    return "pallowmere-spec-" + name.toStdString() + ".json";
}

// Returns a copy of the spec, and none both for an absent id and for an id that is not listed,
// such as one set through select().
std::optional<Spec> specWithID(const std::vector<Spec>& specs, const std::optional<std::string>& id)
{
    if (!id) {
        return std::nullopt;
    }
    const auto found =
        std::find_if(specs.begin(), specs.end(), [&](const Spec& spec) { return spec.id == *id; });
    if (found == specs.end()) {
        return std::nullopt;
    }
    return *found;
}

} // namespace

SpecCatalogue::SpecCatalogue(ModelChanges& changes, std::shared_ptr<OpenFileChooser> openFileChooser,
                             std::shared_ptr<SaveLocationChooser> saveLocationChooser)
    : changes_(changes)
    , openFileChooser_(std::move(openFileChooser))
    , saveLocationChooser_(std::move(saveLocationChooser))
{}

QString SpecCatalogue::errorText(const std::exception& error)
{
    // A validation error has its own message for the user; any other exception shows its what()
    // text, read as UTF-8.
    if (const auto* validation = dynamic_cast<const SpecValidationError*>(&error)) {
        return QString::fromStdString(validation->userMessage());
    }
    return QString::fromUtf8(error.what());
}

std::optional<QString>
SpecCatalogue::load(std::unique_ptr<SpecLibrary> given,
                    const std::function<std::unique_ptr<SpecCustomizationStore>()>& makeStore)
{
    std::optional<QString> loadError;
    // A given library is taken as it is, and makeStore is not called.
    if (given) {
        library_ = std::move(given);
    } else {
        try {
            library_ = std::make_unique<SpecLibrary>(makeStore());
        } catch (const std::exception& error) {
            loadError = errorText(error);
            // Saved user specs still load without the built-in ones.
            library_ = std::make_unique<SpecLibrary>(std::vector<Spec>{}, makeStore());
        }
    }

    // The scope opens after the library is settled, so the list and the selection publish together
    // when load returns.
    const ModelChanges::Scope scope(changes_);
    changes_.assign(specs_, library_->specs(), ModelProperty::specs);
    // Any earlier selection is replaced by the first spec, or by none when the list is empty.
    changes_.assign(selectedSpecID_, specs_.empty() ? std::nullopt : std::optional(specs_.front().id),
                    ModelProperty::selectedSpecID);
    // Only one text at start: a load error hides every warning, and only the first warning shows.
    if (loadError || library_->loadWarnings().empty()) {
        return loadError;
    }
    return QString::fromStdString(library_->loadWarnings().front());
}

std::optional<Spec> SpecCatalogue::selectedSpec() const
{
    return specWithID(specs_, selectedSpecID_);
}

std::optional<Spec> SpecCatalogue::detailSpec() const
{
    return specWithID(specs_, specDetailID_);
}

void SpecCatalogue::select(const std::string& id)
{
    const ModelChanges::Scope scope(changes_);
    changes_.assign(selectedSpecID_, std::optional(id), ModelProperty::selectedSpecID);
}

void SpecCatalogue::setDetailID(std::optional<std::string> id)
{
    const ModelChanges::Scope scope(changes_);
    changes_.assign(specDetailID_, std::move(id), ModelProperty::specDetailID);
}

void SpecCatalogue::updateThreshold(RuleID ruleID, const RuleParams& params)
{
    // The spec is looked up by the detail id each time, so an unlisted id does nothing.
    const auto spec = detailSpec();
    if (!spec) {
        return;
    }
    // If the library throws here, no scope has begun and specs_ keeps its old copy.
    library_->updateThreshold(spec->id, ruleID, params);
    const ModelChanges::Scope scope(changes_);
    changes_.assign(specs_, library_->specs(), ModelProperty::specs);
}

void SpecCatalogue::restoreRule(RuleID ruleID)
{
    const auto spec = detailSpec();
    if (!spec) {
        return;
    }
    library_->restoreRule(spec->id, ruleID);
    const ModelChanges::Scope scope(changes_);
    changes_.assign(specs_, library_->specs(), ModelProperty::specs);
}

std::optional<QString> SpecCatalogue::importSpec(bool idle)
{
    const auto chosen = openFileChooser_->chooseToOpen(specFileRequest);
    if (chosen.empty()) {
        return std::nullopt;
    }
    // Read once: the bytes validated here are the bytes the library takes in.
    std::optional<Spec> loaded;
    std::string data;
    // Only a SpecValidationError is caught; any other exception from reading or parsing leaves
    // importSpec.
    try {
        data = SpecLoader::read(chosen.front());
        loaded = SpecLoader::parse(data);
    } catch (const SpecValidationError& error) {
        return QString::fromStdString(error.userMessage());
    }

    // Duplicates are judged against specs_, the list the user sees.
    const bool taken =
        std::any_of(specs_.begin(), specs_.end(), [&](const Spec& spec) { return spec.id == loaded->id; });
    if (taken) {
        const ModelChanges::Scope scope(changes_);
        // Replaces any earlier pending import without resolving it.
        changes_.assign(pendingImport_,
                        std::optional(PendingSpecImport{.id = QUuid::createUuid(),
                                                        .data = std::move(data),
                                                        .specID = loaded->id,
                                                        .specName = loaded->name}),
                        ModelProperty::pendingSpecImport);
        return std::nullopt;
    }
    try {
        // The id was not listed, so reject is passed; if the library still refuses, its error
        // becomes the alert's text.
        commitImport(data, SpecLibrary::DuplicatePolicy::reject, idle);
    } catch (const std::exception& error) {
        // The file was read: what failed was taking it in or saving it, which the error itself says.
        return errorText(error);
    }
    return std::nullopt;
}

void SpecCatalogue::commitImport(const std::string& data, SpecLibrary::DuplicatePolicy policy, bool idle)
{
    // Imported before the scope opens, so a throw leaves specs_, the selection and the detail id
    // untouched.
    const Spec imported = library_->importSpec(data, policy);
    const ModelChanges::Scope scope(changes_);
    changes_.assign(specs_, library_->specs(), ModelProperty::specs);
    // When not idle the list still updates, but the selection and the detail screen stay as they
    // are.
    if (idle) {
        changes_.assign(selectedSpecID_, std::optional(imported.id), ModelProperty::selectedSpecID);
        changes_.assign(specDetailID_, std::optional(imported.id), ModelProperty::specDetailID);
    }
}

std::optional<QString> SpecCatalogue::resolvePendingImport(SpecLibrary::DuplicatePolicy policy, bool idle)
{
    if (!pendingImport_) {
        return std::nullopt;
    }
    const ModelChanges::Scope scope(changes_);
    // Copied before the clear below, which would destroy the value a reference would point at.
    const PendingSpecImport pending = *pendingImport_;
    // The dialog closes whatever the import's outcome.
    changes_.assign(pendingImport_, {}, ModelProperty::pendingSpecImport);
    // Runs inside this scope, so the closed dialog and the new list publish together; on failure
    // the closed dialog still publishes.
    try {
        commitImport(pending.data, policy, idle);
    } catch (const std::exception& error) {
        return errorText(error);
    }
    return std::nullopt;
}

void SpecCatalogue::cancelPendingImport()
{
    const ModelChanges::Scope scope(changes_);
    changes_.assign(pendingImport_, {}, ModelProperty::pendingSpecImport);
}

std::optional<QString> SpecCatalogue::exportSpec() const
{
    // Falls back to the selected spec when no detail screen is open or its id is not listed.
    auto spec = detailSpec();
    if (!spec) {
        spec = selectedSpec();
    }
    if (!spec) {
        return std::nullopt;
    }
    const auto destination = saveLocationChooser_->chooseSaveLocation(SaveLocationRequest{
        .title = "Export this spec as JSON. User modifications are included.",
        .prompt = "Export",
        .defaultName = proposedExportName(spec->id),
        .mimeType = "application/json",
    });
    // No destination means the dialog was cancelled: nothing is written and no alert shows.
    if (!destination) {
        return std::nullopt;
    }
    try {
        // The export and the write share one catch, so either failure shows the same text.
        const std::string json = library_->exportJSON(spec->id);
        // A document for colleagues too, unlike the private saved-spec file.
        Files::writeAtomically(*destination, std::as_bytes(std::span(json)), {},
                               Files::Readers::asUmaskAllows);
    } catch (const std::exception&) {
        return QStringLiteral("Couldn't save the spec. Choose another folder and try again.");
    }
    return std::nullopt;
}

} // namespace pallowmere
