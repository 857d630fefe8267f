// Page text read with the fonts decoded once, through an update appended to the file's bytes, against
// the same file read as stored: every fact the checks take must be the same, on fixtures and on the
// real PDFs of Debian's documentation packages.

#include "PDFDocumentFacts.h"
#include "PDFFixtureBuilder.h"
#include "PDFFixtureDeflate.h"
#include "PDFFixtureEncryption.h"
#include "RealPDFDocuments.h"
#include "checking/pdf/PDFDecodedFontsUpdate.h"
#include "checking/pdf/PDFFileDocument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace pallowmere {
namespace {

using testing::deflated;
using testing::DocumentFacts;
using testing::PDFFixtureBuilder;
using testing::PDFFixtureFile;
using testing::PDFFixturePage;

std::optional<DocumentFacts> factsOf(const std::filesystem::path& file, PDFFontStreams fontStreams)
{
    return testing::documentFacts(file, {fontStreams});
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

// The file's one page reads "ZY" through its map, and every fact is the same with the update as without.
void expectMapReadAlikeWithAndWithoutTheUpdate(const std::string& bytes, const char* name)
{
    PDFFixtureFile file(bytes, name);
    const auto decoded = factsOf(file.path(), PDFFontStreams::decodedOnce);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->pages.size(), 1U);
    ASSERT_TRUE(decoded->pages[0]);
    EXPECT_NE(decoded->pages[0]->text.value_or("").find("ZY"), std::string::npos);
    EXPECT_EQ(decoded, factsOf(file.path(), PDFFontStreams::asStored));
}

TEST(PDFDecodedFontsTest, TheFontsDecodedOnceGiveTheSameFacts)
{
    const std::string mapped = mappedTextPDF();
    ASSERT_TRUE(updateFor(mapped));
    expectMapReadAlikeWithAndWithoutTheUpdate(mapped, "mapped.pdf");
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

// The dictionary of an object as qpdf reads it from these bytes, without the keys the update leaves out.
std::string dictionaryOf(const std::string& bytes, QPDFObjGen id)
{
    QPDF qpdf;
    qpdf.setSuppressWarnings(true);
    qpdf.processMemoryFile("fixture", bytes.data(), bytes.size());
    QPDFObjectHandle object = qpdf.getObject(id);
    QPDFObjectHandle dictionary = (object.isStream() ? object.getDict() : object).shallowCopy();
    for (const char* key : {"/Filter", "/DecodeParms", "/Length", "/OutputIntents"}) {
        dictionary.removeKey(key);
    }
    EXPECT_FALSE(qpdf.anyWarnings());
    return dictionary.unparse();
}

// Keys and name values spelled with escapes in each dictionary the update writes again: the file with
// the update appended reads, with qpdf and with poppler, as the file alone.
TEST(PDFDecodedFontsTest, NamesNeedingEscapesReadTheSameWithTheUpdate)
{
    const std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                             "1 begincodespacerange <00> <FF> endcodespacerange\n"
                             "2 beginbfchar <41> <005A> <42> <0059> endbfchar\n"
                             "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    const std::string intents = "/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1 >>]";
    enum class Place
    {
        catalog,
        fontProgram,
        toUnicode
    };
    for (const std::string escape : {"#20", "#28", "#2341", "#E9"}) {
        for (const Place place : {Place::catalog, Place::fontProgram, Place::toUnicode}) {
            const std::string entries = "/Odd" + escape + "Key 1 /Named /Odd" + escape + "Value";
            SCOPED_TRACE(entries);
            SCOPED_TRACE(static_cast<int>(place));
            PDFFixtureBuilder builder;
            builder.catalogExtra(intents + (place == Place::catalog ? " " + entries : ""));
            const int map = builder.addStream(
                "/Filter /FlateDecode" + (place == Place::toUnicode ? " " + entries : ""), deflated(cmap));
            const int program = builder.addStream("/Filter /FlateDecode /Length1 23" +
                                                      (place == Place::fontProgram ? " " + entries : ""),
                                                  deflated("not a real font program"));
            const int descriptor = builder.addObject(
                "<< /Type /FontDescriptor /FontName /Mapped /Flags 32 /FontBBox [0 -200 1000 900] "
                "/ItalicAngle 0 /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 " +
                PDFFixtureBuilder::ref(program) + " >>");
            const int font = builder.addObject(
                "<< /Type /Font /Subtype /TrueType /BaseFont /Mapped /FirstChar 65 /LastChar 66 "
                "/Widths [600 600] /Encoding /WinAnsiEncoding /FontDescriptor " +
                PDFFixtureBuilder::ref(descriptor) + " /ToUnicode " + PDFFixtureBuilder::ref(map) + " >>");
            PDFFixturePage page;
            page.resourcesRaw = "<< /Font << /F1 " + PDFFixtureBuilder::ref(font) + " >> >>";
            page.contentExtra = "BT /F1 12 Tf 72 720 Td (AB) Tj ET\n";
            const std::string bytes = builder.addPage(page).build();

            const std::optional<std::string> update = updateFor(bytes);
            ASSERT_TRUE(update);
            QPDF original;
            original.processMemoryFile("fixture", bytes.data(), bytes.size());
            const QPDFObjGen catalog = original.getRoot().getObjGen();
            // Written again, escaped; qpdf 11 cannot write a "#" in a name, so that one may stay as stored.
            const int escaped = place == Place::catalog     ? catalog.getObj()
                                : place == Place::toUnicode ? map
                                                            : program;
            if (escape != "#2341") {
                EXPECT_NE(update->find("\n" + std::to_string(escaped) + " 0 obj\n"), std::string::npos);
            }
            for (const QPDFObjGen id : {catalog, QPDFObjGen(map, 0), QPDFObjGen(program, 0)}) {
                EXPECT_EQ(dictionaryOf(bytes + *update, id), dictionaryOf(bytes, id)) << id.unparse(' ');
            }
            expectMapReadAlikeWithAndWithoutTheUpdate(bytes, "escaped.pdf");
        }
    }
}

// Where qpdf decodes a map that poppler gives up on (a predictor with more colours than poppler takes),
// the text with the update follows the map, as it should: the one fact the update is meant to change.
TEST(PDFDecodedFontsTest, AMapOnlyQPDFDecodesIsReadFromTheUpdate)
{
    const std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                             "1 begincodespacerange <00> <FF> endcodespacerange\n"
                             "2 beginbfchar <41> <0020> <42> <0020> endbfchar\n"
                             "endcmap CMapName currentdict /CMap defineresource pop end end\n";
    PDFFixtureBuilder builder;
    const int map =
        builder.addStream("/Filter /FlateDecode /DecodeParms << /Predictor 12 /Colors 33 /Columns 2 >>",
                          deflated(testing::pngPredicted(cmap, 2, 33, 2)));
    const int font = builder.addObject("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode " +
                                       PDFFixtureBuilder::ref(map) + " >>");
    PDFFixturePage page;
    page.resourcesRaw = "<< /Font << /F1 " + PDFFixtureBuilder::ref(font) + " >> >>";
    page.contentExtra = "BT /F1 12 Tf 72 720 Td (AB) Tj ET\n";
    const std::string bytes = builder.addPage(page).build();
    ASSERT_TRUE(updateFor(bytes));
    PDFFixtureFile file(bytes, "colours.pdf");
    const auto decoded = factsOf(file.path(), PDFFontStreams::decodedOnce);
    const auto stored = factsOf(file.path(), PDFFontStreams::asStored);
    ASSERT_TRUE(decoded && stored);
    ASSERT_TRUE(decoded->pages.at(0) && stored->pages.at(0));
    EXPECT_EQ(decoded->pages[0]->text.value_or("").find("AB"), std::string::npos);
    EXPECT_NE(stored->pages[0]->text.value_or("").find("AB"), std::string::npos);
}

// Every page's whole text is compared.
TEST(PDFDecodedFontsTest, RealDocumentsGiveTheSameFacts)
{
    const int compared =
        testing::forEachRealPDFDocument([](const std::filesystem::path& document, bool installed) {
            if (installed) {
                std::ifstream in(document, std::ios::binary);
                const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
                EXPECT_TRUE(updateFor(bytes));
            }
            const auto decoded = factsOf(document, PDFFontStreams::decodedOnce);
            ASSERT_TRUE(decoded);
            EXPECT_TRUE(decoded == factsOf(document, PDFFontStreams::asStored));
        });
    if (compared == 0) {
        GTEST_SKIP() << "no PDF of Debian's documentation packages is installed";
    }
}

} // namespace
} // namespace pallowmere
