#pragma once

#include <string>

namespace pallowmere {

/// One font as the font scan reports it.
struct PDFFontUsage
{
    std::string baseFont;           ///< /BaseFont, or the resource key when it has none (UTF-8)
    bool isEmbedded = false;        ///< the descriptor holds a font program (Type 3: always)
    bool hasFontDescriptor = false; ///< a descriptor was found, directly or through a descendant
    int firstPage = 0;              ///< 1-based page where this combination was first seen

    bool operator==(const PDFFontUsage&) const = default;
};

} // namespace pallowmere
