/*
 * Lays out the receipt's text on a canvas. Callers give each line's top as a distance down from
 * the page top, and drawText turns it into a baseline. Text too wide for its space is cut at whole
 * user-perceived characters by longestPrefixFitting, which both drawWrapped and truncated use.
 * drawWrapped breaks each line at the last space of the longest fitting prefix and returns the
 * height it used, so a caller can place the next block below it.
 */
#include "receipts/ReceiptText.h"

#include "base/UnicodeText.h"

#include <algorithm>

namespace pallowmere::ReceiptText {

namespace {

constexpr double lineSpacing = 1.5;
constexpr double sectionLabelSize = 7.5;

} // namespace

std::string_view longestPrefixFitting(ReceiptCanvas& canvas, std::string_view text, std::string_view suffix,
                                      ReceiptFont font, double size, double maxWidth)
{
    // Advances are never negative, so a prefix is never wider than a longer one: halving the range
    // finds the same prefix as removing one character at a time from the end.
    const auto ends = UnicodeText::characterEnds(text);
    auto fits = [&](std::size_t count) {
        // count is at least 1 here because middle always exceeds low, so ends[count - 1] is the
        // byte end of the count-th character.
        std::string candidate(text.substr(0, ends[count - 1]));
        candidate += suffix;
        return canvas.width(candidate, font, size) <= maxWidth;
    };
    std::size_t low = 0; // no characters always fit
    std::size_t high = ends.size();
    while (low < high) {
        // Rounding the midpoint up keeps middle above low, so the loop always narrows. For
        // example, low 0 and high 1 give middle 1, and the range then closes at 1 or at 0.
        const std::size_t middle = low + (high - low + 1) / 2;
        if (fits(middle)) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return text.substr(0, low == 0 ? 0 : ends[low - 1]);
}

void drawText(ReceiptCanvas& canvas, std::string_view text, ReceiptFont font, double grey, double x,
              double top, double size)
{
    if (text.empty()) {
        return;
    }
    canvas.text(text, font, size, grey, x, pageHeight - top - fontAscent * size);
}

double drawWrapped(ReceiptCanvas& canvas, std::string_view text, ReceiptFont font, int maxLines, double grey,
                   double top, double size)
{
    if (text.empty()) {
        return 0;
    }
    const double lineHeight = size + lineSpacing;
    // A zero or negative maxLines draws nothing and returns 0.
    const int allowed = std::max(maxLines, 0);
    double currentTop = top;
    std::string_view remaining = text;
    for (int line = 0; line < allowed; ++line) {
        // When the rest of the text fits, it is drawn whole, with no ellipsis, and wrapping ends.
        if (canvas.width(remaining, font, size) <= columnWidth) {
            drawText(canvas, remaining, font, grey, columnLeft, currentTop, size);
            currentTop += lineHeight;
            break;
        }
        std::string_view candidate =
            longestPrefixFitting(canvas, remaining, ellipsis, font, size, columnWidth);
        if (line == allowed - 1) {
            drawText(canvas, std::string(candidate) + std::string(ellipsis), font, grey, columnLeft,
                     currentTop, size);
            currentTop += lineHeight;
            break;
        }
        // Without a space the line breaks inside the word, at the fitting prefix.
        if (const auto lastSpace = candidate.rfind(' '); lastSpace != std::string_view::npos) {
            candidate = candidate.substr(0, lastSpace);
        }
        drawText(canvas, candidate, font, grey, columnLeft, currentTop, size);
        // The next line starts after the spaces and tabs at the break; line breaks are not trimmed.
        remaining =
            UnicodeText::trimmed(remaining.substr(candidate.size()), UnicodeText::WhiteSpace::spacesAndTab);
        currentTop += lineHeight;
        if (remaining.empty()) {
            break;
        }
    }
    // For example, three lines at size 8 use 3 × (8 + 1.5) = 28.5 points.
    return currentTop - top;
}

std::string truncated(ReceiptCanvas& canvas, std::string_view text, double maxWidth)
{
    // Text that already fits is returned unchanged, with no ellipsis.
    if (canvas.width(text, ReceiptFont::regular, cellFontSize) <= maxWidth) {
        return std::string(text);
    }
    return std::string(
               longestPrefixFitting(canvas, text, ellipsis, ReceiptFont::regular, cellFontSize, maxWidth)) +
           std::string(ellipsis);
}

void drawSectionLabel(ReceiptCanvas& canvas, std::string_view text, double top)
{
    drawText(canvas, text, ReceiptFont::bold, mutedGrey, columnLeft, top, sectionLabelSize);
}

} // namespace pallowmere::ReceiptText
