#pragma once

// Gathers every fact the checks take from one PDF file, in the order the per-file check does, and
// tests the invariants the rules rely on. Shared by the fuzz target and the test that replays its
// corpus.

#include "checking/pdf/PDFDocument.h"

#include <cmath>
#include <filesystem>
#include <string>

namespace pallowmere::testing {

/// The first broken invariant, or "" when the facts hold together.
inline std::string gatherPdfFacts(const std::filesystem::path& file, const StopCheck& stop = {})
{
    PDFOpenedFile opened = openPDF(file, stop);
    const bool opens = opened.encryption == PDFEncryptionState::notEncrypted ||
                       opened.encryption == PDFEncryptionState::ownerPasswordOnly;
    if (!opens && (opened.document || opened.permissions)) {
        return "a locked or unreadable file gave a document or permissions";
    }
    if (!opened.document) {
        return "";
    }
    // As the per-file check does, the structure first: page text then reads the fonts decoded once. A
    // stop leaves the document as it was, read as it goes.
    opened.document->gatherStructure(true, stop);
    const PDFDocument& document = *opened.document;
    const int count = document.pageCount();
    const int obtainable = document.obtainablePageCount();
    if (count < 0 || obtainable < 0 || obtainable > count) {
        return "page counts out of order";
    }
    for (int index = 0; index < obtainable; ++index) {
        if (const auto page = document.page(index)) {
            const PDFPageMetrics metrics = page->metrics(index + 1);
            if (!std::isfinite(metrics.widthPt) || !std::isfinite(metrics.heightPt) || metrics.widthPt < 0 ||
                metrics.heightPt < 0) {
                return "page size not finite and non-negative";
            }
            if (page->characterCount() < 0) {
                return "negative character count";
            }
            page->hasImage();
        }
        document.annotationTypes(index);
    }
    if (document.page(obtainable) || document.annotationTypes(obtainable)) {
        return "a page beyond the obtainable ones";
    }
    document.attributes();
    for (const PDFFontUsage& font : document.scanFonts(stop)) {
        if (font.firstPage < 1 || font.firstPage > obtainable) {
            return "font credited to a page that does not exist";
        }
    }
    return "";
}

} // namespace pallowmere::testing
