#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pallowmere {

/// A page's crop box, clipped to its media box, in default user space units.
struct PDFPageBox
{
    double widthPt = 0;  ///< non-negative
    double heightPt = 0; ///< non-negative

    bool operator==(const PDFPageBox&) const = default;
};

/// A page's geometry as displayed: width and height already swapped for odd multiples of 90 degrees.
struct PDFPageMetrics
{
    int pageNumber = 0; ///< 1-based, as the caller passed it
    double widthPt = 0;
    double heightPt = 0;
    int rotation = 0; ///< degrees as written in the file, not normalised

    bool operator==(const PDFPageMetrics&) const = default;
};

/// One page of an opened document whose facts can be gathered. It lives no longer than its document.
class PDFPage
{
public:
    virtual ~PDFPage() = default;

    /// The crop box clipped to the media box (both inherited through the page tree).
    virtual PDFPageBox cropBox() const = 0;
    /// The inherited /Rotate as written; 0 when absent or not an integer.
    virtual int rotation() const = 0;
    /// The text of the page's content (no annotation appearances), UTF-8; none when there is none or
    /// the document's stop check already answers true.
    virtual std::optional<std::string> text() const = 0;
    /// Whether an image XObject is reachable from the page's resources (forms to 7 levels); false once
    /// the document's stop check answers true.
    virtual bool hasImage() const = 0;

    /// The page's size as displayed and its rotation as written, under the caller's page number.
    PDFPageMetrics metrics(int pageNumber) const;
    /// The number of Unicode scalars of the page's text that are not white space or line breaks.
    int characterCount() const;
    /// The same count for a UTF-8 text.
    static int characterCount(std::string_view text);
};

} // namespace pallowmere
