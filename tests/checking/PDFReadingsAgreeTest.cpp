// Seeded mutants of small fixtures (flipped bytes, truncations, odd filters and predictors on the fonts'
// streams, names spelled with escapes) read four ways: as stored with one QPDF object, with the decoded
// fonts' update, and with that update gathered over many chunks, each chunk a fresh QPDF object. Every
// fact the rules read, each page's whole text included, must be the same; a difference names the seed.

#include "PDFDocumentFacts.h"
#include "PDFFixtureBuilder.h"
#include "PDFFixtureDeflate.h"
#include "PDFFixtureEncryption.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace pallowmere {
namespace {

using testing::deflated;
using testing::PDFFixtureBuilder;
using testing::PDFFixtureFile;
using testing::PDFFixturePage;
using testing::pngPredicted;
using testing::tiffPredicted;

// Seeds run from 0 to 239, so each of the five kinds chosen by seed % 5 gets 48 seeds.
constexpr int mutants = 240;

// A small CMap text used as the font's /ToUnicode stream, encoded in various ways below.
const std::string mapData = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                            "/CMapName /Mapped def /CMapType 2 def\n"
                            "1 begincodespacerange <00> <FF> endcodespacerange\n"
                            "2 beginbfchar <41> <005A> <42> <0059> endbfchar\n"
                            "endcmap CMapName currentdict /CMap defineresource pop end end\n";

// Builds ASCIIHexDecode data: each byte becomes two uppercase hex digits, high nibble first, and
// '>' ends the data. The byte 0x4A becomes '4A'.
std::string asciiHex(const std::string& data)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : data) {
        out += digits[c >> 4];
        out += digits[c & 0xF];
    }
    return out + ">";
}

// Builds ASCII85Decode data. Each group of up to four bytes is zero-padded into a big-endian
// 32-bit word, written as five base-85 digits starting at '!'. No 'z' shortcut is used, so four
// zero bytes give '!!!!!'.
std::string ascii85(const std::string& data)
{
    std::string out;
    for (std::size_t at = 0; at < data.size(); at += 4) {
        const std::size_t n = std::min<std::size_t>(4, data.size() - at);
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            word = (word << 8) | (k < n ? static_cast<unsigned char>(data[at + k]) : 0U);
        }
        char group[5];
        for (int k = 4; k >= 0; --k) {
            group[k] = static_cast<char>('!' + word % 85);
            word /= 85;
        }
        // A final group of n bytes keeps only its first n + 1 digits; 2 bytes give 3.
        out.append(group, n + 1);
    }
    return out + "~>";
}

// Builds RunLengthDecode data using literal runs only. Each run of up to 128 bytes is preceded by
// its length minus one, and a 128 byte ends the data. 300 bytes give runs of 128, 128 and 44 with
// length bytes 127, 127 and 43.
std::string runLength(const std::string& data)
{
    std::string out;
    for (std::size_t at = 0; at < data.size(); at += 128) {
        const std::size_t n = std::min<std::size_t>(128, data.size() - at);
        out += static_cast<char>(n - 1);
        out += data.substr(at, n);
    }
    return out + static_cast<char>(128);
}

struct EncodedStream
{
    std::string entries; // /Filter and /DecodeParms
    std::string data;
};

// The data under one of the filter chains and predictors poppler and qpdf both read.
EncodedStream encoded(const std::string& data, std::mt19937& random)
{
    // Both are drawn before the switch, so every case advances the generator alike up to the
    // choice.
    const int columns = 1 + static_cast<int>(random() % 9);
    const int colors = 1 + static_cast<int>(random() % 4);
    // Seven choices: plain Flate, hex or ASCII85 over Flate, run-length over hex, a PNG predictor,
    // a TIFF predictor, or Flate spelled as one-element arrays with a null parameter.
    switch (random() % 7) {
    case 0:
        return {"/Filter /FlateDecode", deflated(data)};
    case 1:
        return {"/Filter [/ASCIIHexDecode /FlateDecode]", asciiHex(deflated(data))};
    case 2:
        return {"/Filter [/ASCII85Decode /FlateDecode]", ascii85(deflated(data))};
    case 3:
        return {"/Filter [/RunLengthDecode /ASCIIHexDecode]", runLength(asciiHex(data))};
    case 4: {
        const int type = static_cast<int>(random() % 3);
        // The predictor is 10 + type, so 10, 11 or 12, with the data predicted to match before
        // deflating.
        return {"/Filter /FlateDecode /DecodeParms << /Predictor " + std::to_string(10 + type) +
                    " /Columns " + std::to_string(columns) + " /Colors " + std::to_string(colors) + " >>",
                deflated(pngPredicted(data, columns, colors, type))};
    }
    case 5:
        return {"/Filter /FlateDecode /DecodeParms << /Predictor 2 /Columns " + std::to_string(columns) +
                    " /Colors " + std::to_string(colors) + " /BitsPerComponent 8 >>",
                deflated(tiffPredicted(data, columns, colors))};
    default:
        return {"/Filter [/FlateDecode] /DecodeParms [null]", deflated(data)};
    }
}

// A name spelled with escapes, or a key and a value that are.
std::string escapedEntries(std::mt19937& random)
{
    static const std::vector<std::string> escapes = {"#20", "#28", "#29", "#2F",   "#2341", "#25",
                                                     "#E9", "#5B", "#7B", "#3C3C", "#0A",   "#FF"};
    // Each escape is spliced into the middle of a key or a name value; the key holds a number
    // below 100.
    const std::string& key = escapes[random() % escapes.size()];
    const std::string& value = escapes[random() % escapes.size()];
    return " /K" + key + "ey " + std::to_string(random() % 100) + " /N /V" + value + "al";
}

// Several pages over a nested tree: a font with an embedded program and a /ToUnicode map, forms, images
// and annotations, document information, and a catalog with output intents; entries spelled with
// escapes go where extra says.
struct Extras
{
    std::string catalog;
    std::string map;
    std::string program;
    std::string font;
};

// Builds six pages in this order: mapped, rich, two nested mapped pages, rich, mapped. With
// oddEncodings the /ToUnicode map and the font program each go through encoded(), drawing from
// random; otherwise both are plain Flate.
std::string fixture(std::mt19937& random, const Extras& extras, bool oddEncodings)
{
    PDFFixtureBuilder builder;
    builder.catalogExtra("/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1 >>]" + extras.catalog);
    builder.info("Title", "Mutant");
    const EncodedStream map =
        oddEncodings ? encoded(mapData, random) : EncodedStream{"/Filter /FlateDecode", deflated(mapData)};
    const EncodedStream program =
        oddEncodings ? encoded("not a real font program", random)
                     : EncodedStream{"/Filter /FlateDecode", deflated("not a real font program")};
    const int mapObject = builder.addStream(map.entries + extras.map, map.data);
    const int programObject =
        builder.addStream(program.entries + " /Length1 23" + extras.program, program.data);
    const int descriptor = builder.addObject(
        "<< /Type /FontDescriptor /FontName /Mapped /Flags 32 /FontBBox [0 -200 1000 900] /ItalicAngle 0 "
        "/Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 " +
        PDFFixtureBuilder::ref(programObject) + " >>");
    const int font = builder.addObject("<< /Type /Font /Subtype /TrueType /BaseFont /Mapped /FirstChar 65 "
                                       "/LastChar 66 /Widths [600 600] /Encoding /WinAnsiEncoding "
                                       "/FontDescriptor " +
                                       PDFFixtureBuilder::ref(descriptor) + " /ToUnicode " +
                                       PDFFixtureBuilder::ref(mapObject) + extras.font + " >>");
    PDFFixturePage mapped;
    // The mapped page names the hand-built TrueType font directly, and its 'AB' codes get their
    // text through the /ToUnicode map.
    mapped.resourcesRaw = "<< /Font << /F1 " + PDFFixtureBuilder::ref(font) + " >> >>";
    mapped.contentExtra = "BT /F1 12 Tf 72 720 Td (AB) Tj ET\n";
    PDFFixturePage rich;
    rich.text = {"Rich page"};
    rich.images = 1;
    rich.rotate = "90";
    testing::PDFFixtureFont embedded;
    embedded.kind = testing::PDFFixtureFont::Kind::embedded;
    embedded.baseFont = "Embedded";
    rich.fonts = {embedded};
    rich.forms = {testing::PDFFixtureFormChain{2, true, testing::PDFFixtureFont(), false}};
    rich.annotations = {testing::PDFFixtureAnnotation{"Link", "", ""}};
    PDFFixturePage nested = mapped;
    // Two ancestors, with the resources on the first, so the font is reached by inheritance.
    nested.ancestors = 2;
    nested.resourcesOnAncestor = 1;
    builder.addPage(mapped).addPage(rich).addPages(2, nested).addPage(rich).addPage(mapped);
    return builder.build();
}

std::string flipped(std::string bytes, std::mt19937& random)
{
    // One to four flips. Each XORs a random position with a nonzero value, so a single flip always
    // changes its byte. An empty input comes back unchanged.
    const int flips = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < flips && !bytes.empty(); ++i) {
        bytes[random() % bytes.size()] ^= static_cast<char>(1 + random() % 255);
    }
    return bytes;
}

std::string mutant(std::uint32_t seed)
{
    // One generator seeded by seed drives every choice, so a seed always yields the same bytes and
    // a failure can be replayed.
    std::mt19937 random(seed);
    switch (seed % 5) {
    case 0:
        return flipped(fixture(random, {}, false), random);
    case 1:
        return flipped(testing::packedPdf(fixture(random, {}, false)), random);
    case 2: {
        // Since seed % 5 is 2 here, odd encodings fall on even seeds such as 12 and not on odd
        // ones such as 7.
        const std::string whole = fixture(random, {}, seed % 2 == 0);
        // Keeps from half the file up to one byte short of whole.
        return whole.substr(0, whole.size() / 2 + random() % (whole.size() / 2));
    }
    case 3:
        return fixture(random, {}, true);
    default: {
        Extras extras;
        // Chooses where the escaped entries go: catalog, map stream, program stream or font
        // dictionary.
        const int where = static_cast<int>(random() % 4);
        (where == 0   ? extras.catalog
         : where == 1 ? extras.map
         : where == 2 ? extras.program
                      : extras.font) = escapedEntries(random);
        const std::string bytes = fixture(random, extras, random() % 2 == 0);
        // One in three of these is also packed.
        return random() % 3 == 0 ? testing::packedPdf(bytes) : bytes;
    }
    }
}

TEST(PDFReadingsAgreeTest, MutantsReadTheSameWithAndWithoutTheUpdateInOneChunkOrMany)
{
    using Options = PDFFileDocument::ReadOptions;
    int withUpdate = 0;
    for (std::uint32_t seed = 0; seed < mutants; ++seed) {
        const std::string bytes = mutant(seed);
        PDFFixtureFile file(bytes, "mutant.pdf");
        // Only ReadOptions differ between the three readings, so any difference comes from the
        // font update or the chunking.
        const auto stored = testing::documentFacts(file.path(), Options{PDFFontStreams::asStored, 0});
        const auto decoded = testing::documentFacts(file.path(), Options{PDFFontStreams::decodedOnce, 0});
        const auto chunked = testing::documentFacts(file.path(), Options{PDFFontStreams::decodedOnce, 1});
        EXPECT_TRUE(decoded == stored) << "seed " << seed << ": the update changed a fact";
        EXPECT_TRUE(chunked == decoded) << "seed " << seed << ": chunks changed a fact";
        // Whether the update was written at all.
        PDFOpenedFile opened = openPDF(file.path(), {}, Options{PDFFontStreams::decodedOnce, 0});
        if (opened.document && opened.document->gatherStructure(false, {})) {
            const auto* document = dynamic_cast<const PDFFileDocument*>(opened.document.get());
            // A textBytes longer than the file's own bytes is taken as a written update.
            withUpdate += document != nullptr && document->textBytes().size() > bytes.size() ? 1 : 0;
        }
    }
    // Most mutants still get an update, or the comparison would say little.
    EXPECT_GT(withUpdate, mutants / 3);
}

} // namespace
} // namespace pallowmere
