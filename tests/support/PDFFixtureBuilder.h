#pragma once

// Builds small, real PDF files for tests, byte by byte, so that every edge case can be made exactly:
// page sizes, crop boxes and rotations (also inherited from page-tree ancestors), text in a standard
// font (visible or invisible), images (drawn, only listed, inline, inside nested or shared forms),
// fonts of every kind (standard, with a descriptor, embedded, composite, Type 3, broken entries),
// annotations (Popup, Widget fields with an AcroForm, appearance streams), /Info entries, and broken
// page trees (lying /Count, missing kids, loops, shared nodes). Raw objects and raw dictionary
// entries cover the rest. Header-only and free of any library; encryption with a user password or
// an owner password only lives in PDFFixtureEncryption.h, which needs qpdf.
//
//     PDFFixtureBuilder builder;
//     PDFFixturePage page;
//     page.text = {"Hello"};                  // ASCII, drawn in Helvetica
//     page.rotate = "90";
//     builder.addPage(page).info("Title", "Motion");
//     PDFFixtureFile file(builder.build());   // a temporary file, removed with the object
//     auto opened = openPDF(file.path());
//
// Keep the PDFFixtureFile alive while the document is used: page text is read from the file lazily.
// A truncated file is builder.build().substr(0, n); a file that is not a PDF is any other text.

#include "TemporaryFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace pallowmere::testing {

struct PDFFixtureRect
{
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
};

/// A font listed in a resource dictionary.
struct PDFFixtureFont
{
    enum class Kind
    {
        standard,              ///< Type1 without a descriptor (a base-14 font)
        descriptorWithoutFile, ///< TrueType with a descriptor but no font program
        embedded,              ///< a descriptor with a font program stream under fontFileKey
        type0,                 ///< composite; its descriptor comes from the descendants
        type3,                 ///< glyph procedures in the file, no descriptor
        notADictionary,        ///< the resource entry is the number 42
    };

    std::string key;                    ///< resource key without slash; "" gives F1, F2, ...
    std::string baseFont = "Helvetica"; ///< "" leaves /BaseFont out
    Kind kind = Kind::standard;
    std::string fontFileKey = "/FontFile2";  ///< for embedded: /FontFile, /FontFile2 or /FontFile3
    bool fontFileIsStream = true;            ///< false writes a dictionary under fontFileKey
    std::vector<PDFFixtureFont> descendants; ///< for type0, in order
};

/// A chain of Form XObjects: the page lists level 1, level k lists level k + 1, and the innermost
/// form (level `depth`) holds the image and the font.
struct PDFFixtureFormChain
{
    int depth = 1;
    bool image = false;
    std::optional<PDFFixtureFont> font;
    bool listsItself = false; ///< the innermost form also lists itself in its own /XObject
};

struct PDFFixtureAnnotation
{
    std::string subtype = "Text"; ///< "" leaves /Subtype out; "Widget" also becomes an AcroForm field
    std::string appearanceText;   ///< non-empty: a normal appearance stream that shows this text
    std::string extra;            ///< raw dictionary entries
};

struct PDFFixturePage
{
    PDFFixtureRect mediaBox{0, 0, 612, 792};
    std::optional<PDFFixtureRect> cropBox;
    std::optional<std::string> mediaBoxRaw; ///< replaces mediaBox with a raw token, e.g. "/Letter"
    std::optional<std::string> rotate;      ///< raw /Rotate token: "90", "-90", "450", "45.5"
    /// ASCII lines drawn with the page's first font (a standard Helvetica under F0 when the page lists
    /// none, which the font scan then also reports).
    std::vector<std::string> text;
    bool invisibleText = false; ///< render mode 3, as OCR layers use
    std::vector<PDFFixtureFont> fonts;
    int images = 0;           ///< Image XObjects Im1, Im2, ... in the resources
    bool drawImages = true;   ///< false lists them without drawing them
    bool inlineImage = false; ///< an inline image (BI ... EI) in the content
    std::vector<PDFFixtureFormChain> forms;
    int sharedResourceForms = 0; ///< k forms whose one shared /Resources lists all k forms
    std::optional<PDFFixtureFont> sharedResourceFont; ///< a font in that shared dictionary
    std::vector<PDFFixtureAnnotation> annotations;
    int ancestors = 0;                       ///< page-tree nodes between the root and this page
    int resourcesOnAncestor = 0;             ///< 0: the page holds its /Resources; k: the k-th ancestor does
    int attributesOnAncestor = 0;            ///< the same for /MediaBox, /CropBox and /Rotate
    std::optional<std::string> resourcesRaw; ///< replaces the generated resource dictionary
    std::string contentExtra;                ///< raw operators appended to the content
    std::string extra;                       ///< raw page dictionary entries
};

class PDFFixtureBuilder
{
public:
    PDFFixtureBuilder& addPage(PDFFixturePage page)
    {
        pages_.push_back(std::move(page));
        return *this;
    }

    PDFFixtureBuilder& addPages(int count, const PDFFixturePage& page)
    {
        for (int i = 0; i < count; ++i) {
            pages_.push_back(page);
        }
        return *this;
    }

    /// A document information entry written as a text string (UTF-16 when not ASCII).
    PDFFixtureBuilder& info(const std::string& key, const std::string& utf8)
    {
        info_[key] = textString(utf8);
        return *this;
    }

    /// A document information entry written as a raw token, e.g. "42" or "<FEFF0041>".
    PDFFixtureBuilder& infoRaw(const std::string& key, const std::string& raw)
    {
        info_[key] = raw;
        return *this;
    }

    /// The root's /Count as a raw token instead of the real number of pages.
    PDFFixtureBuilder& count(std::string raw)
    {
        count_ = std::move(raw);
        return *this;
    }

    /// A raw entry inserted into the root's /Kids before the page at position (0-based; the number
    /// of pages appends it). "{root}" stands for the root node, "{missing}" for an object that does not
    /// exist, "{page:N}" for the 0-based page N (or the top of its ancestor chain).
    PDFFixtureBuilder& insertKid(int position, std::string raw)
    {
        extraKids_.emplace_back(position, std::move(raw));
        return *this;
    }

    PDFFixtureBuilder& catalogExtra(std::string raw)
    {
        catalogExtra_ = std::move(raw);
        return *this;
    }

    PDFFixtureBuilder& trailerExtra(std::string raw)
    {
        trailerExtra_ = std::move(raw);
        return *this;
    }

    /// Adds a raw object and gives its number, for structures the page options cannot express.
    int addObject(std::string body)
    {
        objects_.push_back(std::move(body));
        return static_cast<int>(objects_.size());
    }

    int addStream(const std::string& dictionaryEntries, const std::string& data)
    {
        return addObject("<< " + dictionaryEntries + " /Length " + std::to_string(data.size()) +
                         " >>\nstream\n" + data + "\nendstream");
    }

    static std::string ref(int object) { return std::to_string(object) + " 0 R"; }

    /// A PDF text string: a literal string when ASCII, else UTF-16BE with a byte order mark.
    static std::string textString(const std::string& utf8)
    {
        bool ascii = true;
        for (unsigned char c : utf8) {
            ascii = ascii && c < 0x80;
        }
        if (ascii) {
            return literal(utf8);
        }
        std::string hex = "<FEFF";
        auto unit = [&hex](unsigned value) {
            static const char digits[] = "0123456789ABCDEF";
            for (int shift = 12; shift >= 0; shift -= 4) {
                hex += digits[(value >> shift) & 0xF];
            }
        };
        for (std::size_t i = 0; i < utf8.size();) {
            const auto c = static_cast<unsigned char>(utf8[i]);
            unsigned scalar = c;
            std::size_t length = 1;
            if (c >= 0xF0) {
                scalar = c & 0x07u;
                length = 4;
            } else if (c >= 0xE0) {
                scalar = c & 0x0Fu;
                length = 3;
            } else if (c >= 0xC0) {
                scalar = c & 0x1Fu;
                length = 2;
            }
            for (std::size_t k = 1; k < length && i + k < utf8.size(); ++k) {
                scalar = (scalar << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
            }
            i += length;
            if (scalar >= 0x10000) {
                scalar -= 0x10000;
                unit(0xD800 + (scalar >> 10));
                unit(0xDC00 + (scalar & 0x3FF));
            } else {
                unit(scalar);
            }
        }
        return hex + ">";
    }

    static std::string literal(const std::string& bytes)
    {
        std::string out = "(";
        for (char c : bytes) {
            if (c == '(' || c == ')' || c == '\\') {
                out += '\\';
            }
            out += c;
        }
        return out + ")";
    }

    /// The whole file.
    std::string build() const
    {
        PDFFixtureBuilder copy = *this;
        return copy.write();
    }

private:
    static std::string number(double value)
    {
        std::string text = std::to_string(value);
        text.erase(text.find_last_not_of('0') + 1);
        if (!text.empty() && text.back() == '.') {
            text.pop_back();
        }
        return text;
    }

    static std::string rect(const PDFFixtureRect& r)
    {
        return "[" + number(r.x0) + " " + number(r.y0) + " " + number(r.x1) + " " + number(r.y1) + "]";
    }

    int reserve() { return addObject(""); }

    void set(int object, std::string body)
    {
        objects_[static_cast<std::size_t>(object - 1)] = std::move(body);
    }

    std::string fontObject(const PDFFixtureFont& font, bool descendant)
    {
        using Kind = PDFFixtureFont::Kind;
        if (font.kind == Kind::notADictionary) {
            return "42";
        }
        const std::string base = font.baseFont.empty() ? "" : " /BaseFont /" + font.baseFont;
        auto descriptor = [&](const std::string& fileEntry) {
            return ref(
                addObject("<< /Type /FontDescriptor /FontName /" +
                          (font.baseFont.empty() ? std::string("Unnamed") : font.baseFont) +
                          " /Flags 32 /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200"
                          " /CapHeight 700 /StemV 80" +
                          fileEntry + " >>"));
        };
        const std::string subtype = descendant ? "/CIDFontType2" : "/TrueType";
        switch (font.kind) {
        case Kind::standard:
            return ref(addObject("<< /Type /Font /Subtype " +
                                 std::string(descendant ? "/CIDFontType0" : "/Type1") + base +
                                 (descendant ? "" : " /Encoding /WinAnsiEncoding") + " >>"));
        case Kind::descriptorWithoutFile:
            return ref(addObject("<< /Type /Font /Subtype " + subtype + base + " /FontDescriptor " +
                                 descriptor("") + " >>"));
        case Kind::embedded: {
            const std::string program =
                font.fontFileIsStream
                    ? ref(addStream(font.fontFileKey == "/FontFile3" ? "/Subtype /Type1C" : "",
                                    "not a real font program"))
                    : "<< /Length1 0 >>";
            return ref(addObject("<< /Type /Font /Subtype " + subtype + base + " /FontDescriptor " +
                                 descriptor(" " + font.fontFileKey + " " + program) + " >>"));
        }
        case Kind::type0: {
            std::string kids;
            for (const auto& child : font.descendants) {
                kids += fontObject(child, true) + " ";
            }
            return ref(addObject("<< /Type /Font /Subtype /Type0" + base +
                                 " /Encoding /Identity-H /DescendantFonts [" + kids + "] >>"));
        }
        case Kind::type3: {
            const int glyph = addStream("", "1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f");
            PDFFixtureFont inner;
            inner.baseFont = "Courier";
            const std::string innerFont = fontObject(inner, false);
            return ref(addObject(
                "<< /Type /Font /Subtype /Type3" + base +
                " /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << /a " +
                ref(glyph) +
                " >> /Encoding << /Type /Encoding /Differences [97 /a] >> /FirstChar 97 /LastChar 97"
                " /Widths [1000] /Resources << /Font << /Inner " +
                innerFont + " >> >> >>"));
        }
        case Kind::notADictionary:
            break;
        }
        return "null";
    }

    static std::string fontKey(const PDFFixtureFont& font, int index)
    {
        return font.key.empty() ? "F" + std::to_string(index + 1) : font.key;
    }

    int imageObject()
    {
        return addStream(
            "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
            "\x80");
    }

    // The innermost form first, then each outer one; gives the outermost.
    int formChain(const PDFFixtureFormChain& chain)
    {
        int inner = 0;
        for (int level = chain.depth; level >= 1; --level) {
            const int form = reserve();
            std::string resources;
            if (level == chain.depth) {
                std::string xObjects;
                if (chain.image) {
                    xObjects += " /Im1 " + ref(imageObject());
                }
                if (chain.listsItself) {
                    xObjects += " /Self " + ref(form);
                }
                if (!xObjects.empty()) {
                    resources += " /XObject <<" + xObjects + " >>";
                }
                if (chain.font) {
                    resources += " /Font << /" + fontKey(*chain.font, 0) + " " +
                                 fontObject(*chain.font, false) + " >>";
                }
            } else {
                resources = " /XObject << /Fm" + std::to_string(level + 1) + " " + ref(inner) + " >>";
            }
            const std::string data = "q Q";
            set(form, "<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources <<" + resources +
                          " >> /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
                          "\nendstream");
            inner = form;
        }
        return inner;
    }

    std::string annotationObject(const PDFFixtureAnnotation& annotation, int pageObject,
                                 std::vector<int>& fields)
    {
        const int object = reserve();
        std::string body = "<< /Type /Annot /Rect [100 100 200 150] /P " + ref(pageObject);
        if (!annotation.subtype.empty()) {
            body += " /Subtype /" + annotation.subtype;
        }
        if (annotation.subtype == "Widget") {
            body += " /FT /Tx /T " + literal("field" + std::to_string(fields.size() + 1));
            fields.push_back(object);
        }
        if (!annotation.appearanceText.empty()) {
            PDFFixtureFont helvetica;
            const std::string font = fontObject(helvetica, false);
            const int appearance =
                addStream("/Type /XObject /Subtype /Form /BBox [0 0 100 50] /Resources << /Font << /Helv " +
                              font + " >> >>",
                          "BT /Helv 12 Tf 2 20 Td " + literal(annotation.appearanceText) + " Tj ET");
            body += " /AP << /N " + ref(appearance) + " >>";
        }
        set(object, body + " " + annotation.extra + " >>");
        return ref(object);
    }

    std::string resources(const PDFFixturePage& page)
    {
        if (page.resourcesRaw) {
            return *page.resourcesRaw;
        }
        std::string fonts;
        for (std::size_t i = 0; i < page.fonts.size(); ++i) {
            fonts +=
                " /" + fontKey(page.fonts[i], static_cast<int>(i)) + " " + fontObject(page.fonts[i], false);
        }
        if (!page.text.empty() && page.fonts.empty()) {
            PDFFixtureFont helvetica;
            fonts += " /F0 " + fontObject(helvetica, false);
        }
        std::string xObjects;
        for (int i = 1; i <= page.images; ++i) {
            xObjects += " /Im" + std::to_string(i) + " " + ref(imageObject());
        }
        for (std::size_t i = 0; i < page.forms.size(); ++i) {
            xObjects += " /Fm" + std::to_string(i + 1) + " " + ref(formChain(page.forms[i]));
        }
        if (page.sharedResourceForms > 0) {
            const int shared = reserve();
            std::string list;
            for (int i = 1; i <= page.sharedResourceForms; ++i) {
                list +=
                    " /S" + std::to_string(i) + " " +
                    ref(addStream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources " + ref(shared),
                                  "q Q"));
            }
            std::string sharedFont;
            if (page.sharedResourceFont) {
                sharedFont = " /Font << /" + fontKey(*page.sharedResourceFont, 0) + " " +
                             fontObject(*page.sharedResourceFont, false) + " >>";
            }
            set(shared, "<< /XObject <<" + list + " >>" + sharedFont + " >>");
            xObjects += list;
        }
        std::string out = "<<";
        if (!fonts.empty()) {
            out += " /Font <<" + fonts + " >>";
        }
        if (!xObjects.empty()) {
            out += " /XObject <<" + xObjects + " >>";
        }
        return out + " >>";
    }

    std::string content(const PDFFixturePage& page) const
    {
        std::string data;
        if (!page.text.empty()) {
            const std::string font = page.fonts.empty() ? "F0" : fontKey(page.fonts.front(), 0);
            data += "BT /" + font + " 12 Tf " + (page.invisibleText ? "3 Tr " : "") + "14 TL 72 720 Td";
            for (const auto& line : page.text) {
                data += " " + literal(line) + " Tj T*";
            }
            data += " ET\n";
        }
        if (page.drawImages) {
            for (int i = 1; i <= page.images; ++i) {
                data += "q 100 0 0 100 " + std::to_string(100 * i) + " 100 cm /Im" + std::to_string(i) +
                        " Do Q\n";
            }
        }
        if (page.inlineImage) {
            data += "q 100 0 0 100 300 300 cm BI /W 1 /H 1 /CS /G /BPC 8 ID \x80 EI Q\n";
        }
        return data + page.contentExtra;
    }

    std::string write()
    {
        // Raw objects keep the numbers they were given; the generated ones follow them.
        const int catalog = reserve();
        const int root = reserve();
        const int missing = reserve(); // never written: a free object
        std::vector<std::string> kids;
        std::vector<int> fields;
        for (const auto& page : pages_) {
            const int pageObject = reserve();
            std::vector<int> chain; // ancestors, nearest first
            for (int i = 0; i < page.ancestors; ++i) {
                chain.push_back(reserve());
            }
            std::string attributes =
                " /MediaBox " + (page.mediaBoxRaw ? *page.mediaBoxRaw : rect(page.mediaBox));
            if (page.cropBox) {
                attributes += " /CropBox " + rect(*page.cropBox);
            }
            if (page.rotate) {
                attributes += " /Rotate " + *page.rotate;
            }
            const std::string resourceEntry = " /Resources " + resources(page);
            const int contents = addStream("", content(page));
            std::string annotations;
            for (const auto& annotation : page.annotations) {
                annotations += annotationObject(annotation, pageObject, fields) + " ";
            }
            auto onLevel = [&](int level, int wanted, const std::string& entry) {
                return level == std::min(wanted, page.ancestors) ? entry : std::string();
            };
            set(pageObject,
                "<< /Type /Page /Parent " + ref(chain.empty() ? root : chain.front()) +
                    onLevel(0, page.attributesOnAncestor, attributes) +
                    onLevel(0, page.resourcesOnAncestor, resourceEntry) + " /Contents " + ref(contents) +
                    (annotations.empty() ? "" : " /Annots [" + annotations + "]") + " " + page.extra + " >>");
            for (int level = 1; level <= page.ancestors; ++level) {
                const int node = chain[static_cast<std::size_t>(level - 1)];
                const int child = level == 1 ? pageObject : chain[static_cast<std::size_t>(level - 2)];
                const int parent = level == page.ancestors ? root : chain[static_cast<std::size_t>(level)];
                set(node, "<< /Type /Pages /Parent " + ref(parent) + " /Kids [" + ref(child) + "] /Count 1" +
                              onLevel(level, page.attributesOnAncestor, attributes) +
                              onLevel(level, page.resourcesOnAncestor, resourceEntry) + " >>");
            }
            kids.push_back(ref(chain.empty() ? pageObject : chain.back()));
        }
        auto expand = [&](std::string raw) {
            auto replace = [&raw](const std::string& from, const std::string& to) {
                for (auto at = raw.find(from); at != std::string::npos; at = raw.find(from, at + to.size())) {
                    raw.replace(at, from.size(), to);
                }
            };
            replace("{root}", ref(root));
            replace("{missing}", ref(missing));
            for (std::size_t i = 0; i < kids.size(); ++i) {
                replace("{page:" + std::to_string(i) + "}", kids[i]);
            }
            return raw;
        };
        std::string kidList;
        for (std::size_t i = 0; i <= kids.size(); ++i) {
            for (const auto& [position, raw] : extraKids_) {
                if (static_cast<std::size_t>(position) == i) {
                    kidList += expand(raw) + " ";
                }
            }
            if (i < kids.size()) {
                kidList += kids[i] + " ";
            }
        }
        set(root, "<< /Type /Pages /Kids [" + kidList + "] /Count " +
                      (count_ ? *count_ : std::to_string(pages_.size())) + " >>");
        std::string acroForm;
        if (!fields.empty()) {
            acroForm = " /AcroForm << /Fields [";
            for (int field : fields) {
                acroForm += ref(field) + " ";
            }
            acroForm += "] >>";
        }
        set(catalog, "<< /Type /Catalog /Pages " + ref(root) + acroForm + " " + catalogExtra_ + " >>");
        std::string infoEntry;
        if (!info_.empty()) {
            std::string body = "<<";
            for (const auto& [key, value] : info_) {
                body += " /" + key + " " + value;
            }
            infoEntry = " /Info " + ref(addObject(body + " >>"));
        }

        std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
        std::vector<std::size_t> offsets(objects_.size(), 0);
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            if (static_cast<int>(i + 1) == missing) {
                continue;
            }
            offsets[i] = out.size();
            out += std::to_string(i + 1) + " 0 obj\n" + objects_[i] + "\nendobj\n";
        }
        const std::size_t xref = out.size();
        out += "xref\n0 " + std::to_string(objects_.size() + 1) + "\n0000000000 65535 f \n";
        for (std::size_t i = 0; i < objects_.size(); ++i) {
            std::string offset = std::to_string(offsets[i]);
            offset.insert(0, 10 - offset.size(), '0');
            out += static_cast<int>(i + 1) == missing ? "0000000000 65535 f \n" : offset + " 00000 n \n";
        }
        out += "trailer\n<< /Size " + std::to_string(objects_.size() + 1) + " /Root " + ref(catalog) +
               infoEntry + " " + trailerExtra_ + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return out;
    }

    std::vector<PDFFixturePage> pages_;
    std::vector<std::string> objects_;
    std::map<std::string, std::string> info_;
    std::optional<std::string> count_;
    std::vector<std::pair<int, std::string>> extraKids_;
    std::string catalogExtra_;
    std::string trailerExtra_;
};

/// A file in a fresh temporary folder, removed with the folder when the object goes.
/// One page that shows the string `shown` (PDF literal syntax, without parentheses) in Helvetica, whose
/// /ToUnicode map is the given FlateDecode data; catalogExtra adds raw entries to the catalog.
inline std::string fontMapPDF(const std::string& deflatedMap, const std::string& shown,
                              const std::string& catalogExtra = {})
{
    PDFFixtureBuilder builder;
    builder.catalogExtra(catalogExtra);
    const int toUnicode = builder.addStream("/Filter /FlateDecode", deflatedMap);
    const int font = builder.addObject("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode " +
                                       PDFFixtureBuilder::ref(toUnicode) + " >>");
    PDFFixturePage page;
    page.resourcesRaw = "<< /Font << /F1 " + PDFFixtureBuilder::ref(font) + " >> >>";
    page.contentExtra = "BT /F1 12 Tf 72 720 Td (" + shown + ") Tj ET\n";
    return builder.addPage(page).build();
}

class PDFFixtureFile
{
public:
    explicit PDFFixtureFile(const std::string& bytes, const std::string& name = "fixture.pdf")
    {
        path_ = folder_.path() / name;
        std::ofstream out(path_, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            throw std::runtime_error("cannot write " + path_.string());
        }
    }

    const std::filesystem::path& path() const { return path_; }

private:
    TemporaryFolder folder_;
    std::filesystem::path path_;
};

} // namespace pallowmere::testing
