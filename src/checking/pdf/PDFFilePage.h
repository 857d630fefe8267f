#pragma once

#include "checking/pdf/PDFDocument.h"
#include "checking/pdf/PDFTextReader.h"

#include <qpdf/QPDFObjectHandle.hh>

namespace pallowmere {

/// A page of a PDFFileDocument; it refers to the document's text reader and must not outlive it.
class PDFFilePage final : public PDFPage
{
public:
    /// What a page dictionary tells of the page, read once so that the dictionary can be let go.
    struct Facts
    {
        PDFPageBox cropBox;
        int rotation = 0;
        bool hasImage = false;
    };

    /// Reads the facts from a page dictionary; the image walk stops, answering false, on a stop.
    static Facts readFacts(QPDFObjectHandle page, const StopCheck& stop);

    PDFFilePage(Facts facts, int index, PDFTextReader& text, StopCheck stop);

    PDFPageBox cropBox() const override;
    int rotation() const override;
    std::optional<std::string> text() const override;
    bool hasImage() const override;

private:
    Facts facts_;
    int index_;
    PDFTextReader& text_;
    StopCheck stop_;
};

} // namespace pallowmere
