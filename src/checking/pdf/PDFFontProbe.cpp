/*
 * Hands the font scan to the document's own scanFonts(), passing the stop check unchanged.
 */
#include "checking/pdf/PDFFontProbe.h"

namespace pallowmere::PDFFontProbe {

std::vector<PDFFontUsage> scanFonts(const PDFDocument& document, const PDFStopCheck& isCancelled)
{
    return document.scanFonts(isCancelled);
}

} // namespace pallowmere::PDFFontProbe
