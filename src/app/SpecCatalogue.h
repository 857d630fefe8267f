#pragma once

#include "app/ModelChanges.h"
#include "app/OpenFileChooser.h"
#include "app/PendingSpecImport.h"
#include "receipts/SaveLocationChooser.h"
#include "specs/RuleParams.h"
#include "specs/Spec.h"
#include "specs/SpecCustomizationStore.h"
#include "specs/SpecLibrary.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pallowmere {

// The specs the user can run: the library and its list, the selected spec, the spec of the detail
// screen, and importing, exporting and editing specs. Whether a batch runs is the model's to say.
class SpecCatalogue
{
public:
    SpecCatalogue(ModelChanges& changes, std::shared_ptr<OpenFileChooser> openFileChooser,
                  std::shared_ptr<SaveLocationChooser> saveLocationChooser);

    // The given library, or else one over a store from makeStore; the first spec selected. The text
    // for the alert: the library's load error, or else its first load warning.
    std::optional<QString> load(std::unique_ptr<SpecLibrary> given,
                                const std::function<std::unique_ptr<SpecCustomizationStore>()>& makeStore);

    const std::vector<Spec>& specs() const { return specs_; }
    const std::optional<std::string>& selectedSpecID() const { return selectedSpecID_; }
    // Present while the spec detail screen is open.
    const std::optional<std::string>& specDetailID() const { return specDetailID_; }
    const std::optional<PendingSpecImport>& pendingImport() const { return pendingImport_; }
    std::optional<Spec> selectedSpec() const;
    std::optional<Spec> detailSpec() const;

    // The id is taken as it is, listed or not.
    void select(const std::string& id);
    void setDetailID(std::optional<std::string> id);

    // Edits of the detail screen's spec; nothing happens while the screen is closed. The library's
    // error is thrown on unchanged and nothing changes.
    void updateThreshold(RuleID ruleID, const RuleParams& params);
    void restoreRule(RuleID ruleID);

    // Imports a chosen spec file; an id that is already listed makes a pending import that waits for
    // the user's choice. When `idle`, the imported spec is selected and its detail screen opens. Each
    // returns the alert's text when it fails.
    std::optional<QString> importSpec(bool idle);
    std::optional<QString> resolvePendingImport(SpecLibrary::DuplicatePolicy policy, bool idle);
    void cancelPendingImport();
    // Saves the detail screen's spec, or else the selected spec, as JSON where the user chooses.
    std::optional<QString> exportSpec() const;

private:
    // The library's errors are complete sentences, and a validation error has its own for the alert.
    static QString errorText(const std::exception& error);
    void commitImport(const std::string& data, SpecLibrary::DuplicatePolicy policy, bool idle);

    ModelChanges& changes_;
    std::shared_ptr<OpenFileChooser> openFileChooser_;
    std::shared_ptr<SaveLocationChooser> saveLocationChooser_;
    std::unique_ptr<SpecLibrary> library_;

    std::vector<Spec> specs_;
    std::optional<std::string> selectedSpecID_;
    std::optional<std::string> specDetailID_;
    std::optional<PendingSpecImport> pendingImport_;
};

} // namespace pallowmere
