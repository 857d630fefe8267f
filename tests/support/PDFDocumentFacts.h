#pragma once

// Every fact the rules read of a document, each page's whole text included, gathered as the per-file
// check gathers them (the structure first), for tests that compare two ways of reading a file.

#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif
#include "checking/pdf/PDFFileDocument.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pallowmere::testing {

struct PageFacts
{
    PDFPageMetrics metrics;
    bool hasImage = false;
    std::optional<std::string> text;

    bool operator==(const PageFacts&) const = default;
};

struct DocumentFacts
{
    PDFEncryptionState encryption = PDFEncryptionState::unreadable;
    std::optional<PDFPermissions> permissions;
    int pageCount = 0;
    int obtainablePageCount = 0;
    std::vector<std::optional<PageFacts>> pages;
    std::vector<std::optional<PDFAnnotationTypes>> annotationTypes;
    std::optional<PDFDocumentAttributes> attributes;
    std::vector<PDFFontUsage> fonts;

    bool operator==(const DocumentFacts&) const = default;
};

/// None when the file gives no document, or when gathering its structure failed.
inline std::optional<DocumentFacts> documentFacts(const std::filesystem::path& file,
                                                  const PDFFileDocument::ReadOptions& options)
{
    PDFOpenedFile opened = openPDF(file, {}, options);
    if (!opened.document || !opened.document->gatherStructure(true, {})) {
        return std::nullopt;
    }
    const PDFDocument& document = *opened.document;
    DocumentFacts facts;
    facts.encryption = opened.encryption;
    facts.permissions = opened.permissions;
    facts.pageCount = document.pageCount();
    facts.obtainablePageCount = document.obtainablePageCount();
    for (int index = 0; index < facts.obtainablePageCount; ++index) {
        if (const auto page = document.page(index)) {
            facts.pages.push_back(PageFacts{page->metrics(index + 1), page->hasImage(), page->text()});
        } else {
            facts.pages.emplace_back();
        }
        facts.annotationTypes.push_back(document.annotationTypes(index));
    }
    facts.attributes = document.attributes();
    facts.fonts = document.scanFonts({});
    return facts;
}

} // namespace pallowmere::testing
