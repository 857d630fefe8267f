/*
 * Thin entry points over PDFFileDocument::open: each call opens the file once and returns one
 * field of the resulting PDFOpenedFile.
 */
#include "checking/pdf/PDFProbe.h"

#include "checking/pdf/PDFFileDocument.h"

namespace pallowmere::PDFProbe {

PDFOpenedFile open(const std::filesystem::path& file, PDFStopCheck isCancelled)
{
    return PDFFileDocument::open(file, std::move(isCancelled));
}

// Each single-field probe opens the whole file again, so a caller needing several fields calls
// open once instead.
PDFEncryptionState encryptionState(const std::filesystem::path& file)
{
    return open(file).encryption;
}

std::unique_ptr<PDFDocument> openDocument(const std::filesystem::path& file, PDFStopCheck isCancelled)
{
    return open(file, std::move(isCancelled)).document;
}

std::optional<PDFPermissions> permissions(const std::filesystem::path& file)
{
    return open(file).permissions;
}

} // namespace pallowmere::PDFProbe
