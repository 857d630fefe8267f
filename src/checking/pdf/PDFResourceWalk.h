#pragma once

#include "checking/pdf/PDFDocument.h"

#include <qpdf/QPDFObjectHandle.hh>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallowmere {

/// The walks over page and form resources that the image check and the font scan share. They read qpdf
/// objects only; indirect references are resolved, and entries of the wrong type count as absent.
namespace PDFResourceWalk {

/// Pages and forms nest at most this deep before a walk stops entering forms.
inline constexpr int maxFormDepth = 7;
/// The page dictionary and at most 15 ancestors are searched for /Resources.
inline constexpr int maxResourceLookups = 16;

/// A name object's text without its leading slash, as valid UTF-8; none when not a name.
std::optional<std::string> nameText(QPDFObjectHandle object);

/// The dictionary stored under the key (with its slash, "/Font"); a null handle when absent or not
/// a dictionary.
QPDFObjectHandle dictionary(QPDFObjectHandle in, const std::string& key);

/// The first /Resources dictionary of the page or its ancestors, or a null handle.
QPDFObjectHandle inheritedResources(QPDFObjectHandle page);

/// The /Subtype name of a stream's dictionary, or none.
std::optional<std::string> xObjectSubtype(QPDFObjectHandle object);

/// The /Resources dictionary of a Form XObject, or a null handle.
QPDFObjectHandle formResources(QPDFObjectHandle object);

/// Whether an Image XObject is listed in the resources or in forms nested up to the depth bound.
/// Forms already scanned at the same or a smaller depth are not scanned again, so forms sharing
/// resources cost linear time. A stop answers false.
bool hasImage(QPDFObjectHandle resources, const StopCheck& stop);

/// Remembers which resource dictionaries and forms a walk already scanned and at what depth (for the
/// font scan, across all pages). Rescanning them at the same or a greater depth could only meet what
/// was already met.
class FormScanMemo
{
public:
    /// True when the object should be scanned at this depth; records it.
    bool shouldScan(QPDFObjectHandle object, int depth);

private:
    std::map<QPDFObjGen, int> smallestDepth_;
};

using FontVisitor = std::function<void(const std::string& key, QPDFObjectHandle font)>;

/// Calls visit with each entry of the /Font dictionaries met in the resources and in their forms, depth
/// first, skipping what the memo says was already scanned. False when stopped part-way.
bool forEachFont(QPDFObjectHandle resources, FormScanMemo& memo, const StopCheck& stop,
                 const FontVisitor& visit);

/// Appends the fonts met in a page's resources (its /Font dictionary first, then its forms depth
/// first) to entries, each credited to pageNumber. False when stopped part-way.
bool scanPageFonts(QPDFObjectHandle resources, int pageNumber, FormScanMemo& memo, const StopCheck& stop,
                   std::vector<PDFFontUsage>& entries);

} // namespace PDFResourceWalk

} // namespace pallowmere
