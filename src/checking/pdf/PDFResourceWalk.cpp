/*
 * Reads page and form resources through qpdf handles: small readers turn wrong-typed entries into
 * none or null handles, and two walks descend through Form XObjects up to maxFormDepth. FontWalk
 * reports each /Font entry to a visitor, which scanPageFonts turns into PDFFontUsage records;
 * ImageWalk ends at the first Image XObject. Both consult a FormScanMemo so a form already scanned
 * at the same or a shallower depth is skipped, and both poll the stop check before entering a
 * nested form.
 */
#include "checking/pdf/PDFResourceWalk.h"

#include "base/UnicodeText.h"

namespace pallowmere::PDFResourceWalk {

namespace {

bool isType3(QPDFObjectHandle font)
{
    auto subtype = font.getKey("/Subtype");
    return subtype.isName() && subtype.getName() == "/Type3";
}

bool hasEmbeddedFontFile(QPDFObjectHandle descriptor)
{
    // Any of the three keys holding a stream counts; a key present with a non-stream value does
    // not.
    for (const char* key : {"/FontFile", "/FontFile2", "/FontFile3"}) {
        if (descriptor.getKey(key).isStream()) {
            return true;
        }
    }
    return false;
}

void visitFontEntry(const std::string& key, QPDFObjectHandle font, int pageNumber,
                    std::vector<PDFFontUsage>& entries)
{
    if (!font.isDictionary()) {
        return;
    }
    PDFFontUsage usage;
    // Without a /BaseFont name, the resource key minus its leading slash names the font.
    usage.baseFont =
        nameText(font.getKey("/BaseFont")).value_or(UnicodeText::repaired(std::string_view(key).substr(1)));
    usage.firstPage = pageNumber;
    auto descriptor = dictionary(font, "/FontDescriptor");
    // A composite font keeps its descriptor on a descendant; the first descendant dictionary that
    // has one is used.
    if (descriptor.isNull()) {
        auto descendants = font.getKey("/DescendantFonts");
        if (descendants.isArray()) {
            for (auto descendant : descendants.aitems()) {
                if (descendant.isDictionary()) {
                    descriptor = dictionary(descendant, "/FontDescriptor");
                    if (!descriptor.isNull()) {
                        break;
                    }
                }
            }
        }
    }
    if (!descriptor.isNull()) {
        usage.hasFontDescriptor = true;
        usage.isEmbedded = hasEmbeddedFontFile(descriptor);
    }
    // A Type 3 font's glyph programs live in the file itself.
    if (isType3(font)) {
        usage.isEmbedded = true;
    }
    entries.push_back(std::move(usage));
}

struct FontWalk
{
    FormScanMemo& memo;
    const StopCheck& stop;
    const FontVisitor& visit;

    // False when stopped.
    bool scanResources(QPDFObjectHandle resources, int depth)
    {
        // Only a caller passing too large a depth gets here; it reports success, not a stop.
        if (depth > maxFormDepth) {
            return true;
        }
        auto fonts = dictionary(resources, "/Font");
        if (!fonts.isNull()) {
            for (auto& [key, font] : fonts.ditems()) {
                // Every entry is passed on, including non-dictionaries; visitFontEntry ignores
                // those.
                visit(key, font);
            }
        }
        auto xObjects = dictionary(resources, "/XObject");
        if (xObjects.isNull()) {
            return true;
        }
        for (auto& [key, xObject] : xObjects.ditems()) {
            auto formResourceDictionary = formResources(xObject);
            // Example: a form met at depth 7 is not entered, so a page at depth 0 plus at most
            // seven levels of forms are read.
            if (formResourceDictionary.isNull() || depth + 1 > maxFormDepth) {
                continue;
            }
            if (stop.stopRequested()) {
                return false;
            }
            // shouldScan records the depth before the scan, so the same form met again at the same
            // or a greater depth, even on a later page, is skipped.
            if (memo.shouldScan(xObject, depth + 1) && !scanResources(formResourceDictionary, depth + 1)) {
                return false;
            }
        }
        return true;
    }
};

struct ImageWalk
{
    const StopCheck& stop;
    FormScanMemo memo;
    bool stopped = false;

    // Whether an image is reachable from the XObject dictionary of a form at this depth.
    bool scanXObjects(QPDFObjectHandle xObjects, int depth)
    {
        for (auto& [key, xObject] : xObjects.ditems()) {
            // The first Image met in depth-first order ends the whole walk with true.
            if (xObjectSubtype(xObject) == "Image") {
                return true;
            }
            auto resources = formResources(xObject);
            if (resources.isNull() || depth + 1 > maxFormDepth) {
                continue;
            }
            auto nested = dictionary(resources, "/XObject");
            if (nested.isNull()) {
                continue;
            }
            // stopped tells callers up the recursion that false means a stop rather than no image,
            // so they return at once instead of trying their other entries.
            if (stop.stopRequested()) {
                stopped = true;
                return false;
            }
            // A skipped form was already searched, or is being searched further up, at no greater
            // depth; an image found there would already have ended the walk.
            if (!memo.shouldScan(xObject, depth + 1)) {
                continue;
            }
            if (scanXObjects(nested, depth + 1)) {
                return true;
            }
            if (stopped) {
                return false;
            }
        }
        return false;
    }
};

} // namespace

std::optional<std::string> nameText(QPDFObjectHandle object)
{
    if (!object.isName()) {
        return std::nullopt;
    }
    const std::string name = object.getName();
    // An empty name has no slash to drop; otherwise the first character is removed before the text
    // is repaired to valid UTF-8.
    return UnicodeText::repaired(std::string_view(name).substr(name.empty() ? 0 : 1));
}

QPDFObjectHandle dictionary(QPDFObjectHandle in, const std::string& key)
{
    if (!in.isDictionary() && !in.isStream()) {
        return QPDFObjectHandle::newNull();
    }
    // A stream's keys live in its dictionary, so a form XObject can be passed as well as a plain
    // dictionary.
    auto value = in.isStream() ? in.getDict().getKey(key) : in.getKey(key);
    return value.isDictionary() ? value : QPDFObjectHandle::newNull();
}

QPDFObjectHandle inheritedResources(QPDFObjectHandle page)
{
    auto node = page;
    // The bound also ends a /Parent chain that loops back on itself.
    for (int examined = 0; examined < maxResourceLookups && node.isDictionary(); ++examined) {
        auto resources = dictionary(node, "/Resources");
        if (!resources.isNull()) {
            return resources;
        }
        node = dictionary(node, "/Parent");
    }
    return QPDFObjectHandle::newNull();
}

std::optional<std::string> xObjectSubtype(QPDFObjectHandle object)
{
    if (!object.isStream()) {
        return std::nullopt;
    }
    return nameText(object.getDict().getKey("/Subtype"));
}

QPDFObjectHandle formResources(QPDFObjectHandle object)
{
    // An absent subtype compares unequal to "Form", so non-streams and streams without a name
    // /Subtype give a null handle.
    if (xObjectSubtype(object) != "Form") {
        return QPDFObjectHandle::newNull();
    }
    return dictionary(object.getDict(), "/Resources");
}

bool hasImage(QPDFObjectHandle resources, const StopCheck& stop)
{
    auto xObjects = dictionary(resources, "/XObject");
    if (xObjects.isNull()) {
        return false;
    }
    // A fresh memo per call, so forms are deduplicated only within one page's search.
    ImageWalk walk{stop, {}};
    return walk.scanXObjects(xObjects, 0);
}

bool FormScanMemo::shouldScan(QPDFObjectHandle object, int depth)
{
    const auto id = object.getObjGen();
    // Direct objects carry object number 0 and cannot be identified, so they are scanned every
    // time.
    if (id.getObj() == 0) {
        return true;
    }
    auto [it, inserted] = smallestDepth_.try_emplace(id, depth);
    if (inserted) {
        return true;
    }
    // Example: a form first scanned at depth 3 is skipped at depth 3 or 5 but rescanned at depth
    // 2, since from there its nested forms get one more level before the bound.
    if (it->second <= depth) {
        return false;
    }
    it->second = depth;
    return true;
}

bool forEachFont(QPDFObjectHandle resources, FormScanMemo& memo, const StopCheck& stop,
                 const FontVisitor& visit)
{
    // The resources dictionary is recorded at depth 0, so pages sharing one indirect /Resources
    // have their fonts reported only for the first of them.
    if (!memo.shouldScan(resources, 0)) {
        return true;
    }
    FontWalk walk{memo, stop, visit};
    return walk.scanResources(resources, 0);
}

bool scanPageFonts(QPDFObjectHandle resources, int pageNumber, FormScanMemo& memo, const StopCheck& stop,
                   std::vector<PDFFontUsage>& entries)
{
    // The lambda captures pageNumber and entries by reference; entries is only appended to, in
    // walk order.
    return forEachFont(resources, memo, stop, [&](const std::string& key, QPDFObjectHandle font) {
        visitFontEntry(key, font, pageNumber, entries);
    });
}

} // namespace pallowmere::PDFResourceWalk
