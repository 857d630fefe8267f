#pragma once

namespace pallowmere {

/// The printing and copying permissions an opened document declares.
struct PDFPermissions
{
    bool allowsPrinting = false;
    bool allowsCopying = false;

    bool operator==(const PDFPermissions&) const = default;
};

} // namespace pallowmere
