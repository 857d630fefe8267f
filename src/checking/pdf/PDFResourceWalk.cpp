#include "checking/pdf/PDFResourceWalk.h"

namespace pallowmere::PDFResourceWalk {

namespace {

constexpr std::string_view replacementCharacter = "\xEF\xBF\xBD";

bool isContinuation(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0xBF;
}

// The length of the well-formed sequence starting at i, or of its maximal ill-formed prefix (as a
// negative number, at least -1), following the Unicode recommendation for U+FFFD substitution.
int sequenceLength(std::string_view bytes, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
        return 1;
    }
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        return -1;
    }
    for (int k = 1; k < length; ++k) {
        if (i + static_cast<std::size_t>(k) >= bytes.size()) {
            return -k;
        }
        const auto byte = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
        const bool fits = k == 1 ? (byte >= low && byte <= high) : isContinuation(byte);
        if (!fits) {
            return -k;
        }
    }
    return length;
}

bool isType3(QPDFObjectHandle font)
{
    auto subtype = font.getKey("/Subtype");
    return subtype.isName() && subtype.getName() == "/Type3";
}

bool hasEmbeddedFontFile(QPDFObjectHandle descriptor)
{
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
    usage.baseFont = nameText(font.getKey("/BaseFont")).value_or(validUTF8(std::string_view(key).substr(1)));
    usage.firstPage = pageNumber;
    auto descriptor = dictionary(font, "/FontDescriptor");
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
    int pageNumber;
    FormScanMemo& memo;
    const StopCheck& stop;
    std::vector<PDFFontUsage>& entries;

    // False when stopped.
    bool scanResources(QPDFObjectHandle resources, int depth)
    {
        if (depth > maxFormDepth) {
            return true;
        }
        auto fonts = dictionary(resources, "/Font");
        if (!fonts.isNull()) {
            for (auto& [key, font] : fonts.ditems()) {
                visitFontEntry(key, font, pageNumber, entries);
            }
        }
        auto xObjects = dictionary(resources, "/XObject");
        if (xObjects.isNull()) {
            return true;
        }
        for (auto& [key, xObject] : xObjects.ditems()) {
            auto formResourceDictionary = formResources(xObject);
            if (formResourceDictionary.isNull() || depth + 1 > maxFormDepth) {
                continue;
            }
            if (stop.stopRequested()) {
                return false;
            }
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
            if (stop.stopRequested()) {
                stopped = true;
                return false;
            }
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

std::string validUTF8(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const int length = sequenceLength(bytes, i);
        if (length > 0) {
            text.append(bytes.substr(i, static_cast<std::size_t>(length)));
            i += static_cast<std::size_t>(length);
        } else {
            text.append(replacementCharacter);
            i += static_cast<std::size_t>(-length);
        }
    }
    return text;
}

std::optional<std::string> nameText(QPDFObjectHandle object)
{
    if (!object.isName()) {
        return std::nullopt;
    }
    const std::string name = object.getName();
    return validUTF8(std::string_view(name).substr(name.empty() ? 0 : 1));
}

QPDFObjectHandle dictionary(QPDFObjectHandle in, const std::string& key)
{
    if (!in.isDictionary() && !in.isStream()) {
        return QPDFObjectHandle::newNull();
    }
    auto value = in.isStream() ? in.getDict().getKey(key) : in.getKey(key);
    return value.isDictionary() ? value : QPDFObjectHandle::newNull();
}

QPDFObjectHandle inheritedResources(QPDFObjectHandle page)
{
    auto node = page;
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
    ImageWalk walk{stop, {}};
    return walk.scanXObjects(xObjects, 0);
}

bool FormScanMemo::shouldScan(QPDFObjectHandle object, int depth)
{
    const auto id = object.getObjGen();
    if (id.getObj() == 0) {
        return true;
    }
    auto [it, inserted] = smallestDepth_.try_emplace(id, depth);
    if (inserted) {
        return true;
    }
    if (it->second <= depth) {
        return false;
    }
    it->second = depth;
    return true;
}

bool scanPageFonts(QPDFObjectHandle resources, int pageNumber, FormScanMemo& memo, const StopCheck& stop,
                   std::vector<PDFFontUsage>& entries)
{
    if (!memo.shouldScan(resources, 0)) {
        return true;
    }
    FontWalk walk{pageNumber, memo, stop, entries};
    return walk.scanResources(resources, 0);
}

} // namespace pallowmere::PDFResourceWalk
