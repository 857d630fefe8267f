#pragma once

#include "receipts/ReceiptCanvas.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace pallowmere {

// A one-page PDF drawn into memory with cairo, its text laid out by Pango: right-to-left runs are
// reordered and complex scripts shaped. Latin text is set in Nimbus Sans Regular and Bold (the
// metric twins of Helvetica and Helvetica-Bold) without kerning, so its widths are the same on
// every machine; characters those fonts lack come from the fonts fontconfig finds for them, and a
// character no installed font has shows as a visible replacement character. Fonts are embedded as
// subsets.
class PDFReceiptCanvas final : public ReceiptCanvas
{
public:
    // Throws ReceiptRenderError when fontconfig has no Nimbus Sans or the PDF surface cannot be made.
    PDFReceiptCanvas(double pageWidth, double pageHeight);
    ~PDFReceiptCanvas() override;

    PDFReceiptCanvas(const PDFReceiptCanvas&) = delete;
    PDFReceiptCanvas& operator=(const PDFReceiptCanvas&) = delete;

    double width(std::string_view text, ReceiptFont font, double size) override;
    void text(std::string_view text, ReceiptFont font, double size, double grey, double x,
              double baselineY) override;
    void line(double x0, double y0, double x1, double y1, double grey, double lineWidth) override;
    void link(std::string_view uri, const ReceiptRect& rect) override;

    // Ends the page and the document and returns the PDF bytes. Throws ReceiptRenderError when
    // cairo reports a failure. The canvas cannot be drawn on afterwards.
    std::vector<std::uint8_t> finish();

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace pallowmere
