#pragma once

#include "receipts/ReceiptCanvas.h"

#include <string>
#include <string_view>

namespace pallowmere {

// The text operations of the receipt page. Positions are "top" positions measured downwards from
// the top edge of the page; a line whose top is `top` has its baseline at
// pageHeight - top - fontAscent * size.
namespace ReceiptText {

inline constexpr double pageWidth = 612;
inline constexpr double pageHeight = 792;
inline constexpr double columnLeft = 36;
inline constexpr double columnWidth = 540;
// Helvetica's ascent as the receipt's layout was designed for, not the drawing font's own.
inline constexpr double fontAscent = 0.77;
inline constexpr double black = 0;
inline constexpr double mutedGrey = 0.35;
inline constexpr double cellFontSize = 6.8;
inline constexpr std::string_view ellipsis = "\u2026";

// The longest prefix of whole user-perceived characters that is at most maxWidth wide with the
// suffix after it; empty when not even one character fits.
std::string_view longestPrefixFitting(ReceiptCanvas& canvas, std::string_view text, std::string_view suffix,
                                      ReceiptFont font, double size, double maxWidth);

// One line; an empty text draws nothing.
void drawText(ReceiptCanvas& canvas, std::string_view text, ReceiptFont font, double grey, double x,
              double top, double size);

// Word-wraps the text into the 540-point column at x 36 in at most maxLines lines, the last allowed
// line ending in "…" when text is left over. Returns the height used: lines drawn times size + 1.5.
double drawWrapped(ReceiptCanvas& canvas, std::string_view text, ReceiptFont font, int maxLines, double grey,
                   double top, double size);

// The text, shortened with a trailing "…" when it is wider than maxWidth in regular 6.8.
std::string truncated(ReceiptCanvas& canvas, std::string_view text, double maxWidth);

// A section caption: bold 7.5, muted grey, at x 36.
void drawSectionLabel(ReceiptCanvas& canvas, std::string_view text, double top);

} // namespace ReceiptText

} // namespace pallowmere
