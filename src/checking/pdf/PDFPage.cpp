#include "checking/pdf/PDFPage.h"

#include "base/UnicodeText.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <string>

namespace pallowmere {

PDFPageMetrics PDFPage::metrics(int pageNumber) const
{
    const PDFPageBox box = cropBox();
    const int degrees = rotation();
    // The signed remainder keeps -90 and 450 turned and leaves -180 and 360 upright.
    const bool turned = degrees % 180 != 0;
    return {pageNumber, turned ? box.heightPt : box.widthPt, turned ? box.widthPt : box.heightPt, degrees};
}

int PDFPage::characterCount(std::string_view text)
{
    // An ill-formed subsequence counts once, as the one replacement character it is read as.
    const std::u32string scalars = UnicodeText::scalars(text);
    const auto count = std::count_if(scalars.begin(), scalars.end(), [](char32_t scalar) {
        return !UnicodeText::isWhiteSpace(scalar, UnicodeText::WhiteSpace::spacesAndLineBreaks);
    });
    return static_cast<int>(std::min<std::ptrdiff_t>(count, INT_MAX));
}

int PDFPage::characterCount() const
{
    const auto pageText = text();
    return pageText ? characterCount(*pageText) : 0;
}

} // namespace pallowmere
