#pragma once

#include "checking/pdf/PDFDocument.h"
#include "checking/pdf/PDFOpenedFile.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace pallowmere {

/// Read-only probes of a PDF file. None of them throws or modifies the file.
namespace PDFProbe {

/// Opens the file once and gives its encryption state, its permissions and the document; the
/// per-file check needs no other open. The stop check is polled inside the document's page walks.
PDFOpenedFile open(const std::filesystem::path& file, PDFStopCheck isCancelled = {});

/// The file's encryption state.
PDFEncryptionState encryptionState(const std::filesystem::path& file);

/// The opened document; none when the file is locked or cannot be read.
std::unique_ptr<PDFDocument> openDocument(const std::filesystem::path& file, PDFStopCheck isCancelled = {});

/// The printing and copying permissions; none when the file is locked or cannot be read.
std::optional<PDFPermissions> permissions(const std::filesystem::path& file);

} // namespace PDFProbe

} // namespace pallowmere
