/*
 * Imports and exports spec JSON files through SpecLibrary. importSpec reads and validates a chosen
 * file and commits it at once. When the file's id is already in the list, it keeps the bytes in
 * pendingSpecImport_ until replaceLocalSpec, saveImportAsCopy or cancelPendingImport settles it.
 * Both paths end in commitImport, which refreshes specs_ and selects the new spec only when no
 * batch is running or summarised. exportSpec writes the library's JSON for the spec in the detail
 * view, or else for the selected one.
 */
#include "app/AppModel.h"
#include "base/Files.h"
#include "specs/SpecLoader.h"
#include "specs/SpecValidationError.h"

#include <QUuid>

#include <algorithm>
#include <exception>
#include <span>
#include <utility>

namespace pallowmere {
namespace {

const QString specExportFailedMessage =
    QStringLiteral("Couldn't save the spec. Choose another folder and try again.");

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
    QString name = QString::fromStdString(specID);
    std::replace_if(
        name.begin(), name.end(),
        [](QChar character) {
            const char16_t unit = character.unicode();
            // For example, the id "team/a" proposes "pallowmere-spec-team-a.json"; the C0
            // controls, DEL and the C1 controls also become "-".
            return unit == u'/' || unit < 0x20 || (unit >= 0x7F && unit <= 0x9F);
        },
        QChar(u'-'));
    return "pallowmere-spec-" + name.toStdString() + ".json";
}

} // namespace

void AppModel::importSpec()
{
    const auto chosen = openFileChooser_->chooseToOpen(specFileRequest);
    if (chosen.empty()) {
        return;
    }
    const std::filesystem::path& file = chosen.front();
    // Read once: the bytes validated here are the bytes the library takes in.
    std::optional<Spec> loaded;
    std::string data;
    // Only SpecValidationError is handled here; its userMessage is shown to the user as it stands.
    try {
        data = SpecLoader::read(file);
        loaded = SpecLoader::parse(data);
    } catch (const SpecValidationError& error) {
        setErrorMessage(QString::fromStdString(error.userMessage()));
        return;
    }

    // An id that clashes with a local spec makes the user choose how to resolve it.
    const bool taken =
        std::any_of(specs_.begin(), specs_.end(), [&](const Spec& spec) { return spec.id == loaded->id; });
    if (taken) {
        const Publication publication(*this);
        // A new UUID identifies this pending choice, and the stored data is the exact bytes that
        // were just validated.
        assign(pendingSpecImport_,
               std::optional(PendingSpecImport{.id = QUuid::createUuid(),
                                               .data = std::move(data),
                                               .specID = loaded->id,
                                               .specName = loaded->name}),
               Property::pendingSpecImport);
        return;
    }
    try {
        // The reject policy is used because no clash was seen in the current list.
        commitImport(data, SpecLibrary::DuplicatePolicy::reject);
    } catch (const std::exception& error) {
        // The file was read: what failed was taking it in or saving it, which the error itself says.
        setErrorMessage(specErrorText(error));
    }
}

void AppModel::commitImport(const std::string& data, SpecLibrary::DuplicatePolicy policy)
{
    const Spec imported = specLibrary_->importSpec(data, policy);
    const Publication publication(*this);
    assign(specs_, specLibrary_->specs(), Property::specs);
    // During a run, or while a summary is shown, an import does not change the selection or the
    // detail view.
    if (!summary_ && !isRunning_) {
        assign(selectedSpecID_, std::optional(imported.id), Property::selectedSpecID);
        assign(specDetailID_, std::optional(imported.id), Property::specDetailID);
    }
}

void AppModel::resolvePendingImport(SpecLibrary::DuplicatePolicy policy)
{
    if (!pendingSpecImport_) {
        return;
    }
    const Publication publication(*this);
    // Copied out first, because clearing pendingSpecImport_ below destroys the stored data.
    const PendingSpecImport pending = *pendingSpecImport_;
    // The dialog closes whatever the import's outcome.
    assign(pendingSpecImport_, {}, Property::pendingSpecImport);
    try {
        commitImport(pending.data, policy);
    } catch (const std::exception& error) {
        // The error is set inside the same publication scope that cleared the pending import.
        assign(errorMessage_, std::optional(specErrorText(error)), Property::errorMessage);
    }
}

void AppModel::replaceLocalSpec()
{
    resolvePendingImport(SpecLibrary::DuplicatePolicy::overwrite);
}

void AppModel::saveImportAsCopy()
{
    resolvePendingImport(SpecLibrary::DuplicatePolicy::copy);
}

void AppModel::cancelPendingImport()
{
    const Publication publication(*this);
    assign(pendingSpecImport_, {}, Property::pendingSpecImport);
}

void AppModel::exportSpec()
{
    // The spec open in the detail view takes precedence over the selected spec.
    auto spec = detailSpec();
    if (!spec) {
        spec = selectedSpec();
    }
    if (!spec) {
        return;
    }
    const auto destination = saveLocationChooser_->chooseSaveLocation(SaveLocationRequest{
        .title = "Export this spec as JSON. User modifications are included.",
        .prompt = "Export",
        .defaultName = proposedExportName(spec->id),
        .mimeType = "application/json",
    });
    // When the save dialog gives no destination, nothing is written.
    if (!destination) {
        return;
    }
    try {
        // Any failure while exporting or writing gives the single export message.
        const std::string json = specLibrary_->exportJSON(spec->id);
        // A document for colleagues too, unlike the private saved-spec file.
        Files::writeAtomically(*destination, std::as_bytes(std::span(json)), {},
                               Files::Readers::asUmaskAllows);
    } catch (const std::exception&) {
        setErrorMessage(specExportFailedMessage);
    }
}

} // namespace pallowmere
