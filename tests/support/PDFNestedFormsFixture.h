#pragma once

#include "PDFFixtureBuilder.h"

#include <string>

namespace pallowmere::testing {

/// A page that draws a form that draws the next form twice, `levels` deep, the innermost drawing one
/// string: poppler's text call, which has no stop point, meets 2^levels strings. Small and hostile; 40
/// levels never finish.
inline std::string nestedFormsPDF(int levels)
{
    PDFFixtureBuilder builder;
    const int font = builder.addObject("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    int inner =
        builder.addStream("/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /Font << /F1 " +
                              PDFFixtureBuilder::ref(font) + " >> >>",
                          "BT /F1 12 Tf 10 10 Td (x) Tj ET");
    for (int level = 1; level < levels; ++level) {
        inner = builder.addStream(
            "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /XObject << /X " +
                PDFFixtureBuilder::ref(inner) + " >> >>",
            "q /X Do Q q /X Do Q");
    }
    PDFFixturePage page;
    page.resourcesRaw = "<< /XObject << /X " + PDFFixtureBuilder::ref(inner) + " >> >>";
    page.contentExtra = "/X Do\n";
    return builder.addPage(page).build();
}

} // namespace pallowmere::testing
