#pragma once

namespace pallowmere {

/// A page's geometry as displayed: width and height already swapped for odd multiples of 90 degrees.
struct PDFPageMetrics
{
    int pageNumber = 0; ///< 1-based, as the caller passed it
    double widthPt = 0;
    double heightPt = 0;
    int rotation = 0; ///< degrees as written in the file, not normalised

    bool operator==(const PDFPageMetrics&) const = default;
};

} // namespace pallowmere
