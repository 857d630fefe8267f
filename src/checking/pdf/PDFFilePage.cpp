/*
 * Turns a qpdf page dictionary into the facts a page check needs: crop size, rotation and whether
 * an image is reachable. Each is read once, following inheritance up /Parent. Each fact is read in
 * its own try, so a broken attribute gives a fallback for that fact alone. PDFFilePage then serves
 * the stored facts and asks the document's shared text reader for text on each call.
 */
#include "checking/pdf/PDFFilePage.h"

#include "checking/pdf/PDFResourceWalk.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <set>
#include <utility>

namespace pallowmere {

namespace {

// Far more page-tree levels than any real file has; direct dictionaries cannot form cycles, and a
// visited set ends cycles of indirect ones.
constexpr int maxInheritanceLookups = 1024;

// Corners kept ordered so that x0 <= x1 and y0 <= y1.
struct Rect
{
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
};

// A 612 by 792 point page, used when no valid /MediaBox is found.
constexpr Rect defaultMediaBox{0, 0, 612, 792};

// The value of an inheritable page attribute: the page's own, else the nearest ancestor's.
QPDFObjectHandle inheritedAttribute(QPDFObjectHandle page, const std::string& key)
{
    // Ends on a revisited indirect node, on a non-dictionary, or after the lookup cap, returning
    // null in each case.
    std::set<QPDFObjGen> seen;
    auto node = page;
    for (int lookups = 0; lookups < maxInheritanceLookups && node.isDictionary(); ++lookups) {
        if (node.isIndirect() && !seen.insert(node.getObjGen()).second) {
            break;
        }
        auto value = node.getKey(key);
        if (!value.isNull()) {
            return value;
        }
        node = node.getKey("/Parent");
    }
    return QPDFObjectHandle::newNull();
}

std::optional<Rect> rectangle(QPDFObjectHandle array)
{
    // Needs exactly four finite numbers; [612 792 0 0] comes out as {0, 0, 612, 792}.
    if (!array.isArray() || array.getArrayNItems() != 4) {
        return std::nullopt;
    }
    double values[4] = {};
    for (int i = 0; i < 4; ++i) {
        auto item = array.getArrayItem(i);
        if (!item.isNumber()) {
            return std::nullopt;
        }
        values[i] = item.getNumericValue();
        if (!std::isfinite(values[i])) {
            return std::nullopt;
        }
    }
    Rect rect{std::min(values[0], values[2]), std::min(values[1], values[3]), std::max(values[0], values[2]),
              std::max(values[1], values[3])};
    // Finite corners can still overflow when subtracted, as -1e308 and 1e308 do, so such boxes are
    // refused.
    if (!std::isfinite(rect.x1 - rect.x0) || !std::isfinite(rect.y1 - rect.y0)) {
        return std::nullopt;
    }
    return rect;
}

} // namespace

PDFFilePage::Facts PDFFilePage::readFacts(QPDFObjectHandle page, const StopCheck& stop)
{
    Facts facts;
    try {
        // An invalid media box falls back to the default page, and an invalid crop box falls back
        // to the media box.
        const Rect media = rectangle(inheritedAttribute(page, "/MediaBox")).value_or(defaultMediaBox);
        const Rect crop = rectangle(inheritedAttribute(page, "/CropBox")).value_or(media);
        // Viewers clip the crop box to the media box.
        const double width = std::min(crop.x1, media.x1) - std::max(crop.x0, media.x0);
        const double height = std::min(crop.y1, media.y1) - std::max(crop.y0, media.y0);
        facts.cropBox = {std::max(width, 0.0), std::max(height, 0.0)};
    } catch (const std::exception&) {
        facts.cropBox = {defaultMediaBox.x1, defaultMediaBox.y1};
    }
    try {
        auto rotate = inheritedAttribute(page, "/Rotate");
        if (rotate.isInteger()) {
            // Clamped into int range; a non-integer /Rotate leaves the rotation at 0.
            facts.rotation = static_cast<int>(std::clamp<long long>(rotate.getIntValue(), INT_MIN, INT_MAX));
        }
    } catch (const std::exception&) {
        facts.rotation = 0;
    }
    try {
        facts.hasImage = PDFResourceWalk::hasImage(PDFResourceWalk::inheritedResources(page), stop);
    } catch (const std::exception&) {
        facts.hasImage = false;
    }
    return facts;
}

PDFFilePage::PDFFilePage(Facts facts, int index, PDFTextReader& text, StopCheck stop)
    : facts_(facts)
    , index_(index)
    , text_(text)
    , stop_(std::move(stop))
{}

PDFPageBox PDFFilePage::cropBox() const
{
    return facts_.cropBox;
}

int PDFFilePage::rotation() const
{
    return facts_.rotation;
}

std::optional<std::string> PDFFilePage::text() const
{
    if (stop_.stopRequested()) {
        return std::nullopt;
    }
    // Not cached: every call reads the page from the shared reader again.
    return text_.text(index_);
}

bool PDFFilePage::hasImage() const
{
    return facts_.hasImage && !stop_.stopRequested();
}

} // namespace pallowmere
