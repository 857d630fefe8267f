/*
 * Renders and saves the receipt of a batch, remembers where the last one was saved, and shows it
 * in the file manager. exportReceipt turns any exception from rendering or saving into the alert's
 * text. Only a completed save assigns lastReceiptPath_, and forget clears it.
 */
#include "app/ReceiptActions.h"

#include "app/AppEnvironment.h"
#include "receipts/ReceiptExporter.h"
#include "receipts/ReceiptNumber.h"
#include "receipts/ReceiptRenderer.h"

#include <chrono>
#include <exception>
#include <utility>

namespace pallowmere {

ReceiptActions::ReceiptActions(ModelChanges& changes, std::shared_ptr<ReceiptSettingsStore> settings,
                               std::shared_ptr<SaveLocationChooser> saveLocationChooser,
                               std::shared_ptr<DesktopServices> desktop)
    : changes_(changes)
    , settings_(std::move(settings))
    , saveLocationChooser_(std::move(saveLocationChooser))
    , desktop_(std::move(desktop))
{}

std::optional<QString> ReceiptActions::exportReceipt(const BatchResult& batch, const Spec& spec)
{
    // One instant for the receipt's number, its printed time and its file name.
    const auto now = std::chrono::system_clock::now();
    std::optional<std::filesystem::path> saved;
    try {
        const auto bytes =
            ReceiptRenderer::render(batch, spec, ReceiptNumber::make(now), now, AppEnvironment::versionText(),
                                    AppEnvironment::systemName());
        saved = ReceiptExporter::save(bytes, now, *settings_, *saveLocationChooser_);
    } catch (const std::exception&) {
        // Returns before any scope opens, so nothing is published and the earlier receipt path is
        // kept.
        return QStringLiteral("Couldn't save the receipt. Choose another folder and try again.");
    }
    // None: the user cancelled the save dialog.
    if (saved) {
        const ModelChanges::Scope scope(changes_);
        // A new save replaces the remembered path, so reveal shows only the latest receipt.
        changes_.assign(lastReceiptPath_, std::move(saved), ModelProperty::lastReceiptPath);
    }
    return std::nullopt;
}

void ReceiptActions::reveal() const
{
    // Does nothing before any receipt has been saved, or after forget.
    if (lastReceiptPath_) {
        desktop_->showInFolder(*lastReceiptPath_);
    }
}

void ReceiptActions::forget()
{
    const ModelChanges::Scope scope(changes_);
    // Marked even when no path was remembered, so observers are told of every forget.
    changes_.assign(lastReceiptPath_, {}, ModelProperty::lastReceiptPath);
}

} // namespace pallowmere
