#pragma once

#include "checking/pdf/PDFPage.h"
#include "checking/pdf/PDFPageMetrics.h"

#include <string_view>

namespace pallowmere {

/// The facts of one page that the rules judge.
namespace PDFPageProbe {

/// The page's size as displayed and its rotation as written.
PDFPageMetrics metrics(const PDFPage& page, int pageNumber);

/// The number of Unicode scalars of the page's text that are not white space or line breaks.
int characterCount(const PDFPage& page);

/// The same count for a UTF-8 text.
int characterCount(std::string_view text);

/// Whether an image XObject is reachable from the page's resources.
bool hasImage(const PDFPage& page);

} // namespace PDFPageProbe

} // namespace pallowmere
