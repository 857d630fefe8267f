#include "checking/pdf/PDFPageProbe.h"

#include "base/UnicodeText.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <string>

namespace pallowmere::PDFPageProbe {

PDFPageMetrics metrics(const PDFPage& page, int pageNumber)
{
    const PDFPageBox box = page.cropBox();
    const int rotation = page.rotation();
    // The signed remainder keeps -90 and 450 turned and leaves -180 and 360 upright.
    const bool turned = rotation % 180 != 0;
    return {pageNumber, turned ? box.heightPt : box.widthPt, turned ? box.widthPt : box.heightPt, rotation};
}

int characterCount(std::string_view text)
{
    // An ill-formed subsequence counts once, as the one replacement character it is read as.
    const std::u32string scalars = UnicodeText::scalars(text);
    const auto count = std::count_if(scalars.begin(), scalars.end(), [](char32_t scalar) {
        return !UnicodeText::isWhiteSpace(scalar, UnicodeText::WhiteSpace::spacesAndLineBreaks);
    });
    return static_cast<int>(std::min<std::ptrdiff_t>(count, INT_MAX));
}

int characterCount(const PDFPage& page)
{
    const auto text = page.text();
    return text ? characterCount(*text) : 0;
}

bool hasImage(const PDFPage& page)
{
    return page.hasImage();
}

} // namespace pallowmere::PDFPageProbe
