/*
 * Saves a receipt for the current batch summary and shows where it went. exportReceipt renders the
 * summary, the run's spec and the build details into bytes. ReceiptExporter then saves them and
 * keeps the saved path for revealReceipt.
 */
#include "app/AppEnvironment.h"
#include "app/AppModel.h"
#include "receipts/ReceiptExporter.h"
#include "receipts/ReceiptNumber.h"
#include "receipts/ReceiptRenderer.h"

#include <exception>

namespace pallowmere {
namespace {

const QString receiptSaveFailedMessage =
    QStringLiteral("Couldn't save the receipt. Choose another folder and try again.");

} // namespace

void AppModel::exportReceipt()
{
    // Needs a batch summary and the spec the batch ran with.
    if (!summary_ || !runSpec_) {
        return;
    }
    // One instant for the receipt's number, its printed time and its file name.
    const auto now = std::chrono::system_clock::now();
    std::optional<std::filesystem::path> saved;
    try {
        const auto bytes =
            ReceiptRenderer::render(*summary_, *runSpec_, ReceiptNumber::make(now), now,
                                    AppEnvironment::versionText(), AppEnvironment::systemName());
        saved = ReceiptExporter::save(bytes, now, *receiptSettings_, *saveLocationChooser_);
    } catch (const std::exception&) {
        // Any failure while rendering or saving gives this one message, and lastReceiptPath_ keeps
        // its earlier value.
        setErrorMessage(receiptSaveFailedMessage);
        return;
    }
    // None: the user cancelled the save dialog.
    if (saved) {
        const Publication publication(*this);
        assign(lastReceiptPath_, std::move(saved), Property::lastReceiptPath);
    }
}

void AppModel::revealReceipt()
{
    // Nothing happens before a receipt has been saved.
    if (lastReceiptPath_) {
        desktop_->showInFolder(*lastReceiptPath_);
    }
}

} // namespace pallowmere
