/*
 * Renders receipts through ReceiptRenderer, or draws straight onto a PDFReceiptCanvas, and then
 * reads the bytes back with separate readers to check what a viewer would get. readBack first runs
 * expectPassesQpdfCheck and then uses poppler-glib for the page size, page text, link areas and
 * font embedding. Where right-to-left runs must come back in stored order, the tests instead read
 * the file that keepForALook wrote into RECEIPT_OUTPUT_DIR with pdftotext, so keepForALook has to
 * run before that read. The qpdf walks in actionsIn, annotationsIn and collectFonts inspect the
 * raw objects: actions, annotations, font descriptors and the /Info dictionary.
 */
#include "receipts/PDFReceiptCanvas.h"

#include "PDFToText.h"
#include "ReceiptFixtures.h"
#include "base/UnicodeText.h"
#include "receipts/ReceiptRenderer.h"

#include <glib.h>
#include <poppler.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace pallowmere {
namespace {

namespace fs = std::filesystem;

// What poppler reads back from a receipt.
struct ReadBack
{
    // Only page 0 is opened, so width, height, text and links describe the first page alone,
    // whatever this count is.
    int pages = 0;
    double width = 0;
    double height = 0;
    std::string text;
    // One link annotation in poppler's page coordinates. A non-URI action is kept too, with a
    // placeholder address and a zero area, so it still counts in links.size().
    struct Link
    {
        std::string uri;
        double x1, y1, x2, y2;
    };
    std::vector<Link> links;
    // One name per font poppler reports across the whole document; a font without a name is stored
    // as an empty string.
    std::vector<std::string> fonts;
    // Starts true and is ANDed with each font's embedded flag, so a document with no fonts at all
    // leaves it true; the first test therefore also checks that fonts is not empty.
    bool allFontsEmbedded = true;
};

// What `qpdf --check` does: read every object, parse every page's content stream, write it all
// again; any warning on the way is a fault.
void expectPassesQpdfCheck(const std::vector<std::uint8_t>& pdf)
{
    // Discards every token. parseContents is called only so that qpdf tokenizes each content
    // stream and reports malformed syntax as a warning or an exception.
    struct IgnoreTokens : QPDFObjectHandle::ParserCallbacks
    {
        void handleObject(QPDFObjectHandle) override {}
        void handleEOF() override {}
    };
    QPDF document;
    // Warnings are collected instead of printed; after the write, each one from getWarnings
    // becomes a test failure.
    document.setSuppressWarnings(true);
    try {
        // The name is only a label for qpdf's messages; the bytes are read from memory.
        document.processMemoryFile("receipt.pdf", reinterpret_cast<const char*>(pdf.data()), pdf.size());
        IgnoreTokens ignore;
        for (auto& page : QPDFPageDocumentHelper(document).getAllPages()) {
            page.parseContents(&ignore);
        }
        // Writing to memory makes qpdf resolve every reachable object, so broken references or
        // streams surface here as warnings or exceptions.
        QPDFWriter writer(document);
        writer.setOutputMemory();
        writer.write();
    } catch (const std::exception& error) {
        ADD_FAILURE() << "qpdf cannot read the receipt: " << error.what();
    }
    for (const auto& warning : document.getWarnings()) {
        ADD_FAILURE() << warning.what();
    }
}

// Runs the qpdf check, then opens the bytes with poppler. If poppler cannot open them, it reports
// the error and returns zero pages, empty text and no links, so later expectations fail instead of
// crashing.
ReadBack readBack(const std::vector<std::uint8_t>& pdf)
{
    expectPassesQpdfCheck(pdf);
    ReadBack result;
    GBytes* bytes = g_bytes_new(pdf.data(), pdf.size());
    GError* error = nullptr;
    PopplerDocument* document = poppler_document_new_from_bytes(bytes, nullptr, &error);
    // The poppler document takes its own reference to the bytes, so this one can be dropped at
    // once.
    g_bytes_unref(bytes);
    if (!document) {
        ADD_FAILURE() << "poppler cannot open the receipt: " << (error ? error->message : "");
        g_clear_error(&error);
        return result;
    }
    result.pages = poppler_document_get_n_pages(document);
    if (result.pages > 0) {
        PopplerPage* page = poppler_document_get_page(document, 0);
        poppler_page_get_size(page, &result.width, &result.height);
        gchar* text = poppler_page_get_text(page);
        result.text = text ? text : "";
        g_free(text);
        // Link areas come back in PDF user space. The first test compares x1 and x2 with 36 and
        // 576, that is 612 − 36: a link spanning the text width between 36-point margins.
        GList* mappings = poppler_page_get_link_mapping(page);
        for (GList* item = mappings; item; item = item->next) {
            auto* mapping = static_cast<PopplerLinkMapping*>(item->data);
            // Only URI actions carry an address. Any other kind is recorded with a placeholder, so
            // a non-URI link still makes the links list non-empty.
            if (mapping->action->type == POPPLER_ACTION_URI) {
                result.links.push_back({mapping->action->uri.uri, mapping->area.x1, mapping->area.y1,
                                        mapping->area.x2, mapping->area.y2});
            } else {
                result.links.push_back({"(not an address)", 0, 0, 0, 0});
            }
        }
        poppler_page_free_link_mapping(mappings);
        g_object_unref(page);
    }
    PopplerFontInfo* info = poppler_font_info_new(document);
    PopplerFontsIter* iter = nullptr;
    // Scans one page per call until the scan returns false. A call can leave iter null, and that
    // call is skipped. Each non-null iterator is walked to its end and freed before the next call.
    while (poppler_font_info_scan(info, 1, &iter)) {
        if (!iter) {
            continue;
        }
        do {
            const char* name = poppler_fonts_iter_get_name(iter);
            result.fonts.emplace_back(name ? name : "");
            result.allFontsEmbedded = result.allFontsEmbedded && poppler_fonts_iter_is_embedded(iter);
        } while (poppler_fonts_iter_next(iter));
        poppler_fonts_iter_free(iter);
        iter = nullptr;
    }
    poppler_font_info_free(info);
    g_object_unref(document);
    return result;
}

// A name written in CJK characters. fullBatch gives it to the third file so that the full receipt
// lays out a non-Latin name.
const std::string cjkName = "\u8D77\u8A34\u72B6-\u6700\u7D42\u7248.pdf";

// A batch showing most of what a receipt can hold.
BatchResult fullBatch()
{
    // Out of 60 files, the first test expects PASS 30, FAIL 28, UNDET 1 and SKIP 1 once the
    // changes below make file 4 undetermined and file 5 skipped.
    auto batch = testing::sampleBatch(60, 30);
    // Too long for its cell: the first test expects it cut to a prefix followed by an ellipsis,
    // with ".pdf" kept.
    batch.files[1].fileName =
        "Exhibit-14-Declaration-of-Jane-Doe-in-Support-of-Motion-for-Summary-Judgment.pdf";
    batch.files[2].fileName = cjkName;
    // Four failing rules on one file, so the failure listing covers several rule kinds at once.
    batch.files[3].outcomes = {testing::outcome(RuleID::fileSize, RuleStatus::fail),
                               testing::outcome(RuleID::pageGeometry, RuleStatus::fail),
                               testing::outcome(RuleID::textLayer, RuleStatus::fail),
                               testing::outcome(RuleID::fonts, RuleStatus::fail)};
    batch.files[4].conclusion = FileConclusion::couldNotBeDetermined;
    // Gives the receipt its page-read-failure line, which the first test expects as "1 file(s)
    // marked UNDET."
    batch.files[4].pageReadFailure = PageReadFailure{10, 7};
    batch.files[4].outcomes = {testing::outcome(RuleID::textLayer, RuleStatus::undetermined)};
    batch.files[5].conclusion = FileConclusion::skipped;
    // A skipped file has no outcomes, size or page count, so its row is laid out without those
    // values and shows SKIP.
    batch.files[5].outcomes.clear();
    batch.files[5].byteSize.reset();
    batch.files[5].pageCount.reset();
    // 3'400'000 bytes is shown as "3.4MB", a string the first test looks for.
    batch.files[0].byteSize = 3'400'000;
    return batch;
}

Spec fullSpec()
{
    auto spec = testing::sampleSpec();
    // Rule indices 2 and 6 become R03 and R07 when counted from R01, which gives "Edited by you:
    // R03, R07"; the user-origin rule at index 10 gives "User 1".
    spec.rules[2].userModified = true;
    spec.rules[6].userModified = true;
    spec.rules[10].origin = RuleOrigin::user;
    return spec;
}

std::vector<std::uint8_t> renderReceipt(const BatchResult& batch, const Spec& spec)
{
    // The receipt number, time, app version and system text are fixed, so the page text can be
    // matched verbatim.
    return ReceiptRenderer::render(batch, spec, "PM-20250314-0a1b2c", testing::sampleTime(), "1.0.0 (1)",
                                   "Debian GNU/Linux 12 (bookworm)");
}

// Kept in the build folder with its PNG for a person to look at (see README.md).
void keepForALook(const std::vector<std::uint8_t>& pdf, const std::string& name)
{
    // Each call overwrites the files of the same name. The script tests read the PDF back from
    // this path with pdftotext, so this must run before they do.
    const fs::path output(RECEIPT_OUTPUT_DIR);
    fs::create_directories(output);
    std::ofstream(output / (name + ".pdf"), std::ios::binary)
        .write(reinterpret_cast<const char*>(pdf.data()), static_cast<std::streamsize>(pdf.size()));
    // Renders the single page at 100 dpi into name.png, with both paths single-quoted for the
    // shell. If the tool fails, this is only reported and never fails the test.
    const std::string command = "pdftoppm -r 100 -png -singlefile '" + (output / (name + ".pdf")).string() +
                                "' '" + (output / name).string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) {
        std::cerr << "pdftoppm is not available; no PNG written\n";
    }
}

TEST(PDFReceiptCanvasTest, FullReceiptIsOneEmbeddedLetterPageWithItsTextsAndOneLink)
{
    // The expected timestamps carry this zone's abbreviation and name, so the zone is set before
    // rendering.
    testing::useTimeZone("America/Los_Angeles");
    const auto pdf = renderReceipt(fullBatch(), fullSpec());
    keepForALook(pdf, "receipt");

    const auto read = readBack(pdf);
    EXPECT_EQ(read.pages, 1);
    // 612 × 792 points is US Letter: 8.5 × 11 inches at 72 points per inch.
    EXPECT_DOUBLE_EQ(read.width, 612);
    EXPECT_DOUBLE_EQ(read.height, 792);
    // Each string only has to appear somewhere in the page text; neither order nor position is
    // checked. The ellipsis entry confirms that the long name was cut.
    for (const std::string expected : {
             "Pallowmere \u2014 Pre-filing Spec Check",
             "This receipt records a read-only check. No file was modified.",
             "Receipt number PM-20250314-0a1b2c",
             "Generated 2025-03-14 02:05 PDT (America/Los_Angeles)",
             "Pallowmere 1.0.0 (1) \u00B7 Debian GNU/Linux 12 (bookworm)",
             "Version 2025.1 \u00B7 contentHash 01234567",
             "Source: official-document \u00B7 checkedAt 2025-01-10",
             "Document: CM/ECF User Manual",
             "https://www.cacd.uscourts.gov/e-filing",
             "Court-published 8 \u00B7 Baseline 1 \u00B7 User 1 \u00B7 Edited by you 2",
             "Edited by you: R03, R07",
             "60 files \u00B7 708 pages \u00B7 17.6 MB",
             "Page read failures: 1 file(s) marked UNDET.",
             "PASS 30 \u00B7 FAIL 28 \u00B7 UNDET 1 \u00B7 SKIP 1",
             "fail 28 \u00B7 warn 0 \u00B7 undet 0",
             "Full list: 60 files checked, see the app for details.",
             "SCOPE & DISCLAIMER",
             "PASS = no blocking rule failed; not a court acceptance.",
             "Spec SHA-256: 0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
             "Check started: 2025-03-14 02:03 PDT (America/Los_Angeles)",
             "Exhibit-14-Declaration-of-Ja\u2026.pdf",
             "3.4MB",
             "SKIP",
         }) {
        EXPECT_NE(read.text.find(expected), std::string::npos) << "missing: " << expected;
    }

    // Only the source address becomes a link; no other text on the page is linked.
    ASSERT_EQ(read.links.size(), 1U);
    EXPECT_EQ(read.links[0].uri, "https://www.cacd.uscourts.gov/e-filing");
    EXPECT_NEAR(read.links[0].x1, 36, 0.01);
    EXPECT_NEAR(read.links[0].x2, 576, 0.01);

    EXPECT_FALSE(read.fonts.empty());
    EXPECT_TRUE(read.allFontsEmbedded);
}

// The page text without the bidirectional embedding marks that poppler puts around a
// right-to-left run, so that what is left is the characters in the order they were read.
std::string withoutBidiControls(const std::string& text)
{
    // Drops U+200E and U+200F (the directional marks), U+202A through U+202E (embeddings, pop and
    // overrides) and U+2066 through U+2069 (isolates). Every other scalar is re-encoded as UTF-8
    // unchanged.
    std::string result;
    for (const char32_t scalar : UnicodeText::scalars(text)) {
        const bool control = scalar == 0x200E || scalar == 0x200F || (scalar >= 0x202A && scalar <= 0x202E) ||
                             (scalar >= 0x2066 && scalar <= 0x2069);
        if (!control) {
            UnicodeText::appendUTF8(result, scalar);
        }
    }
    return result;
}

// Names in the scripts a court's filers use, each as it is stored (logical order). The Arabic name
// has no lam-alef: poppler reads the two letters of a right-to-left ligature back reversed, although
// the glyph and its /ToUnicode entry are right.
const std::vector<std::string> namesInManyScripts{
    "D\u00E9claration finale.pdf",
    "\u0418\u0441\u043A\u043E\u0432\u043E\u0435 \u0437\u0430\u044F\u0432\u043B\u0435\u043D\u0438\u0435.pdf",
    "\u0391\u03B3\u03C9\u03B3\u03AE \u03C4\u03B5\u03BB\u03B9\u03BA\u03AE.pdf",
    "\u05DB\u05EA\u05D1 \u05EA\u05D1\u05D9\u05E2\u05D4.pdf",
    "\u0645\u0630\u0643\u0631\u0629 \u062F\u0641\u0627\u0639.pdf",
    "\u8D77\u8BC9\u72B6.pdf",
    "\u8A34\u72B6\u306E\u5199\u3057.pdf",
    "\uD55C\uAD6D\uC5B4 \uC11C\uB958.pdf",
};

TEST(PDFReceiptCanvasTest, NamesInEveryScriptReadBackAsWrittenInEmbeddedFonts)
{
    // A copy, so namesInManyScripts still holds only the names that are expected to read back
    // whole.
    auto names = namesInManyScripts;
    // Too wide for its cell: cut by whole characters in stored order, then laid out.
    const std::string longHebrewName = "\u05D1\u05E7\u05E9\u05D4 \u05DC\u05DE\u05EA\u05DF "
                                       "\u05E6\u05D5 \u05DE\u05E0\u05D9\u05E2\u05D4 "
                                       "\u05D6\u05DE\u05E0\u05D9 \u05E0\u05D2\u05D3 "
                                       "\u05D4\u05E0\u05EA\u05D1\u05E2\u05D9\u05DD.pdf";
    names.push_back(longHebrewName);
    auto batch = testing::sampleBatch(static_cast<int>(names.size()), 2);
    for (std::size_t index = 0; index < names.size(); ++index) {
        batch.files[index].fileName = names[index];
    }
    auto spec = testing::sampleSpec();
    // A right-to-left spec name, so text outside the file table is checked as well.
    spec.name = "\u05D1\u05D9\u05EA \u05D4\u05DE\u05E9\u05E4\u05D8 \u05D4\u05DE\u05D7\u05D5\u05D6\u05D9";
    const auto pdf = renderReceipt(batch, spec);
    keepForALook(pdf, "scripts");

    const auto read = readBack(pdf);
    EXPECT_EQ(read.text.find("\uFFFD"), std::string::npos);
    EXPECT_TRUE(read.allFontsEmbedded);

    // pdftotext puts right-to-left runs back into stored order; poppler-glib's page text does not.
    const std::string text =
        withoutBidiControls(testing::pdftotext(fs::path(RECEIPT_OUTPUT_DIR) / "scripts.pdf"));
    // Iterates the original list rather than names, because the long Hebrew name is expected to be
    // cut.
    for (const std::string& name : namesInManyScripts) {
        EXPECT_NE(text.find(name), std::string::npos) << "missing: " << name;
    }
    EXPECT_NE(text.find(spec.name), std::string::npos);

    // The kept part is a prefix in stored order. pdftotext files the "…" with the right-to-left run
    // before it, so only its count is checked.
    EXPECT_EQ(text.find(longHebrewName), std::string::npos);
    // Keeps the last line that holds both an ellipsis and the long name's first word. If there is
    // no such line, shortened stays empty and the ASSERT below fails, printing the whole text.
    std::string shortened;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("\u2026") != std::string::npos &&
            line.find("\u05D1\u05E7\u05E9\u05D4") != std::string::npos) {
            shortened = line;
        }
    }
    const auto ellipsis = shortened.find("\u2026");
    ASSERT_NE(ellipsis, std::string::npos) << text;
    // The ellipsis is removed wherever pdftotext placed it; what remains must be the kept prefix
    // followed by ".pdf".
    shortened.erase(ellipsis, std::string_view("\u2026").size());
    EXPECT_EQ(shortened.find("\u2026"), std::string::npos);
    ASSERT_TRUE(shortened.ends_with(".pdf")) << shortened;
    // ".pdf" is 4 bytes.
    const std::string kept = shortened.substr(0, shortened.size() - 4);
    // The first word plus its space is 9 bytes: four Hebrew letters at 2 bytes each in UTF-8, plus
    // the space. More than 9 bytes means the cut kept more than that first word.
    EXPECT_GT(kept.size(), 9U);
    EXPECT_TRUE(longHebrewName.starts_with(kept)) << kept;
}

// A name's explicit direction controls are drawn as spaces, so no name can show another extension
// than its own, while right-to-left names still read right to left with ".pdf" at their end.
TEST(PDFReceiptCanvasTest, DirectionControlsCannotReorderANameAndRightToLeftNamesStillRead)
{
    const std::string hebrew = "\u05DB\u05EA\u05D1 \u05EA\u05D1\u05D9\u05E2\u05D4";
    const std::string arabic = "\u0645\u0630\u0643\u0631\u0629 \u062F\u0641\u0627\u0639";
    struct Case
    {
        std::string name;
        std::string shown;    // in the page text, read back in stored order
        std::string notShown; // what the controls would have made of it, if anything
    };
    // For example, U+202E before "fdp.exe" would display it as "exe.pdf". Drawn as a space, it
    // stays "fdp.exe", and notShown checks that the reversed form is absent. In the sixth case,
    // four controls become spaces between the name and ".pdf", so only the name itself is matched.
    const std::vector<Case> cases{
        {"\u202Efdp.exe", "fdp.exe", "exe.pdf"},
        {"invoice\u202Egnp.pdf", "invoice gnp.pdf", "fdp.png"},
        {"\u202Breport.pdf", "report.pdf", "pdf.report"},
        {"\u202D" + hebrew + ".pdf", hebrew + ".pdf", "\u05D4\u05E2\u05D9\u05D1\u05EA"},
        {"\u2067" + arabic + ".pdf\u2069", arabic + ".pdf", {}},
        {"\u202A\u2066" + hebrew + "\u202C\u2069.pdf", hebrew, {}},
        {hebrew + ".pdf", hebrew + ".pdf", {}},
        {arabic + ".pdf", arabic + ".pdf", {}},
        {"\u0418\u0441\u043A.pdf", "\u0418\u0441\u043A.pdf", {}},
        {"\u8D77\u8BC9\u72B6.pdf", "\u8D77\u8BC9\u72B6.pdf", {}},
    };
    auto batch = testing::sampleBatch(static_cast<int>(cases.size()), 2);
    for (std::size_t index = 0; index < cases.size(); ++index) {
        batch.files[index].fileName = cases[index].name;
    }
    // The PDF is only passed to keepForALook, which writes the file that pdftotext reads next.
    keepForALook(renderReceipt(batch, testing::sampleSpec()), "direction-controls");

    const std::string text =
        withoutBidiControls(testing::pdftotext(fs::path(RECEIPT_OUTPUT_DIR) / "direction-controls.pdf"));
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_NE(text.find(item.shown), std::string::npos) << text;
        if (!item.notShown.empty()) {
            EXPECT_EQ(text.find(item.notShown), std::string::npos) << text;
        }
    }
}

TEST(PDFReceiptCanvasTest, CharactersNoFontHasStayVisible)
{
    auto batch = testing::sampleBatch(1, 1);
    // A private-use character of plane 16: no installed font draws it.
    batch.files[0].fileName = "a\U0010FFFDb.pdf";
    // The unmappable character must not disappear: it reads back as U+FFFD between a and b, and
    // every font in the file must still be embedded.
    const auto read = readBack(renderReceipt(batch, testing::sampleSpec()));
    EXPECT_NE(read.text.find("a\uFFFDb.pdf"), std::string::npos);
    EXPECT_TRUE(read.allFontsEmbedded);
}

TEST(PDFReceiptCanvasTest, LatinTextIsMeasuredWithNimbusSansAdvances)
{
    // Helvetica's widths (Nimbus Sans is its metric twin), unkerned, as the layout was made with.
    struct Case
    {
        std::string text;
        ReceiptFont font;
        double width;
    };
    // The canvas is created only to measure text; nothing is drawn on it and it is never finished.
    PDFReceiptCanvas canvas(612, 792);
    for (const Case& item : {
             // The "AVATAR Wolf fifl To" cases hold letter pairs that kerning or ligatures would
             // change, so matching widths confirm that the advances are unkerned.
             Case{"Exhibit-14-Declaration-of-Jane-Doe.pdf", ReceiptFont::regular, 117.9052},
             Case{"Exhibit-14-Declaration-of-Jane-Doe.pdf", ReceiptFont::bold, 125.8136},
             Case{"AVATAR Wolf fifl To", ReceiptFont::regular, 61.2136},
             Case{"AVATAR Wolf fifl To", ReceiptFont::bold, 65.348},
             Case{"\u0416\u0443\u0440\u043D\u0430\u043B \u03A3\u03C7\u03AD\u03B4\u03B9\u03BF.pdf",
                  ReceiptFont::regular, 58.072},
         }) {
        // The tolerance is the byte length divided by 1024; for the first case's 38 bytes that is
        // about 0.037 points.
        SCOPED_TRACE(item.text);
        // Pango keeps advances in 1/1024 of a point.
        EXPECT_NEAR(canvas.width(item.text, item.font, 6.8), item.width,
                    static_cast<double>(item.text.size()) / 1024);
    }
}

TEST(PDFReceiptCanvasTest, ControlCharactersAndBrokenBytesInNamesStayVisible)
{
    auto batch = testing::sampleBatch(2, 2);
    // The newline and the 0x01 byte each show as a space, and the invalid byte 0xFF as U+FFFD.
    batch.files[0].fileName = "brief\nfinal\x01v2.pdf";
    // The literal is split because a hex escape takes in the hex digits that follow it: "\xFFbyte"
    // would read \xFFb as a single escape.
    batch.files[1].fileName = "bad\xFF"
                              "byte.pdf";
    const auto read = readBack(renderReceipt(batch, testing::sampleSpec()));
    EXPECT_NE(read.text.find("brief final v2.pdf"), std::string::npos);
    EXPECT_NE(read.text.find("bad\uFFFDbyte.pdf"), std::string::npos);
}

TEST(PDFReceiptCanvasTest, OnlyHttpAddressesBecomeLinks)
{
    struct Case
    {
        std::string url;
        bool shown;
        bool linked;
    };
    // The first four cases are shown but not linked. The two holding a space or a backslash are
    // neither shown nor linked. The last two, with an uppercase scheme and a percent escape, are
    // linked exactly as written.
    for (const Case& item :
         {Case{"javascript:alert(1)", true, false}, Case{"file:///etc/passwd", true, false},
          Case{"mailto:clerk@example.com", true, false}, Case{"https://", true, false},
          Case{"https://exa mple.com/", false, false}, Case{"https://example.com/a\\b", false, false},
          Case{"HTTP://example.com/it's", true, true}, Case{"http://example.com/%41", true, true}}) {
        SCOPED_TRACE(item.url);
        auto spec = testing::sampleSpec();
        spec.source.url = item.url;
        const auto read = readBack(renderReceipt(testing::sampleBatch(1, 0), spec));
        // Checks absence as well as presence: shown false means the address must not appear
        // anywhere in the page text.
        EXPECT_EQ(read.text.find(item.url) != std::string::npos, item.shown);
        if (item.linked) {
            ASSERT_EQ(read.links.size(), 1U);
            EXPECT_EQ(read.links[0].uri, item.url);
        } else {
            EXPECT_TRUE(read.links.empty());
        }
    }
}

// The URI of every URI action in the file, and the kind of every other action.
std::vector<std::string> actionsIn(const std::vector<std::uint8_t>& pdf)
{
    // The action types named by the PDF standard. A dictionary counts as an action only when its
    // /S is one of these, which keeps unrelated /S keys out.
    static const std::set<std::string> actionKinds{
        "/GoTo",       "/GoToR",      "/GoToE",       "/Launch",    "/Thread",     "/URI",
        "/Sound",      "/Movie",      "/Hide",        "/Named",     "/SubmitForm", "/ResetForm",
        "/ImportData", "/JavaScript", "/SetOCGState", "/Rendition", "/Trans",      "/GoTo3DView"};
    QPDF document;
    document.setSuppressWarnings(true);
    document.processMemoryFile("receipt.pdf", reinterpret_cast<const char*>(pdf.data()), pdf.size());
    std::vector<std::string> actions;
    // Walks every object, not just the annotations, so an action anywhere in the file is found.
    // The /A value of each dictionary is checked too, because a direct action dictionary is not an
    // object of its own.
    for (auto& object : document.getAllObjects()) {
        std::vector<QPDFObjectHandle> dictionaries{object};
        if (object.isDictionary() && object.hasKey("/A")) {
            dictionaries.push_back(object.getKey("/A"));
        }
        for (auto& dictionary : dictionaries) {
            if (!dictionary.isDictionary()) {
                continue;
            }
            // These keys mark script or automatic actions. Each occurrence is reported together
            // with the dictionary's text, so a failure shows where it was found.
            for (const char* key : {"/JS", "/OpenAction", "/AA", "/Next"}) {
                if (dictionary.hasKey(key)) {
                    actions.push_back(std::string(key) + " in " + dictionary.unparse());
                }
            }
            auto kind = dictionary.getKey("/S");
            if (!kind.isName() || !actionKinds.contains(kind.getName())) {
                continue;
            }
            // A URI action contributes its address and any other action its kind, so a file
            // holding one link and nothing else yields exactly that link's address.
            if (kind.getName() == "/URI" && dictionary.getKey("/URI").isString()) {
                actions.push_back(dictionary.getKey("/URI").getStringValue());
            } else {
                actions.push_back(kind.getName() + " action");
            }
        }
    }
    return actions;
}

// The page's annotations as subtype and action URI.
std::vector<std::pair<std::string, std::string>> annotationsIn(const std::vector<std::uint8_t>& pdf)
{
    // Pairs each annotation's subtype with its URI when /A is a URI action with a string address,
    // and with an empty string otherwise.
    QPDF document;
    document.setSuppressWarnings(true);
    document.processMemoryFile("receipt.pdf", reinterpret_cast<const char*>(pdf.data()), pdf.size());
    std::vector<std::pair<std::string, std::string>> result;
    for (auto& page : QPDFPageDocumentHelper(document).getAllPages()) {
        for (auto& annotation : page.getAnnotations()) {
            auto handle = annotation.getObjectHandle();
            auto action = handle.getKey("/A");
            const bool isURI = action.isDictionary() && action.getKey("/S").isName() &&
                               action.getKey("/S").getName() == "/URI" && action.getKey("/URI").isString();
            result.emplace_back(annotation.getSubtype(), isURI ? action.getKey("/URI").getStringValue() : "");
        }
    }
    return result;
}

using Annotation = std::pair<std::string, std::string>;

TEST(PDFReceiptCanvasTest, HostileSourceAddressBecomesOneEncodedLinkAndNoScript)
{
    struct Case
    {
        std::string url;
        std::string linked;
    };
    // Each address carries PDF syntax that, left unescaped, would close the URI string and add
    // script keys. In the link, every parenthesis becomes %28 or %29, so the string cannot end
    // early.
    for (const Case& item :
         {Case{"https://example.org/)/S/JavaScript/JS(app.alert(1))",
               "https://example.org/%29/S/JavaScript/JS%28app.alert%281%29%29"},
          Case{"https://example.org/a')>>/OpenAction<</S/JavaScript/JS(app.alert(2))>>(",
               "https://example.org/a'%29>>/OpenAction<</S/JavaScript/JS%28app.alert%282%29%29>>%28"},
          Case{"https://example.org/(unbalanced", "https://example.org/%28unbalanced"}}) {
        SCOPED_TRACE(item.url);
        auto spec = testing::sampleSpec();
        spec.source.url = item.url;
        const auto pdf = renderReceipt(testing::sampleBatch(1, 0), spec);
        const auto read = readBack(pdf);
        // The case with '>' is not accepted as an address at all; the others are drawn as written
        // and linked in encoded form.
        if (item.url.find('>') == std::string::npos) {
            // The page shows the address as the spec wrote it; only the link is encoded.
            EXPECT_NE(read.text.find(item.url), std::string::npos);
            EXPECT_EQ(annotationsIn(pdf), (std::vector<Annotation>{{"/Link", item.linked}}));
            // Exactly one action in the whole file, and it is the encoded URI.
            EXPECT_EQ(actionsIn(pdf), std::vector<std::string>{item.linked});
        } else {
            // Not an address at all ("<" and ">" never are): neither drawn nor linked.
            EXPECT_TRUE(annotationsIn(pdf).empty());
            EXPECT_TRUE(actionsIn(pdf).empty());
        }
    }
}

TEST(PDFReceiptCanvasTest, LinkAddressIsWrittenEncodedWhateverItHolds)
{
    struct Case
    {
        std::string address;
        std::string written;
    };
    // A backslash becomes %5C, a space %20 and parentheses %28 and %29. Control characters and DEL
    // become their hex codes, and non-ASCII characters their UTF-8 bytes. '<', '>', '/' and the
    // apostrophe stay as they are.
    for (const Case& item : {
             Case{"https://example.org/a\\) /S /JavaScript /JS (app.alert(3)",
                  "https://example.org/a%5C%29%20/S%20/JavaScript%20/JS%20%28app.alert%283%29"},
             Case{"https://example.org/x>> /OpenAction << /S /JavaScript /JS (4) >>",
                  "https://example.org/x>>%20/OpenAction%20<<%20/S%20/JavaScript%20/JS%20%284%29%20>>"},
             Case{"https://example.org/one\ntwo\r)\t\x7F", "https://example.org/one%0Atwo%0D%29%09%7F"},
             Case{"https://\u4F8B\u3048.jp/caf\u00E9(1)", "https://%E4%BE%8B%E3%81%88.jp/caf%C3%A9%281%29"},
             Case{"https://example.org/it's\\'", "https://example.org/it's%5C'"},
         }) {
        SCOPED_TRACE(item.address);
        // Drawn straight onto the canvas without the renderer, so even an address the renderer
        // would reject reaches link(), and the canvas's own encoding is what gets tested.
        PDFReceiptCanvas canvas(612, 792);
        canvas.text("Source", ReceiptFont::regular, 6.5, 0, 36, 602);
        canvas.link(item.address, ReceiptRect{36, 600, 540, 8});
        const auto pdf = canvas.finish();
        expectPassesQpdfCheck(pdf);
        EXPECT_EQ(annotationsIn(pdf), (std::vector<Annotation>{{"/Link", item.written}}));
        EXPECT_EQ(actionsIn(pdf), std::vector<std::string>{item.written});
    }
}

// Every font a page uses, descendant fonts included.
void collectFonts(QPDFObjectHandle font, std::vector<QPDFObjectHandle>& fonts)
{
    // Recurses into /DescendantFonts, so the descendants of a composite font, which carry the
    // descriptor, are checked as well.
    fonts.push_back(font);
    auto descendants = font.getKey("/DescendantFonts");
    if (descendants.isArray()) {
        for (auto& descendant : descendants.getArrayAsVector()) {
            collectFonts(descendant, fonts);
        }
    }
}

TEST(PDFReceiptCanvasTest, StructureHasLetterMediaBoxLinkRectangleAndFontFiles)
{
    const auto pdf = renderReceipt(testing::sampleBatch(3, 1), testing::sampleSpec());
    QPDF document;
    document.setSuppressWarnings(true);
    document.processMemoryFile("receipt.pdf", reinterpret_cast<const char*>(pdf.data()), pdf.size());

    auto pages = QPDFPageDocumentHelper(document).getAllPages();
    ASSERT_EQ(pages.size(), 1U);
    auto page = pages[0].getObjectHandle();
    // Expected to be [0 0 612 792].
    auto mediaBox = page.getKey("/MediaBox").getArrayAsRectangle();
    EXPECT_EQ(mediaBox.llx, 0);
    EXPECT_EQ(mediaBox.lly, 0);
    EXPECT_EQ(mediaBox.urx, 612);
    EXPECT_EQ(mediaBox.ury, 792);

    auto annotations = page.getKey("/Annots");
    ASSERT_TRUE(annotations.isArray());
    ASSERT_EQ(annotations.getArrayNItems(), 1);
    auto link = annotations.getArrayItem(0);
    EXPECT_EQ(link.getKey("/Subtype").getName(), "/Link");
    EXPECT_EQ(link.getKey("/A").getKey("/URI").getUTF8Value(), "https://www.cacd.uscourts.gov/e-filing");
    auto rect = link.getKey("/Rect").getArrayAsRectangle();
    EXPECT_NEAR(rect.llx, 36, 0.01);
    EXPECT_NEAR(rect.urx, 576, 0.01);
    // cairo 1.16 rounds link rectangles outwards to whole points.
    EXPECT_NEAR(rect.ury - rect.lly, 8, 1.0);

    std::vector<QPDFObjectHandle> fonts;
    auto fontResources = page.getKey("/Resources").getKey("/Font");
    ASSERT_TRUE(fontResources.isDictionary());
    for (auto& key : fontResources.getKeys()) {
        collectFonts(fontResources.getKey(key), fonts);
    }
    // Counts only the fonts that have a descriptor; each of them must point to an embedded font
    // file.
    int described = 0;
    for (auto& font : fonts) {
        auto descriptor = font.getKey("/FontDescriptor");
        if (!descriptor.isDictionary()) {
            continue; // a composite font's own dictionary; its descendant carries the file
        }
        ++described;
        EXPECT_TRUE(descriptor.hasKey("/FontFile") || descriptor.hasKey("/FontFile2") ||
                    descriptor.hasKey("/FontFile3"))
            << font.getKey("/BaseFont").unparse();
    }
    EXPECT_GE(described, 2); // regular and bold

    // Writing the file again reads every object: a damaged cross-reference table would show here.
    QPDFWriter writer(document);
    writer.setOutputMemory();
    writer.write();
    for (const auto& warning : document.getWarnings()) {
        ADD_FAILURE() << warning.what();
    }

    // The /Info dictionary may be absent. If there is one, it must carry no title and no author
    // entry.
    auto info = document.getTrailer().getKey("/Info");
    if (info.isDictionary()) {
        EXPECT_FALSE(info.hasKey("/Title"));
        EXPECT_FALSE(info.hasKey("/Author"));
    }
}

} // namespace
} // namespace pallowmere
