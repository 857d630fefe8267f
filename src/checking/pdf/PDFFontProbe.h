#pragma once

#include "checking/pdf/PDFDocument.h"

#include <vector>

namespace pallowmere {

/// Lists the fonts the pages of a document use.
namespace PDFFontProbe {

/// Each combination of base font, embedding and descriptor once, with the first page it was seen on,
/// in the order first met. Polls isCancelled before the first page and after every page but the
/// last; a stop gives the fonts of the pages scanned so far.
std::vector<PDFFontUsage> scanFonts(const PDFDocument& document, const PDFStopCheck& isCancelled);

} // namespace PDFFontProbe

} // namespace pallowmere
