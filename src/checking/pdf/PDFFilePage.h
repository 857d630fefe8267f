#pragma once

#include "checking/pdf/PDFDocument.h"
#include "checking/pdf/PDFTextReader.h"

#include <qpdf/QPDFObjectHandle.hh>

namespace pallowmere {

/// A page of a PDFFileDocument; it refers to the document's readers and must not outlive it.
class PDFFilePage final : public PDFPage
{
public:
    PDFFilePage(QPDFObjectHandle page, int index, PDFTextReader& text, StopCheck stop);

    PDFPageBox cropBox() const override;
    int rotation() const override;
    std::optional<std::string> text() const override;
    bool hasImage() const override;

private:
    QPDFObjectHandle page_;
    int index_;
    PDFTextReader& text_;
    StopCheck stop_;
};

} // namespace pallowmere
