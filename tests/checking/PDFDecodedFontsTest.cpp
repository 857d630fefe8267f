// Page text read with the fonts decoded once, through an update appended to the file's bytes, against
// the same file read as stored: every fact the checks take must be the same, on fixtures and on the
// real PDFs of Debian's documentation packages.

#include "PDFFixtureBuilder.h"
#include "PDFFixtureEncryption.h"
#include "checking/pdf/PDFDecodedFontsUpdate.h"
#include "checking/pdf/PDFDocument.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace pallowmere {
namespace {

using testing::PDFFixtureBuilder;
using testing::PDFFixtureFile;
using testing::PDFFixturePage;

struct PageFacts
{
    PDFPageMetrics metrics;
    bool hasImage = false;
    std::optional<std::string> text;

    bool operator==(const PageFacts&) const = default;
};

// Everything the rules read of a document, its pages' whole text included.
struct DocumentFacts
{
    int pageCount = 0;
    int obtainablePageCount = 0;
    std::vector<std::optional<PageFacts>> pages;
    std::vector<std::optional<PDFAnnotationTypes>> annotationTypes;
    std::optional<PDFDocumentAttributes> attributes;
    std::vector<PDFFontUsage> fonts;

    bool operator==(const DocumentFacts&) const = default;
};

std::optional<DocumentFacts> factsOf(const std::filesystem::path& file, PDFFontStreams fontStreams)
{
    PDFOpenedFile opened = openPDF(file, {}, fontStreams);
    if (!opened.document || !opened.document->gatherStructure(true, {})) {
        return std::nullopt;
    }
    const PDFDocument& document = *opened.document;
    DocumentFacts facts;
    facts.pageCount = document.pageCount();
    facts.obtainablePageCount = document.obtainablePageCount();
    for (int index = 0; index < facts.obtainablePageCount; ++index) {
        if (const auto page = document.page(index)) {
            facts.pages.push_back(PageFacts{page->metrics(index + 1), page->hasImage(), page->text()});
        } else {
            facts.pages.emplace_back();
        }
        facts.annotationTypes.push_back(document.annotationTypes(index));
    }
    facts.attributes = document.attributes();
    facts.fonts = document.scanFonts({});
    return facts;
}

// The update for a file's bytes, as the document builds it before poppler reads them.
std::optional<std::string> updateFor(const std::string& bytes)
{
    QPDF qpdf;
    qpdf.setSuppressWarnings(true);
    qpdf.processMemoryFile("fixture", bytes.data(), bytes.size());
    std::vector<QPDFObjectHandle> pages = qpdf.getAllPages();
    return decodedFontsUpdate(qpdf, bytes, pages, {});
}

std::string deflated(const std::string& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), Z_BEST_SPEED);
    out.resize(size);
    return out;
}

// One page showing the codes "AB" in a font whose compressed /ToUnicode map reads them as "ZY", so the
// text tells whether poppler read the map; `map` replaces the map's data when given.
std::string mappedTextPDF(std::optional<std::string> map = std::nullopt)
{
    const std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                             "/CMapName /Mapped def /CMapType 2 def\n"
                             "1 begincodespacerange <00> <FF> endcodespacerange\n"
                             "2 beginbfchar <41> <005A> <42> <0059> endbfchar\n"
                             "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    return testing::fontMapPDF(deflated(map.value_or(cmap)), "AB");
}

TEST(PDFDecodedFontsTest, TheFontsDecodedOnceGiveTheSameFacts)
{
    const std::string mapped = mappedTextPDF();
    ASSERT_TRUE(updateFor(mapped));
    PDFFixtureFile file(mapped, "mapped.pdf");
    const auto decoded = factsOf(file.path(), PDFFontStreams::decodedOnce);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->pages.size(), 1U);
    ASSERT_TRUE(decoded->pages[0]);
    EXPECT_NE(decoded->pages[0]->text.value_or("").find("ZY"), std::string::npos);
    EXPECT_EQ(decoded, factsOf(file.path(), PDFFontStreams::asStored));
}

TEST(PDFDecodedFontsTest, FilesTheUpdateCannotBeTrustedOnAreReadAsStored)
{
    const std::string mapped = mappedTextPDF();
    // qpdf finds the first object elsewhere than its xref entry says, and repairs the table.
    std::string repaired = mapped;
    repaired.replace(repaired.find("65535 f \n") + 9, 10, "0000000001");
    std::string oddStartXRef = mapped;
    oddStartXRef.replace(oddStartXRef.rfind("startxref") + 10, 1, "9");
    std::string garbageFirst = "junk\n" + mapped;
    const std::string encrypted = testing::encryptPdf(mapped, {});
    const std::string tooLarge = mappedTextPDF(std::string(65 * 1024 * 1024, ' '));
    std::string broken = mappedTextPDF();
    broken.replace(broken.find("stream\n") + 7, 2, "xx");
    for (const auto& [name, bytes] :
         {std::pair{"repaired", repaired}, std::pair{"odd startxref", oddStartXRef},
          std::pair{"leading bytes", garbageFirst}, std::pair{"encrypted", encrypted},
          std::pair{"beyond the budget", tooLarge}, std::pair{"not decodable", broken}}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(updateFor(bytes));
        PDFFixtureFile file(bytes, "skipped.pdf");
        EXPECT_EQ(factsOf(file.path(), PDFFontStreams::decodedOnce),
                  factsOf(file.path(), PDFFontStreams::asStored));
    }
}

// A catalog with output intents is written again without them, every other entry kept, also when
// there is no font to decode; the text does not change.
TEST(PDFDecodedFontsTest, OutputIntentsAreLeftOutOfTheCatalogPopplerReads)
{
    const std::string intents = "/Lang (en-GB) /OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1 "
                                "/DestOutputProfile << /N 3 >> >>]";
    PDFFixtureBuilder builder;
    builder.catalogExtra(intents);
    PDFFixturePage page;
    page.text = {"Intended"};
    const std::string standardFont = builder.addPage(page).addPage(page).build();
    const std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                             "1 begincodespacerange <00> <FF> endcodespacerange\n"
                             "1 beginbfchar <41> <005A> endbfchar\n"
                             "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    const std::string embeddedMap = testing::fontMapPDF(deflated(cmap), "A", intents);
    for (const auto& [name, bytes, shown] : {std::tuple{"no font to decode", standardFont, "Intended"},
                                             std::tuple{"a map to decode", embeddedMap, "Z"}}) {
        SCOPED_TRACE(name);
        const auto update = updateFor(bytes);
        ASSERT_TRUE(update);
        EXPECT_NE(update->find("/Type /Catalog"), std::string::npos);
        EXPECT_NE(update->find("/Lang (en-GB)"), std::string::npos);
        EXPECT_EQ(update->find("/OutputIntents"), std::string::npos);
        PDFFixtureFile file(bytes, "intents.pdf");
        const auto decoded = factsOf(file.path(), PDFFontStreams::decodedOnce);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded, factsOf(file.path(), PDFFontStreams::asStored));
        for (const auto& read : decoded->pages) {
            ASSERT_TRUE(read);
            EXPECT_NE(read->text.value_or("").find(shown), std::string::npos);
        }
    }
}

// Runs on the documents the test setup installs, and on every PDF of the folder named by
// PALLOWMERE_REAL_PDF_FOLDER when set (a larger corpus, by hand); every page's whole text is compared.
TEST(PDFDecodedFontsTest, RealDocumentsGiveTheSameFacts)
{
    // These embed their fonts, compressed.
    std::vector<std::filesystem::path> documents = {
        "/usr/share/doc/libtasn1-doc/libtasn1.pdf",
        "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf",
        "/usr/share/doc/gnuplot/gnuplot.pdf",
    };
    const std::size_t installed = documents.size();
    if (const char* folder = std::getenv("PALLOWMERE_REAL_PDF_FOLDER"); folder && *folder) {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().extension() == ".pdf") {
                documents.push_back(entry.path());
            }
        }
    }
    int compared = 0;
    for (std::size_t index = 0; index < documents.size(); ++index) {
        const std::filesystem::path& document = documents[index];
        if (!std::filesystem::exists(document)) {
            continue;
        }
        SCOPED_TRACE(document.string());
        if (index < installed) {
            std::ifstream in(document, std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            EXPECT_TRUE(updateFor(bytes));
        }
        const auto decoded = factsOf(document, PDFFontStreams::decodedOnce);
        ASSERT_TRUE(decoded);
        EXPECT_TRUE(decoded == factsOf(document, PDFFontStreams::asStored));
        ++compared;
    }
    if (compared == 0) {
        GTEST_SKIP() << "no PDF of Debian's documentation packages is installed";
    }
}

} // namespace
} // namespace pallowmere
