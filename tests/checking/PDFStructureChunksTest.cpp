// The structure read a few pages at a time, each chunk with a fresh QPDF object on the same bytes,
// against the structure read with one QPDF object: every fact the checks take, the bytes page text reads
// (the decoded fonts' update) included, must be the same; files a fresh object may read differently
// (repaired, encrypted, a node that cannot be found again) are read with one object.

#include "PDFFixtureBuilder.h"
#include "PDFFixtureDeflate.h"
#include "PDFFixtureEncryption.h"
#include "RealPDFDocuments.h"
#include "checking/pdf/PDFFileDocument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pallowmere {
namespace {

using testing::PDFFixtureBuilder;
using testing::PDFFixtureFile;
using testing::PDFFixturePage;

struct Structure
{
    int pageCount = 0;
    int obtainablePageCount = 0;
    std::vector<std::optional<PDFPageMetrics>> metrics;
    std::vector<std::optional<bool>> images;
    std::vector<std::optional<PDFAnnotationTypes>> annotationTypes;
    std::optional<PDFDocumentAttributes> attributes;
    std::vector<PDFFontUsage> fonts;
    std::string textBytes;

    bool operator==(const Structure&) const = default;
};

struct Gathered
{
    Structure structure;
    bool inChunks = false;
};

std::optional<Gathered> gathered(const std::filesystem::path& file, int pagesPerChunk, bool withFonts = true,
                                 const StopCheck& stop = {})
{
    PDFOpenedFile opened = openPDF(file, {}, {PDFFontStreams::decodedOnce, pagesPerChunk});
    auto* document = dynamic_cast<PDFFileDocument*>(opened.document.get());
    if (!document) {
        return std::nullopt;
    }
    if (!document->gatherStructure(withFonts, stop)) {
        // A stop leaves the document as it was: gathering again reads it all.
        EXPECT_FALSE(document->gatheredInChunks());
        EXPECT_TRUE(document->gatherStructure(withFonts, {}));
    }
    Gathered result;
    result.inChunks = document->gatheredInChunks();
    Structure& structure = result.structure;
    structure.pageCount = document->pageCount();
    structure.obtainablePageCount = document->obtainablePageCount();
    for (int index = 0; index < structure.obtainablePageCount; ++index) {
        if (const auto page = document->page(index)) {
            structure.metrics.emplace_back(page->metrics(index + 1));
            structure.images.emplace_back(page->hasImage());
        } else {
            structure.metrics.emplace_back();
            structure.images.emplace_back();
        }
        structure.annotationTypes.push_back(document->annotationTypes(index));
    }
    structure.attributes = document->attributes();
    structure.fonts = document->scanFonts({});
    structure.textBytes = std::string(document->textBytes());
    return result;
}

// Expects every chunk size to give what one QPDF object gives, and says whether chunks were used.
bool expectSameInChunks(const std::filesystem::path& file, const std::vector<int>& chunkSizes)
{
    const std::optional<Gathered> whole = gathered(file, 0);
    if (!whole) {
        EXPECT_FALSE(gathered(file, 1));
        return false;
    }
    EXPECT_FALSE(whole->inChunks);
    bool inChunks = true;
    for (const int pagesPerChunk : chunkSizes) {
        SCOPED_TRACE(pagesPerChunk);
        for (const bool withFonts : {true, false}) {
            std::optional<Gathered> chunked = gathered(file, pagesPerChunk, withFonts);
            if (!chunked) {
                ADD_FAILURE() << "the file no longer opens";
                return false;
            }
            Structure expected = whole->structure;
            if (!withFonts) {
                expected.fonts.clear();
                chunked->structure.fonts.clear();
            }
            EXPECT_TRUE(chunked->structure == expected);
            inChunks = inChunks && chunked->inChunks;
        }
    }
    return inChunks;
}

PDFFixtureBuilder richDocument()
{
    PDFFixturePage rich;
    rich.text = {"Chunked"};
    rich.images = 1;
    rich.rotate = "90";
    rich.cropBox = testing::PDFFixtureRect{10, 10, 300, 400};
    testing::PDFFixtureFont embedded;
    embedded.kind = testing::PDFFixtureFont::Kind::embedded;
    embedded.baseFont = "Embedded";
    rich.fonts = {embedded};
    rich.forms = {testing::PDFFixtureFormChain{3, true, testing::PDFFixtureFont(), false}};
    rich.annotations = {testing::PDFFixtureAnnotation{"Link", "", ""}};
    PDFFixturePage nested;
    nested.text = {"Nested"};
    nested.ancestors = 3;
    nested.resourcesOnAncestor = 2;
    nested.attributesOnAncestor = 1;
    nested.rotate = "180";
    testing::PDFFixtureFont late;
    late.baseFont = "Late";
    nested.fonts = {late};
    PDFFixturePage shared;
    shared.sharedResourceForms = 3;
    shared.sharedResourceFont = embedded;
    PDFFixtureBuilder builder;
    builder.addPages(3, rich).addPages(4, nested).addPage(shared).addPages(3, rich).addPages(2, nested);
    builder.info("Title", "Chunks");
    return builder;
}

TEST(PDFStructureChunksTest, ChunksGiveTheFactsOfOneQPDFObject)
{
    PDFFixturePage plain;
    plain.text = {"Plain"};
    plain.ancestors = 1;
    PDFFixtureBuilder sharedKids;
    const int kids =
        sharedKids.addObject("[<< /Type /Page >> << /Type /Page /Rotate 90 >> << /Type /Page >>]");
    const std::string node = "<< /Type /Pages /Kids " + PDFFixtureBuilder::ref(kids) + " /Count 3 >>";
    sharedKids.insertKid(0, PDFFixtureBuilder::ref(sharedKids.addObject(node)) + " " +
                                PDFFixtureBuilder::ref(sharedKids.addObject(node)));
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"plain objects", richDocument().build()},
        {"object streams", testing::packedPdf(richDocument().build())},
        {"output intents",
         richDocument().catalogExtra("/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1 >>]").build()},
        {"shared node", PDFFixtureBuilder().addPages(5, plain).insertKid(3, "{page:1}").build()},
        {"loop", PDFFixtureBuilder().addPages(5, plain).insertKid(2, "{root}").build()},
        {"broken kids",
         PDFFixtureBuilder().addPages(5, plain).insertKid(1, "{missing}").insertKid(4, "7").build()},
        {"shared kids array of direct pages", sharedKids.build()},
        {"claims fewer", PDFFixtureBuilder().addPages(6, plain).count("2").build()},
        {"claims more", PDFFixtureBuilder().addPages(6, plain).count("9").build()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PDFFixtureFile file(c.bytes);
        EXPECT_TRUE(expectSameInChunks(file.path(), {1, 2, 3, 64, PDFStructurePass::chunksByMemory}));
    }
}

TEST(PDFStructureChunksTest, FilesAFreshQPDFObjectMayReadDifferentlyAreReadWithOne)
{
    const std::string clean = testing::packedPdf(richDocument().build());
    // qpdf finds the first object elsewhere than its xref entry says, and repairs the table.
    std::string repaired = richDocument().build();
    repaired.replace(repaired.find("65535 f \n") + 9, 10, "0000000001");
    // A direct node whose /Kids array is direct too cannot be found again by its id.
    const std::string directNode =
        PDFFixtureBuilder()
            .addPages(4, PDFFixturePage())
            .insertKid(2, "<< /Type /Pages /Kids [<< /Type /Page /Rotate 270 >>] /Count 1 >>")
            .build();
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"repaired", repaired},
        {"encrypted", testing::encryptPdf(clean, {})},
        {"direct node with direct kids", directNode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PDFFixtureFile file(c.bytes);
        EXPECT_FALSE(expectSameInChunks(file.path(), {1, 3}));
    }
}

// A font stream the update cannot take (one qpdf cannot decode, or one past the update's budget) gives
// up the update in the chunk that meets it; the chunks go on, rather than everything being read, and
// decoded, again with one QPDF object.
TEST(PDFStructureChunksTest, AFontTheUpdateCannotTakeEndsTheUpdateNotTheChunks)
{
    std::string undecodable = testing::packedPdf(richDocument().build(), false);
    const std::size_t reference = undecodable.find("/FontFile2 ") + 11;
    const std::string fontFile = undecodable.substr(reference, undecodable.find(' ', reference) - reference);
    undecodable.replace(undecodable.find("stream\n", undecodable.find("\n" + fontFile + " 0 obj")) + 7, 4,
                        "oops");
    PDFFixtureBuilder builder = richDocument();
    // 65 MB of spaces, deflated.
    const int bomb = builder.addStream("/Filter /FlateDecode", testing::deflated(std::string(65 << 20, ' ')));
    const int font = builder.addObject("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode " +
                                       PDFFixtureBuilder::ref(bomb) + " >>");
    PDFFixturePage page;
    page.resourcesRaw = "<< /Font << /F1 " + PDFFixtureBuilder::ref(font) + " >> >>";
    const std::string beyondBudget = builder.addPage(page).addPage(page).build();
    for (const auto& [name, bytes] :
         {std::pair{"undecodable stream", undecodable}, std::pair{"beyond the budget", beyondBudget}}) {
        SCOPED_TRACE(name);
        PDFFixtureFile file(bytes);
        const std::optional<Gathered> whole = gathered(file.path(), 0);
        ASSERT_TRUE(whole);
        // Nothing was appended: the update was given up.
        EXPECT_EQ(whole->structure.textBytes, bytes);
        const std::optional<Gathered> chunked = gathered(file.path(), 2);
        ASSERT_TRUE(chunked);
        EXPECT_TRUE(chunked->inChunks);
        EXPECT_TRUE(chunked->structure == whole->structure);
    }
}

TEST(PDFStructureChunksTest, AStopInAChunkLeavesTheDocumentAsItWas)
{
    PDFFixtureFile file(testing::packedPdf(richDocument().build()));
    const std::optional<Gathered> whole = gathered(file.path(), 0);
    ASSERT_TRUE(whole);
    for (const int polls : {1, 4, 9, 20}) {
        SCOPED_TRACE(polls);
        int polled = 0;
        const std::optional<Gathered> stopped =
            gathered(file.path(), 2, true, StopCheck([&polled, polls] { return ++polled > polls; }));
        ASSERT_TRUE(stopped);
        EXPECT_TRUE(stopped->structure == whole->structure);
    }
}

TEST(PDFStructureChunksTest, RealDocumentsGiveTheFactsOfOneQPDFObject)
{
    const int compared =
        testing::forEachRealPDFDocument([](const std::filesystem::path& document, bool installed) {
            const bool inChunks = expectSameInChunks(document, {3, 64, PDFStructurePass::chunksByMemory});
            // These are clean files: chunks are what reads them.
            if (installed) {
                EXPECT_TRUE(inChunks);
            }
        });
    if (compared == 0) {
        GTEST_SKIP() << "no PDF of Debian's documentation packages is installed";
    }
}

} // namespace
} // namespace pallowmere
