#pragma once

#include <string_view>

namespace pallowmere {

enum class ReceiptFont
{
    regular,
    bold
};

// A rectangle in page coordinates: origin at the bottom left of the page, y growing upwards.
struct ReceiptRect
{
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const ReceiptRect&) const = default;
};

// The few drawing operations a receipt needs, so that its layout can be exercised without a PDF.
// Positions are page coordinates in points with the origin at the bottom left; colours are grey
// levels from 0 (black) to 1 (white).
class ReceiptCanvas
{
public:
    virtual ~ReceiptCanvas() = default;

    // The typographic width of the text set on one line.
    virtual double width(std::string_view text, ReceiptFont font, double size) = 0;
    // One line of text whose baseline starts at (x, baselineY).
    virtual void text(std::string_view text, ReceiptFont font, double size, double grey, double x,
                      double baselineY) = 0;
    virtual void line(double x0, double y0, double x1, double y1, double grey, double lineWidth) = 0;
    // A link annotation to the address over the rectangle.
    virtual void link(std::string_view uri, const ReceiptRect& rect) = 0;
};

} // namespace pallowmere
