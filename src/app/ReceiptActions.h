#pragma once

#include "app/DesktopServices.h"
#include "app/ModelChanges.h"
#include "checking/CheckResults.h"
#include "receipts/ReceiptSettingsStore.h"
#include "receipts/SaveLocationChooser.h"
#include "specs/Spec.h"

#include <QString>

#include <filesystem>
#include <memory>
#include <optional>

namespace pallowmere {

// The receipt of the shown batch: saving it, and showing the last saved one in the file manager.
class ReceiptActions
{
public:
    ReceiptActions(ModelChanges& changes, std::shared_ptr<ReceiptSettingsStore> settings,
                   std::shared_ptr<SaveLocationChooser> saveLocationChooser,
                   std::shared_ptr<DesktopServices> desktop);

    const std::optional<std::filesystem::path>& lastReceiptPath() const { return lastReceiptPath_; }

    // Saves the batch's receipt; a cancelled save dialog is silent. The alert's text when it fails.
    std::optional<QString> exportReceipt(const BatchResult& batch, const Spec& spec);
    void reveal() const;
    // A new batch has no receipt yet.
    void forget();

private:
    ModelChanges& changes_;
    std::shared_ptr<ReceiptSettingsStore> settings_;
    std::shared_ptr<SaveLocationChooser> saveLocationChooser_;
    std::shared_ptr<DesktopServices> desktop_;
    std::optional<std::filesystem::path> lastReceiptPath_;
};

} // namespace pallowmere
