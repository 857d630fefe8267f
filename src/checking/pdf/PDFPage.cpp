#include "checking/pdf/PDFPage.h"

#include "checking/pdf/PDFResourceWalk.h"

#include <algorithm>
#include <climits>

namespace pallowmere {

namespace {

// Space separators (Zs), tab, line feed to carriage return, next line and the line and paragraph
// separators: the set the character count skips.
bool isWhitespaceOrNewline(char32_t scalar)
{
    switch (scalar) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return scalar >= 0x2000 && scalar <= 0x200A;
    }
}

// The scalar at the start of well-formed UTF-8, and how many bytes it takes.
char32_t decode(std::string_view text, std::size_t i, std::size_t& length)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    auto continuation = [&](std::size_t k) {
        return static_cast<char32_t>(static_cast<unsigned char>(text[i + k]) & 0x3F);
    };
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    if (lead < 0xE0) {
        length = 2;
        return (static_cast<char32_t>(lead & 0x1F) << 6) | continuation(1);
    }
    if (lead < 0xF0) {
        length = 3;
        return (static_cast<char32_t>(lead & 0x0F) << 12) | (continuation(1) << 6) | continuation(2);
    }
    length = 4;
    return (static_cast<char32_t>(lead & 0x07) << 18) | (continuation(1) << 12) | (continuation(2) << 6) |
           continuation(3);
}

} // namespace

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
    const std::string valid = PDFResourceWalk::validUTF8(text);
    long long count = 0;
    std::size_t i = 0;
    while (i < valid.size()) {
        std::size_t length = 1;
        if (!isWhitespaceOrNewline(decode(valid, i, length))) {
            ++count;
        }
        i += length;
    }
    return static_cast<int>(std::min<long long>(count, INT_MAX));
}

int PDFPage::characterCount() const
{
    const auto pageText = text();
    return pageText ? characterCount(*pageText) : 0;
}

} // namespace pallowmere
