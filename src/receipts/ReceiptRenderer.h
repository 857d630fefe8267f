#pragma once

#include "checking/CheckResults.h"
#include "receipts/ReceiptCanvas.h"
#include "receipts/ReceiptRenderError.h"
#include "specs/Spec.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace pallowmere {

// Everything one receipt shows.
struct ReceiptSnapshot
{
    BatchResult batch;
    Spec spec; // the spec the batch was run with
    std::string receiptNumber;
    std::chrono::system_clock::time_point generatedAt;
    std::string appVersion; // short version and build, e.g. "1.0.0 (1)"
    std::string osVersion;  // the running system's name and version, e.g. "Debian GNU/Linux 12 (bookworm)"

    bool operator==(const ReceiptSnapshot&) const = default;
};

// The one-page US Letter PDF receipt of a finished or cancelled batch.
namespace ReceiptRenderer {

inline constexpr double pageWidth = 612;
inline constexpr double pageHeight = 792;

// Returns the PDF bytes. Reads only its arguments; never touches the batch's files. Throws
// ReceiptRenderError when the PDF cannot be made.
std::vector<std::uint8_t> render(const BatchResult& batch, const Spec& spec, const std::string& receiptNumber,
                                 std::chrono::system_clock::time_point generatedAt,
                                 const std::string& appVersion, const std::string& osVersion);

// The whole page layout, drawn onto any canvas of the page's size.
void drawReceipt(const ReceiptSnapshot& snapshot, ReceiptCanvas& canvas);

} // namespace ReceiptRenderer

} // namespace pallowmere
