#pragma once

#include "checking/pdf/PDFDocument.h"

#include <memory>
#include <optional>

namespace pallowmere {

/// Everything one open of a file tells: its encryption state, its permissions and, unless it is
/// locked or unreadable, the opened document.
struct PDFOpenedFile
{
    PDFEncryptionState encryption = PDFEncryptionState::unreadable;
    std::optional<PDFPermissions> permissions;
    std::unique_ptr<PDFDocument> document;
};

} // namespace pallowmere
