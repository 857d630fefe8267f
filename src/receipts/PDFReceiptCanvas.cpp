#include "receipts/PDFReceiptCanvas.h"

#include "base/NumberText.h"
#include "base/UnicodeText.h"
#include "receipts/ReceiptRenderError.h"
#include "receipts/ReceiptText.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>

#include <array>
#include FT_FREETYPE_H
#include <unicode/uchar.h>

#include <map>
#include <mutex>
#include <string>

namespace pallowmere {

namespace {

// Nimbus Sans (fonts-urw-base35) has Helvetica's widths. DejaVu Sans (fonts-dejavu-core) covers most
// other scripts and Droid Sans Fallback (fonts-droid-fallback) Chinese, Japanese and Korean; a
// missing fallback file is skipped.
constexpr std::array<const char*, 3> regularFontFiles{
    "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
};
constexpr std::array<const char*, 3> boldFontFiles{
    "/usr/share/fonts/opentype/urw-base35/NimbusSans-Bold.otf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
};

constexpr char32_t replacementCharacter = 0xFFFD;
constexpr const char* documentTag = "Document";

struct LoadedFont
{
    FT_Face face = nullptr;
    cairo_font_face_t* cairoFace = nullptr;

    bool hasGlyph(char32_t codePoint) const { return FT_Get_Char_Index(face, codePoint) != 0; }
};

// The chains of fonts tried in order, the first one being the required one.
struct FontSet
{
    std::vector<const LoadedFont*> regular;
    std::vector<const LoadedFont*> bold;

    const std::vector<const LoadedFont*>& chain(ReceiptFont font) const
    {
        return font == ReceiptFont::bold ? bold : regular;
    }
};

// Fonts are loaded once and kept for the life of the process: cairo caches its font faces
// globally, so releasing them after each receipt would buy nothing.
class FontLibrary
{
public:
    const FontSet* fonts()
    {
        const std::lock_guard lock(mutex);
        if (!loaded && load()) {
            loaded = true;
        }
        return loaded ? &set : nullptr;
    }

private:
    bool load()
    {
        if (!library && FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            return false;
        }
        std::vector<const LoadedFont*> regular;
        std::vector<const LoadedFont*> bold;
        if (!loadChain(regularFontFiles, regular) || !loadChain(boldFontFiles, bold)) {
            return false;
        }
        set.regular = std::move(regular);
        set.bold = std::move(bold);
        return true;
    }

    template <std::size_t count>
    bool loadChain(const std::array<const char*, count>& paths, std::vector<const LoadedFont*>& chain)
    {
        for (std::size_t index = 0; index < count; ++index) {
            if (const LoadedFont* font = fontAt(paths[index])) {
                chain.push_back(font);
            } else if (index == 0) {
                return false;
            }
        }
        return true;
    }

    const LoadedFont* fontAt(const char* path)
    {
        if (const auto found = loadedFonts.find(path); found != loadedFonts.end()) {
            return &found->second;
        }
        FT_Face face = nullptr;
        if (FT_New_Face(library, path, 0, &face) != 0) {
            return nullptr;
        }
        // Unhinted outlines and advances: the same widths at every size on every machine.
        cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING);
        if (cairo_font_face_status(cairoFace) != CAIRO_STATUS_SUCCESS) {
            cairo_font_face_destroy(cairoFace);
            FT_Done_Face(face);
            return nullptr;
        }
        return &loadedFonts.emplace(path, LoadedFont{face, cairoFace}).first->second;
    }

    std::mutex mutex;
    FT_Library library = nullptr;
    std::map<std::string, LoadedFont> loadedFonts;
    FontSet set;
    bool loaded = false;
};

FontLibrary& fontLibrary()
{
    // Never destroyed: cairo may still hold the faces while the process ends.
    static auto* library = new FontLibrary;
    return *library;
}

struct TextRun
{
    const LoadedFont* font = nullptr;
    std::string text;
};

using UnicodeText::appendUTF8;

bool ignorable(char32_t codePoint)
{
    return u_hasBinaryProperty(static_cast<UChar32>(codePoint), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0;
}

// Splits the text into runs of one font each. Every user-perceived character is set in the first
// font of the chain that has all of its visible code points; one that no font can draw becomes
// U+FFFD (or "?"), so that nothing vanishes without a trace.
std::vector<TextRun> textRuns(std::string_view rawText, const std::vector<const LoadedFont*>& chain)
{
    const std::string text = ReceiptText::drawable(rawText);
    std::vector<TextRun> runs;
    auto append = [&runs](const LoadedFont* font, const std::string& piece) {
        if (piece.empty()) {
            return;
        }
        if (runs.empty() || runs.back().font != font) {
            runs.push_back(TextRun{font, {}});
        }
        runs.back().text += piece;
    };

    std::size_t start = 0;
    for (const std::size_t end : UnicodeText::characterEnds(text)) {
        const auto cluster = UnicodeText::scalars(std::string_view(text).substr(start, end - start));
        start = end;
        const LoadedFont* chosen = nullptr;
        for (const LoadedFont* font : chain) {
            bool complete = true;
            for (const char32_t codePoint : cluster) {
                if (!font->hasGlyph(codePoint) && !ignorable(codePoint)) {
                    complete = false;
                    break;
                }
            }
            if (complete) {
                chosen = font;
                break;
            }
        }
        std::string piece;
        if (chosen) {
            for (const char32_t codePoint : cluster) {
                if (chosen->hasGlyph(codePoint)) {
                    appendUTF8(piece, codePoint);
                }
            }
            append(chosen, piece);
            continue;
        }
        const LoadedFont* replacementFont = chain.front();
        char32_t replacement = '?';
        for (const LoadedFont* font : chain) {
            if (font->hasGlyph(replacementCharacter)) {
                replacementFont = font;
                replacement = replacementCharacter;
                break;
            }
        }
        appendUTF8(piece, replacement);
        append(replacementFont, piece);
    }
    return runs;
}

// cairo 1.16 writes a link's address into the PDF string unescaped, so a ")" would end the string
// and let the rest of the address become PDF syntax (another action). Every byte that a PDF string
// or a URI reader could take as more than a plain character is percent-encoded; the address means
// the same to a browser.
std::string encodedLinkAddress(std::string_view address)
{
    constexpr std::string_view hexDigits = "0123456789ABCDEF";
    std::string result;
    for (const char character : address) {
        const auto byte = static_cast<unsigned char>(character);
        if (byte <= 0x20 || byte >= 0x7F || character == '(' || character == ')' || character == '\\') {
            result += '%';
            result += hexDigits[byte >> 4];
            result += hexDigits[byte & 0x0F];
        } else {
            result += character;
        }
    }
    return result;
}

// cairo's tag attributes quote strings with "'" and escape with "\".
std::string quotedAttribute(std::string_view value)
{
    std::string result = "'";
    for (const char character : value) {
        if (character == '\'' || character == '\\') {
            result += '\\';
        }
        result += character;
    }
    result += '\'';
    return result;
}

cairo_status_t appendToBuffer(void* closure, const unsigned char* data, unsigned int length)
{
    auto* buffer = static_cast<std::vector<std::uint8_t>*>(closure);
    buffer->insert(buffer->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

struct PDFReceiptCanvas::State
{
    double pageHeight = 0;
    const FontSet* fonts = nullptr;
    std::vector<std::uint8_t> bytes;
    cairo_surface_t* surface = nullptr;
    cairo_t* cairo = nullptr;

    ~State()
    {
        if (cairo) {
            cairo_destroy(cairo);
        }
        if (surface) {
            cairo_surface_destroy(surface);
        }
    }

    double runWidth(const TextRun& run, double size)
    {
        cairo_set_font_face(cairo, run.font->cairoFace);
        cairo_set_font_size(cairo, size);
        cairo_text_extents_t extents{};
        cairo_text_extents(cairo, run.text.c_str(), &extents);
        return extents.x_advance;
    }
};

PDFReceiptCanvas::PDFReceiptCanvas(double pageWidth, double pageHeight)
    : state(std::make_unique<State>())
{
    state->pageHeight = pageHeight;
    state->fonts = fontLibrary().fonts();
    if (!state->fonts) {
        throw ReceiptRenderError();
    }
    state->surface =
        cairo_pdf_surface_create_for_stream(appendToBuffer, &state->bytes, pageWidth, pageHeight);
    if (cairo_surface_status(state->surface) != CAIRO_STATUS_SUCCESS) {
        throw ReceiptRenderError();
    }
    state->cairo = cairo_create(state->surface);
    if (cairo_status(state->cairo) != CAIRO_STATUS_SUCCESS) {
        throw ReceiptRenderError();
    }
    // Fractional advances as the font designs them, never rounded to device pixels.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(state->cairo, options);
    cairo_font_options_destroy(options);
    // The page is one tagged structure element: cairo 1.16 leaves a dangling cross-reference entry
    // in a file with links but no structure tree.
    cairo_tag_begin(state->cairo, documentTag, nullptr);
}

PDFReceiptCanvas::~PDFReceiptCanvas() = default;

double PDFReceiptCanvas::width(std::string_view text, ReceiptFont font, double size)
{
    if (text.empty() || !state->cairo) {
        return 0;
    }
    cairo_save(state->cairo);
    double total = 0;
    for (const TextRun& run : textRuns(text, state->fonts->chain(font))) {
        total += state->runWidth(run, size);
    }
    cairo_restore(state->cairo);
    return total;
}

void PDFReceiptCanvas::text(std::string_view text, ReceiptFont font, double size, double grey, double x,
                            double baselineY)
{
    if (text.empty() || !state->cairo) {
        return;
    }
    cairo_t* cairo = state->cairo;
    cairo_save(cairo);
    cairo_set_source_rgb(cairo, grey, grey, grey);
    const double y = state->pageHeight - baselineY;
    for (const TextRun& run : textRuns(text, state->fonts->chain(font))) {
        const double advance = state->runWidth(run, size);
        cairo_move_to(cairo, x, y);
        cairo_show_text(cairo, run.text.c_str());
        x += advance;
    }
    cairo_restore(cairo);
}

void PDFReceiptCanvas::line(double x0, double y0, double x1, double y1, double grey, double lineWidth)
{
    if (!state->cairo) {
        return;
    }
    cairo_t* cairo = state->cairo;
    cairo_save(cairo);
    cairo_set_source_rgb(cairo, grey, grey, grey);
    cairo_set_line_width(cairo, lineWidth);
    cairo_move_to(cairo, x0, state->pageHeight - y0);
    cairo_line_to(cairo, x1, state->pageHeight - y1);
    cairo_stroke(cairo);
    cairo_restore(cairo);
}

void PDFReceiptCanvas::link(std::string_view uri, const ReceiptRect& rect)
{
    if (!state->cairo) {
        return;
    }
    // cairo takes the rectangle in its own top-left coordinates.
    // Link rectangles in points, to a thousandth.
    auto number = [](double value) { return NumberText::fixed(value, 3); };
    const std::string attributes = "uri=" + quotedAttribute(encodedLinkAddress(uri)) + " rect=[" +
                                   number(rect.x) + " " + number(state->pageHeight - rect.y - rect.height) +
                                   " " + number(rect.width) + " " + number(rect.height) + "]";
    cairo_tag_begin(state->cairo, CAIRO_TAG_LINK, attributes.c_str());
    cairo_tag_end(state->cairo, CAIRO_TAG_LINK);
}

std::vector<std::uint8_t> PDFReceiptCanvas::finish()
{
    if (!state->cairo) {
        throw ReceiptRenderError();
    }
    cairo_tag_end(state->cairo, documentTag);
    cairo_show_page(state->cairo);
    const cairo_status_t drawStatus = cairo_status(state->cairo);
    cairo_destroy(state->cairo);
    state->cairo = nullptr;
    cairo_surface_finish(state->surface);
    const cairo_status_t surfaceStatus = cairo_surface_status(state->surface);
    cairo_surface_destroy(state->surface);
    state->surface = nullptr;
    if (drawStatus != CAIRO_STATUS_SUCCESS || surfaceStatus != CAIRO_STATUS_SUCCESS) {
        throw ReceiptRenderError();
    }
    return std::move(state->bytes);
}

} // namespace pallowmere
