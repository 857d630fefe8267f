#pragma once

#include "receipts/ReceiptSettingsStore.h"
#include "receipts/SaveLocationChooser.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pallowmere {

// Puts receipt PDFs on disk without ever replacing an existing file. A receipt goes into the folder
// of the previous receipt saved through the save dialog while that folder can still be written;
// otherwise the user is asked, and the chosen folder is remembered.
namespace ReceiptExporter {

// The settings key that holds the remembered folder's absolute path.
inline constexpr std::string_view outputFolderKey = "ReceiptOutputBookmark";
inline constexpr std::string_view saveDialogTitle = "Save Receipt";
inline constexpr std::string_view saveDialogPrompt = "Save";
inline constexpr std::string_view pdfMimeType = "application/pdf";

// Writes the receipt and returns its path; none when the user cancels the dialog (nothing is
// written, the settings stay as they are). Throws std::system_error when writing into the chosen
// folder fails (the remembered folder is not changed).
std::optional<std::filesystem::path> save(std::span<const std::uint8_t> bytes,
                                          std::chrono::system_clock::time_point generatedAt,
                                          ReceiptSettingsStore& settings, SaveLocationChooser& chooser);

// "pallowmere-receipt-yyyyMMdd-HHmm.pdf" in local time.
std::string defaultFileName(std::chrono::system_clock::time_point time);

// Writes into the remembered folder under the first free name. Gives none, and forgets the folder,
// when it is not an existing writable folder or the write fails; gives none when none is remembered.
std::optional<std::filesystem::path> writeToRememberedFolder(std::span<const std::uint8_t> bytes,
                                                             const std::string& fileName,
                                                             ReceiptSettingsStore& settings);

// The first path in the folder at which nothing exists: the name itself, then base-2.ext,
// base-3.ext and so on, the extension being the text after the name's last dot.
std::filesystem::path uniquePath(const std::filesystem::path& folder, const std::string& fileName);

// Writes the bytes into a new file at the first free name of the folder (as uniquePath counts),
// never replacing anything, through Files::writeNewFile: the receipt's name never shows a partial
// file, and a failed write leaves nothing behind. Then sweeps the folder of the hidden temporary files
// (".pallowmere-receipt.XXXXXX") that killed saves left, once they are an hour old. Throws
// std::system_error.
std::filesystem::path writeNewFile(std::span<const std::uint8_t> bytes, const std::filesystem::path& folder,
                                   const std::string& fileName);

} // namespace ReceiptExporter

} // namespace pallowmere
