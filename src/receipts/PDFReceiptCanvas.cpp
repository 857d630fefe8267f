#include "receipts/PDFReceiptCanvas.h"

#include "base/NumberText.h"
#include "base/ShownText.h"
#include "base/UnicodeText.h"
#include "receipts/ReceiptRenderError.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <string>

namespace pallowmere {

namespace {

// Nimbus Sans (fonts-urw-base35) has Helvetica's widths. Text it cannot draw takes its glyphs from
// the fonts fontconfig finds for those characters (see scripts/install-deps.sh).
constexpr const char* latinFamily = "Nimbus Sans";
// Plain advances, as the layout was measured: no kerning, no optional ligatures. Shaping that a
// script requires (Arabic joining, marks) is not affected.
constexpr const char* fontFeatures = "kern=0,liga=0";
constexpr const char* documentTag = "Document";

struct GObjectRelease
{
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename Type>
using GObjectPointer = std::unique_ptr<Type, GObjectRelease>;

// The text with every user-perceived character that Pango has no glyph for replaced.
std::string withUndrawableReplaced(PangoLayout* layout, const std::string& text, std::string_view replacement)
{
    std::vector<std::size_t> undrawable;
    for (GSList* run = pango_layout_get_line_readonly(layout, 0)->runs; run; run = run->next) {
        const auto* item = static_cast<const PangoGlyphItem*>(run->data);
        for (int index = 0; index < item->glyphs->num_glyphs; ++index) {
            if ((item->glyphs->glyphs[index].glyph & PANGO_GLYPH_UNKNOWN_FLAG) != 0) {
                undrawable.push_back(static_cast<std::size_t>(item->item->offset) +
                                     static_cast<std::size_t>(item->glyphs->log_clusters[index]));
            }
        }
    }
    std::string result;
    std::size_t start = 0;
    for (const std::size_t end : UnicodeText::characterEnds(text)) {
        const bool drawable = std::none_of(undrawable.begin(), undrawable.end(), [&](std::size_t offset) {
            return offset >= start && offset < end;
        });
        result += drawable ? std::string_view(text).substr(start, end - start) : replacement;
        start = end;
    }
    return result;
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
    std::vector<std::uint8_t> bytes;
    cairo_surface_t* surface = nullptr;
    cairo_t* cairo = nullptr;
    GObjectPointer<PangoContext> context;
    PangoFontDescription* regular = nullptr;
    PangoFontDescription* bold = nullptr;
    PangoAttrList* attributes = nullptr;

    ~State()
    {
        if (attributes) {
            pango_attr_list_unref(attributes);
        }
        for (PangoFontDescription* description : {regular, bold}) {
            if (description) {
                pango_font_description_free(description);
            }
        }
        context.reset();
        if (cairo) {
            cairo_destroy(cairo);
        }
        if (surface) {
            cairo_surface_destroy(surface);
        }
    }

    // Whether fontconfig gives Nimbus Sans itself for the description, not a look-alike.
    bool isNimbusSans(const PangoFontDescription* description)
    {
        const GObjectPointer<PangoFont> font(pango_context_load_font(context.get(), description));
        if (!font) {
            return false;
        }
        PangoFontDescription* loaded = pango_font_describe(font.get());
        const char* family = pango_font_description_get_family(loaded);
        const bool matches = family && std::string_view(family) == latinFamily;
        pango_font_description_free(loaded);
        return matches;
    }

    // The text laid out as one line: bidirectional order and shaping from Pango, Nimbus Sans for
    // what it covers and fontconfig's fallback for the rest. Each text is a paragraph of its own with
    // a left-to-right base, so a name is an isolated run: it is shown text (ShownText::line), whose
    // explicit direction controls are spaces (they would let a name reorder itself), while a Hebrew or Arabic
    // name still reads right to left with ".pdf" at its end. A character no installed font can draw becomes
    // U+FFFD (or "?"), so that nothing vanishes without a trace.
    GObjectPointer<PangoLayout> lineLayout(std::string_view rawText, ReceiptFont font, double size)
    {
        GObjectPointer<PangoLayout> layout(pango_layout_new(context.get()));
        PangoFontDescription* description =
            pango_font_description_copy(font == ReceiptFont::bold ? bold : regular);
        pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
        pango_layout_set_font_description(layout.get(), description);
        pango_font_description_free(description);
        pango_layout_set_attributes(layout.get(), attributes);
        pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
        pango_layout_set_auto_dir(layout.get(), FALSE);

        std::string text = ShownText::line(rawText);
        pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
        for (const std::string_view replacement : {"\uFFFD", "?"}) {
            if (pango_layout_get_unknown_glyphs_count(layout.get()) == 0) {
                break;
            }
            text = withUndrawableReplaced(layout.get(), text, replacement);
            pango_layout_set_text(layout.get(), text.data(), static_cast<int>(text.size()));
        }
        return layout;
    }
};

PDFReceiptCanvas::PDFReceiptCanvas(double pageWidth, double pageHeight)
    : state(std::make_unique<State>())
{
    state->pageHeight = pageHeight;
    state->surface =
        cairo_pdf_surface_create_for_stream(appendToBuffer, &state->bytes, pageWidth, pageHeight);
    if (cairo_surface_status(state->surface) != CAIRO_STATUS_SUCCESS) {
        throw ReceiptRenderError();
    }
    state->cairo = cairo_create(state->surface);
    if (cairo_status(state->cairo) != CAIRO_STATUS_SUCCESS) {
        throw ReceiptRenderError();
    }
    state->context.reset(pango_cairo_create_context(state->cairo));
    // Fractional advances as the font designs them, never rounded to device pixels or hinted.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(state->context.get(), options);
    cairo_font_options_destroy(options);
    pango_context_set_round_glyph_positions(state->context.get(), FALSE);
    // The receipt is a left-to-right page, as the application's own lines are: a right-to-left name
    // is reordered within the line, and its extension stays at its end on the right.
    pango_context_set_base_dir(state->context.get(), PANGO_DIRECTION_LTR);

    state->regular = pango_font_description_new();
    pango_font_description_set_family_static(state->regular, latinFamily);
    state->bold = pango_font_description_copy(state->regular);
    pango_font_description_set_weight(state->bold, PANGO_WEIGHT_BOLD);
    if (!state->isNimbusSans(state->regular) || !state->isNimbusSans(state->bold)) {
        throw ReceiptRenderError();
    }
    state->attributes = pango_attr_list_new();
    pango_attr_list_insert(state->attributes, pango_attr_font_features_new(fontFeatures));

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
    const auto layout = state->lineLayout(text, font, size);
    PangoRectangle logical{};
    pango_layout_line_get_extents(pango_layout_get_line_readonly(layout.get(), 0), nullptr, &logical);
    return static_cast<double>(logical.width) / PANGO_SCALE;
}

void PDFReceiptCanvas::text(std::string_view text, ReceiptFont font, double size, double grey, double x,
                            double baselineY)
{
    if (text.empty() || !state->cairo) {
        return;
    }
    cairo_t* cairo = state->cairo;
    const auto layout = state->lineLayout(text, font, size);
    cairo_save(cairo);
    cairo_set_source_rgb(cairo, grey, grey, grey);
    cairo_move_to(cairo, x, state->pageHeight - baselineY);
    pango_cairo_show_layout_line(cairo, pango_layout_get_line_readonly(layout.get(), 0));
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
