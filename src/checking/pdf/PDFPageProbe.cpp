#include "checking/pdf/PDFPageProbe.h"

#include "checking/pdf/PDFResourceWalk.h"

#include <algorithm>
#include <climits>

namespace pallowmere::PDFPageProbe {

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
