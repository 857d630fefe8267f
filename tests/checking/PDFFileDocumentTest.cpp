/*
 * Tests openPDF and the PDFDocument and page objects it returns, each built from fixture bytes
 * written to disk through PDFFixtureFile. A typical test opens a file and checks its encryption
 * state and permissions. It then asks the document for page counts, pages, annotation types,
 * attributes and fonts, and asks each page for metrics, character counts and images. Later tests
 * check three more things: that gatherStructure leaves these answers unchanged, that a StopCheck
 * ends a page's reads, and that several threads reading the same files agree with one thread.
 */
#include "PDFFixtureBuilder.h"
#include "PDFFixtureEncryption.h"
#include "checking/pdf/PDFDocument.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace pallowmere {
namespace {

using testing::encryptPdf;
using testing::PDFFixtureAnnotation;
using testing::PDFFixtureBuilder;
using testing::PDFFixtureEncryption;
using testing::PDFFixtureFile;
using testing::PDFFixtureFont;
using testing::PDFFixtureFormChain;
using testing::PDFFixturePage;

// Builds a one-page fixture whose only text is line, used wherever a small valid PDF is needed.
std::string onePageText(const std::string& line = "Hello")
{
    PDFFixturePage page;
    page.text = {line};
    return PDFFixtureBuilder().addPage(page).build();
}

// Poppler reads the file when the first page is asked for, so the file outlives the document.
struct OpenedFixture
{
    // Declared before opened: members are destroyed in reverse order, so the document goes first
    // while its file still exists.
    std::unique_ptr<PDFFixtureFile> file;
    PDFOpenedFile opened;

    PDFEncryptionState encryption() const { return opened.encryption; }
    const std::unique_ptr<PDFDocument>& document() const { return opened.document; }
};

// Writes bytes to a fixture file and opens it, passing stop on to openPDF; the file and the open
// result move into one OpenedFixture so neither can be dropped alone.
OpenedFixture openBytes(const std::string& bytes, StopCheck stop = {})
{
    auto file = std::make_unique<PDFFixtureFile>(bytes);
    auto opened = openPDF(file->path(), std::move(stop));
    return {std::move(file), std::move(opened)};
}

// --- Encryption state and permissions ---

struct EncryptionCase
{
    const char* name;
    std::string bytes;
    PDFEncryptionState state;
    // Left as nullopt wherever the file cannot be opened at all.
    std::optional<PDFPermissions> permissions;
};

TEST(PDFFileDocumentTest, EncryptionStateAndPermissions)
{
    // The first two fields are the user and owner passwords. The next two become the expected
    // print and copy flags, as each case's PDFPermissions shows. An empty user password lets the
    // file open without one.
    PDFFixtureEncryption ownerOnlyLocked{"", "owner", false, false, 256};
    PDFFixtureEncryption ownerOnlyRc4{"", "owner", false, true, 40};
    PDFFixtureEncryption ownerOnlyAes128{"", "owner", true, false, 128};
    PDFFixtureEncryption userPassword{"user", "owner", true, true, 256};
    const std::string plain = onePageText();
    const std::vector<EncryptionCase> cases = {
        {"plain", plain, PDFEncryptionState::notEncrypted, PDFPermissions{true, true}},
        {"owner only, nothing allowed", encryptPdf(plain, ownerOnlyLocked),
         PDFEncryptionState::ownerPasswordOnly, PDFPermissions{false, false}},
        {"owner only RC4, copy allowed", encryptPdf(plain, ownerOnlyRc4),
         PDFEncryptionState::ownerPasswordOnly, PDFPermissions{false, true}},
        {"owner only AES-128, print allowed", encryptPdf(plain, ownerOnlyAes128),
         PDFEncryptionState::ownerPasswordOnly, PDFPermissions{true, false}},
        {"user password", encryptPdf(plain, userPassword), PDFEncryptionState::userPasswordRequired,
         std::nullopt},
        {"not a PDF", "This is a plain text file, not a PDF.\n", PDFEncryptionState::unreadable,
         std::nullopt},
        {"empty file", "", PDFEncryptionState::unreadable, std::nullopt},
        {"public-key security handler",
         PDFFixtureBuilder()
             .addPage(PDFFixturePage())
             .trailerExtra(
                 "/Encrypt << /Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s5 /V 4 /R 4 /Length 128 >>")
             .build(),
         PDFEncryptionState::userPasswordRequired, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PDFFixtureFile file(c.bytes);
        // Each field is read from its own openPDF call and then all from one call, so repeated
        // opens of one file must agree with a single open.
        EXPECT_EQ(openPDF(file.path()).encryption, c.state);
        EXPECT_EQ(openPDF(file.path()).permissions, c.permissions);
        // Only the two readable states yield a document; a required user password or an unreadable
        // file yields none.
        const bool opens =
            c.state == PDFEncryptionState::notEncrypted || c.state == PDFEncryptionState::ownerPasswordOnly;
        EXPECT_EQ(openPDF(file.path()).document != nullptr, opens);
        auto opened = openPDF(file.path());
        EXPECT_EQ(opened.encryption, c.state);
        EXPECT_EQ(opened.permissions, c.permissions);
        EXPECT_EQ(opened.document != nullptr, opens);
    }
}

TEST(PDFFileDocumentTest, MissingFileAndFolderAreUnreadable)
{
    // A path that does not exist counts as unreadable, the same as a damaged file.
    EXPECT_EQ(openPDF("/nonexistent/pallowmere/file.pdf").encryption, PDFEncryptionState::unreadable);
    PDFFixtureFile file(onePageText());
    // The parent of a fixture file is a folder, so this opens a directory.
    const auto opened = openPDF(file.path().parent_path());
    EXPECT_EQ(opened.encryption, PDFEncryptionState::unreadable);
    EXPECT_FALSE(opened.permissions);
    EXPECT_FALSE(opened.document);
}

TEST(PDFFileDocumentTest, OwnerPasswordOnlyFileGivesItsText)
{
    PDFFixtureEncryption ownerOnly{"", "owner", false, false, 256};
    // Opened with no password. 'Sealed text' has 11 characters; the space is skipped, giving 10.
    auto opened = openBytes(encryptPdf(onePageText("Sealed text"), ownerOnly));
    ASSERT_TRUE(opened.document());
    auto page = opened.document()->page(0);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->characterCount(), 10);
}

TEST(PDFFileDocumentTest, TruncatedAndDamagedFilesNeverThrow)
{
    const std::string whole = onePageText("Some text on the page");
    // Cut points run from empty to one byte short of whole, including a few bytes into the header
    // and 40 bytes before the end.
    for (std::size_t length : {std::size_t{0}, std::size_t{9}, std::size_t{20}, whole.size() / 3,
                               whole.size() / 2, whole.size() - 40, whole.size() - 1}) {
        SCOPED_TRACE(length);
        // Results are ignored: the test passes only if every call below returns instead of
        // throwing.
        auto opened = openBytes(whole.substr(0, length));
        if (opened.document()) {
            // At most four pages are touched, whatever count the damaged file claims.
            for (int i = 0; i < std::min(opened.document()->pageCount(), 4); ++i) {
                if (auto page = opened.document()->page(i)) {
                    page->metrics(i + 1);
                    page->characterCount();
                    page->hasImage();
                }
                opened.document()->annotationTypes(i);
            }
            opened.document()->attributes();
            opened.document()->scanFonts({});
        } else {
            // A file too damaged to give a document must report no permissions either.
            EXPECT_FALSE(opened.opened.permissions);
        }
    }
}

// --- Page list and reported page count ---

struct PageTreeCase
{
    const char* name;
    PDFFixtureBuilder builder;
    // Expected pageCount, which need not equal the number of page objects.
    int pageCount;
    std::vector<bool> readable;   // page(i) for each walked position
    std::vector<bool> obtainable; // annotationTypes(i) present
};

// Returns a builder of count pages each showing 'Page', left unbuilt so a case can still change
// its count or kids.
PDFFixtureBuilder pages(int count)
{
    PDFFixtureBuilder builder;
    PDFFixturePage page;
    page.text = {"Page"};
    builder.addPages(count, page);
    return builder;
}

TEST(PDFFileDocumentTest, PageCountAndReadablePages)
{
    // pageCount is the larger of a usable /Count and the number of kid slots. With /Count below
    // the kids, only pages within the stated count are read. With /Count zero, negative or not a
    // number, no page is read. Annotation types still come from each page object that exists. A
    // missing or non-dictionary kid takes a slot of its own, and a kid pointing back to the root
    // takes none.
    const std::vector<PageTreeCase> cases = {
        {"honest", pages(3), 3, {true, true, true}, {true, true, true}},
        {"count beyond the kids", pages(2).count("3"), 3, {true, true, false}, {true, true, false}},
        {"count below the kids", pages(3).count("1"), 3, {true, false, false}, {true, true, true}},
        {"count zero with kids", pages(2).count("0"), 2, {false, false}, {true, true}},
        // The text reader trusts no page of a tree whose count is unusable.
        {"count negative", pages(2).count("-4"), 2, {false, false}, {true, true}},
        {"count not a number", pages(2).count("/Many"), 2, {false, false}, {true, true}},
        {"missing kid", pages(2).insertKid(1, "{missing}"), 3, {false, false, false}, {true, false, true}},
        {"kid that is not a dictionary",
         pages(2).insertKid(1, "42"),
         3,
         {false, false, false},
         {true, false, true}},
        {"loop back to the root", pages(2).insertKid(1, "{root}"), 2, {false, false}, {true, true}},
        {"no pages", PDFFixtureBuilder(), 0, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto opened = openBytes(c.builder.build());
        ASSERT_TRUE(opened.document());
        const auto& document = *opened.document();
        EXPECT_EQ(document.pageCount(), c.pageCount);
        // Only the page objects that exist are ever looped over.
        const int walked =
            c.name == std::string("count beyond the kids") ? 2 : static_cast<int>(c.readable.size());
        EXPECT_EQ(document.obtainablePageCount(), walked);
        for (std::size_t i = 0; i < c.readable.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(document.page(static_cast<int>(i)) != nullptr, c.readable[i]);
            EXPECT_EQ(document.annotationTypes(static_cast<int>(i)).has_value(), c.obtainable[i]);
        }
        // Index -1 and the index equal to pageCount lie outside every case's range and must give
        // nothing.
        EXPECT_FALSE(document.page(-1));
        EXPECT_FALSE(document.page(c.pageCount));
        EXPECT_FALSE(document.annotationTypes(-1));
        EXPECT_FALSE(document.annotationTypes(c.pageCount));
    }
}

TEST(PDFFileDocumentTest, HugeCountIsReportedButNeverLoopedOver)
{
    // The huge count is reported as stored, while only the two page objects are ever walked.
    auto opened = openBytes(pages(2).count("2000000000").build());
    ASSERT_TRUE(opened.document());
    EXPECT_EQ(opened.document()->pageCount(), 2000000000);
    EXPECT_EQ(opened.document()->obtainablePageCount(), 2);
    EXPECT_FALSE(opened.document()->annotationTypes(2));
    EXPECT_FALSE(opened.document()->page(1999999999));
    // Font scanning finishes over the same two page objects, yielding one entry.
    EXPECT_TRUE(opened.document()->scanFonts({}).size() == 1);

    auto beyondInt = openBytes(pages(1).count("99999999999999").build());
    ASSERT_TRUE(beyondInt.document());
    // A count too large for int is clamped to 2147483647, the largest int value.
    EXPECT_EQ(beyondInt.document()->pageCount(), 2147483647);
}

TEST(PDFFileDocumentTest, SharedPageTreeNodesAreWalkedOnce)
{
    // Two kids pointing at the same intermediate node: pages are listed once, the tree is not trusted.
    PDFFixturePage page;
    // ancestors of 1 puts the page under one intermediate node; /Count 2 claims a second page for
    // the repeated reference.
    page.ancestors = 1;
    auto opened = openBytes(PDFFixtureBuilder().addPage(page).insertKid(1, "{page:0}").count("2").build());
    ASSERT_TRUE(opened.document());
    EXPECT_EQ(opened.document()->pageCount(), 2);
    // Only index 0 has annotation types, so the shared node contributed a single page object.
    EXPECT_TRUE(opened.document()->annotationTypes(0));
    EXPECT_FALSE(opened.document()->annotationTypes(1));
}

TEST(PDFFileDocumentTest, SharedKidsArrayIsWalkedOnce)
{
    // 300 nodes that share one /Kids array of 300 pages: walking it for each node would list 90,000
    // pages, and a slightly larger file would exhaust memory.
    constexpr int shared = 300;
    PDFFixtureBuilder builder;
    std::string leaves;
    for (int i = 0; i < shared; ++i) {
        leaves += "<< /Type /Page /MediaBox [0 0 612 792] >> ";
    }
    // One array object holding 300 inline page dictionaries, referenced by every intermediate
    // node.
    const int kids = builder.addObject("[" + leaves + "]");
    std::string nodes;
    // Each of the 300 nodes points at the same kids array and claims /Count 300.
    for (int i = 0; i < shared; ++i) {
        nodes += PDFFixtureBuilder::ref(builder.addObject("<< /Type /Pages /Kids " +
                                                          PDFFixtureBuilder::ref(kids) + " /Count 300 >>")) +
                 " ";
    }
    // All node references go in as kids of the root, whose /Count becomes 300.
    auto opened = openBytes(builder.insertKid(0, nodes).count("300").build());
    ASSERT_TRUE(opened.document());
    EXPECT_EQ(opened.document()->pageCount(), shared);
    // 300 rather than the product shows the shared array is expanded for only one node.
    EXPECT_EQ(opened.document()->obtainablePageCount(), shared);
    EXPECT_TRUE(opened.document()->annotationTypes(shared - 1));
    // Poppler would number the pages of such a tree differently, so none is read.
    EXPECT_FALSE(opened.document()->page(0));
}

// --- Page metrics ---

struct MetricsCase
{
    const char* name;
    PDFFixturePage page;
    // Holds the page number, the two sides of the visible box and the rotation as read.
    PDFPageMetrics expected;
};

// A default page whose /Rotate is the raw token rotate, so real and out-of-range values can be
// written.
PDFFixturePage rotated(const char* rotate)
{
    PDFFixturePage page;
    page.rotate = rotate;
    return page;
}

TEST(PDFFileDocumentTest, MetricsSwapForOddQuarterTurnsAndClipTheCropBox)
{
    PDFFixturePage cropped;
    // 576 - 36 = 540 wide and 756 - 36 = 720 high.
    cropped.cropBox = testing::PDFFixtureRect{36, 36, 576, 756};
    PDFFixturePage overhanging;
    // Extends past the default 612 by 792 media box on every side, so clipping gives back the
    // media box.
    overhanging.cropBox = testing::PDFFixtureRect{-10, -10, 700, 900};
    PDFFixturePage outside;
    // Lies wholly outside the media box, so the clipped box is empty and both sides are 0.
    outside.cropBox = testing::PDFFixtureRect{1000, 1000, 1200, 1200};
    PDFFixturePage reversed;
    // Corners are given high first; the sides still come out as 595 and 842.
    reversed.mediaBox = {595, 842, 0, 0};
    PDFFixturePage badMedia;
    badMedia.mediaBoxRaw = "/Letter";
    PDFFixturePage badCrop;
    badCrop.mediaBox = {0, 0, 595, 842};
    // The three-number crop box is ignored, leaving this media box.
    badCrop.extra = "/CropBox [0 0 100]";
    PDFFixturePage inherited = rotated("270");
    inherited.mediaBox = {0, 0, 420, 595};
    inherited.ancestors = 3;
    // Media box and /Rotate 270 sit on the third ancestor and are inherited: 420 by 595, swapped
    // to 595 by 420.
    inherited.attributesOnAncestor = 3;
    PDFFixturePage offset;
    // 712 - 100 = 612 and 992 - 200 = 792, the same sides as the default.
    offset.mediaBox = {100, 200, 712, 992};

    // Sides swap when the integer rotation is not a multiple of 180, so 450, -90 and even 45 swap
    // while -180 and 360 do not. The rotation itself is reported unreduced. A real number counts
    // as 0. A value too large for int is clamped to 2147483647, which is not a multiple of 180 and
    // so swaps.
    const std::vector<MetricsCase> cases = {
        {"upright", PDFFixturePage(), {1, 612, 792, 0}},
        {"90", rotated("90"), {1, 792, 612, 90}},
        {"180", rotated("180"), {1, 612, 792, 180}},
        {"270", rotated("270"), {1, 792, 612, 270}},
        {"-90", rotated("-90"), {1, 792, 612, -90}},
        {"450", rotated("450"), {1, 792, 612, 450}},
        {"-180", rotated("-180"), {1, 612, 792, -180}},
        {"360", rotated("360"), {1, 612, 792, 360}},
        {"45 is not a multiple of 180", rotated("45"), {1, 792, 612, 45}},
        {"a real rotation counts as none", rotated("90.0"), {1, 612, 792, 0}},
        {"rotation out of range", rotated("99999999999"), {1, 792, 612, 2147483647}},
        {"crop box", cropped, {1, 540, 720, 0}},
        {"crop box clipped to the media box", overhanging, {1, 612, 792, 0}},
        {"crop box outside the media box", outside, {1, 0, 0, 0}},
        {"corners in any order", reversed, {1, 595, 842, 0}},
        {"media box not an array", badMedia, {1, 612, 792, 0}},
        {"crop box of three numbers", badCrop, {1, 595, 842, 0}},
        {"boxes and rotation inherited", inherited, {1, 595, 420, 270}},
        {"media box off the origin", offset, {1, 612, 792, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto opened = openBytes(PDFFixtureBuilder().addPage(c.page).build());
        ASSERT_TRUE(opened.document());
        auto page = opened.document()->page(0);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->metrics(1), c.expected);
    }
}

TEST(PDFFileDocumentTest, MetricsKeepTheCallersPageNumber)
{
    auto opened = openBytes(pages(3).build());
    ASSERT_TRUE(opened.document());
    // Index 2 is read with page number 3 passed in; metrics echo the caller's number rather than
    // deriving one from the index.
    auto page = opened.document()->page(2);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->metrics(3).pageNumber, 3);
}

// --- Character count ---

TEST(PDFFileDocumentTest, CharacterCountSkipsWhiteSpaceAndCountsScalars)
{
    // Counts are in Unicode scalars, not bytes, and white space outside ASCII is skipped as well.
    const std::vector<std::pair<std::string, int>> cases = {
        {"", 0},
        {" \t\n\r\v\f", 0},
        {"a b", 2},
        {"e\xCC\x81", 2}, // letter and combining accent
        {"\xC2\xA0\xE2\x80\xA8\xE2\x80\xA9\xE3\x80\x80\xE2\x80\x82\xC2\x85\xE1\x9A\x80\xE2\x80\xAF\xE2\x81"
         "\x9F",
         0},
        {"\xE2\x80\x8B", 1},              // zero-width space is not white space
        {"\xEF\xBB\xBF", 1},              // nor is the byte order mark
        {"\xF0\x9F\x98\x80", 1},          // one scalar outside the BMP
        {"\xE2\x80\x8A\xE2\x80\x8Cx", 2}, // U+200A skipped, U+200C counted
        {"a\xFF"
         "b",
         3},             // an ill-formed byte counts as one replacement
        {"\xE2\x82", 1}, // a truncated sequence, one replacement
    };
    for (const auto& [text, count] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(PDFPage::characterCount(text), count);
    }
}

TEST(PDFFileDocumentTest, CharacterCountOfPages)
{
    PDFFixturePage spaced;
    // Non-blank 'abcd' and 'e' give 5; the all-space line adds nothing.
    spaced.text = {"ab cd", "   ", "e"};
    PDFFixturePage invisible;
    invisible.text = {"OCR"};
    // Text drawn invisibly still counts, so 'OCR' gives 3.
    invisible.invisibleText = true;
    PDFFixturePage blank;
    PDFFixturePage annotated;
    annotated.annotations = {PDFFixtureAnnotation{"FreeText", "Stamp text", ""},
                             PDFFixtureAnnotation{"Widget", "Filled value", ""}};
    PDFFixturePage outside;
    outside.text = {"Shown"};
    // Extra content draws 'Hidden' at 900 900, beyond the default page box, so only the 5 letters
    // of 'Shown' count.
    outside.contentExtra = "BT /F0 12 Tf 900 900 Td (Hidden) Tj ET";
    const std::vector<std::pair<PDFFixturePage, int>> cases = {
        {spaced, 5},  {invisible, 3}, {blank, 0}, {annotated, 0}, // annotation appearances are not page text
        {outside, 5}, // text outside the page box is not extracted
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        auto opened = openBytes(PDFFixtureBuilder().addPage(cases[i].first).build());
        ASSERT_TRUE(opened.document());
        auto page = opened.document()->page(0);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->characterCount(), cases[i].second);
    }
}

// --- Stopping a page's reads ---

TEST(PDFFileDocumentTest, StopCheckEndsTheImageWalkAndTheText)
{
    PDFFixturePage page;
    page.text = {"Text"};
    page.forms = {PDFFixtureFormChain{5, true, std::nullopt, false}};
    std::atomic<bool> stop = false;
    auto opened =
        openBytes(PDFFixtureBuilder().addPage(page).build(), StopCheck([&stop] { return stop.load(); }));
    ASSERT_TRUE(opened.document());
    auto first = opened.document()->page(0);
    ASSERT_TRUE(first);
    // hasImage answers true while the check returns false.
    EXPECT_TRUE(first->hasImage());
    // Set after opening: the same document consults the check on later reads, so the image walk
    // then finds nothing and the text counts as 0.
    stop = true;
    EXPECT_FALSE(first->hasImage());
    EXPECT_EQ(first->characterCount(), 0);
}

// --- Several files at once ---

struct Facts
{
    PDFEncryptionState encryption;
    std::vector<PDFPageMetrics> metrics;
    std::vector<int> characters;
    std::vector<bool> images;
    std::vector<PDFFontUsage> fonts;

    // Defaulted comparison, field by field, lets a whole file's facts be compared at once.
    bool operator==(const Facts&) const = default;
};

// Opens path afresh and records the encryption state. For each readable page up to
// obtainablePageCount it records metrics, characters and image presence, skipping unreadable
// pages. It then records the document's fonts. Each call owns its own opened document.
Facts gather(const std::filesystem::path& path)
{
    Facts facts;
    auto opened = openPDF(path);
    facts.encryption = opened.encryption;
    if (opened.document) {
        for (int i = 0; i < opened.document->obtainablePageCount(); ++i) {
            if (auto page = opened.document->page(i)) {
                // i + 1 so metrics carry 1-based page numbers.
                facts.metrics.push_back(page->metrics(i + 1));
                facts.characters.push_back(page->characterCount());
                facts.images.push_back(page->hasImage());
            }
        }
        facts.fonts = opened.document->scanFonts({});
    }
    return facts;
}

TEST(PDFFileDocumentTest, FilesReadOnSeveralThreadsGiveTheSameFacts)
{
    PDFFixturePage rich;
    rich.text = {"Several threads"};
    rich.images = 1;
    rich.rotate = "90";
    rich.forms = {PDFFixtureFormChain{3, false, PDFFixtureFont(), false}};
    std::vector<std::unique_ptr<PDFFixtureFile>> files;
    // Five rich pages, an encrypted file with default fixture settings and a tree with a missing
    // kid cover a full read, an encrypted open and a damaged tree.
    files.push_back(std::make_unique<PDFFixtureFile>(PDFFixtureBuilder().addPages(5, rich).build()));
    files.push_back(std::make_unique<PDFFixtureFile>(encryptPdf(onePageText(), PDFFixtureEncryption())));
    files.push_back(std::make_unique<PDFFixtureFile>(pages(4).insertKid(1, "{missing}").build()));
    std::vector<Facts> expected;
    for (const auto& file : files) {
        // Expected facts come from this thread before any other starts.
        expected.push_back(gather(file->path()));
    }
    // Six threads each read the three files three times, in the same order, into a vector of their
    // own.
    std::vector<std::vector<Facts>> seen(6);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t) {
        // Captures by reference; files and seen outlive the threads, which are all joined below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                for (const auto& file : files) {
                    seen[t].push_back(gather(file->path()));
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (const auto& results : seen) {
        // Each thread must have 9 results: 3 rounds of 3 files.
        ASSERT_EQ(results.size(), 3 * files.size());
        for (std::size_t i = 0; i < results.size(); ++i) {
            // Result i came from file i % 3, since every round visits the files in order.
            EXPECT_TRUE(results[i] == expected[i % files.size()]);
        }
    }
}

// --- Annotations and document information ---

TEST(PDFFileDocumentTest, AnnotationTypesInFileOrder)
{
    PDFFixturePage page;
    // An empty subtype stands for an annotation without one, expected as nullopt at its position.
    page.annotations = {PDFFixtureAnnotation{"Link", "", ""}, PDFFixtureAnnotation{"Popup", "", ""},
                        PDFFixtureAnnotation{"Widget", "", ""}, PDFFixtureAnnotation{"", "", ""},
                        PDFFixtureAnnotation{"Highlight", "", ""}};
    PDFFixturePage withJunk;
    // Entries that are a number, a string and null are no annotation dictionaries, so the list is
    // empty rather than absent.
    withJunk.extra = "/Annots [42 (text) null]";
    auto opened =
        openBytes(PDFFixtureBuilder().addPage(page).addPage(PDFFixturePage()).addPage(withJunk).build());
    ASSERT_TRUE(opened.document());
    const PDFAnnotationTypes expected = {"Link", "Popup", "Widget", std::nullopt, "Highlight"};
    EXPECT_EQ(opened.document()->annotationTypes(0), expected);
    // A page with no annotations gives an empty list, not nullopt.
    EXPECT_EQ(opened.document()->annotationTypes(1), PDFAnnotationTypes());
    EXPECT_EQ(opened.document()->annotationTypes(2), PDFAnnotationTypes());
}

TEST(PDFFileDocumentTest, DocumentAttributes)
{
    // A file with no information entries gives nullopt rather than empty attributes.
    EXPECT_EQ(openBytes(onePageText()).document()->attributes(), std::nullopt);

    PDFFixtureBuilder builder = pages(1);
    // Subject is a number and Producer a name, so neither is set; the empty Creator string is kept
    // as empty.
    builder.info("Title", "Motion to Dismiss")
        .info("Author", "J\xC3\xBCrgen \xE6\x9D\x8E") // UTF-16 in the file
        .infoRaw("Subject", "42")
        .infoRaw("Keywords", "(caf\xE9)") // PDFDocEncoding
        .info("Creator", "")
        .infoRaw("Producer", "/NameNotString");
    auto opened = openBytes(builder.build());
    ASSERT_TRUE(opened.document());
    PDFDocumentAttributes expected;
    expected.title = "Motion to Dismiss";
    expected.author = "J\xC3\xBCrgen \xE6\x9D\x8E";
    // The PDFDocEncoding byte in Keywords comes back as UTF-8.
    expected.keywords = "caf\xC3\xA9";
    expected.creator = "";
    EXPECT_EQ(opened.document()->attributes(), expected);
}

// --- The structure read ahead of the text ---

struct Structure
{
    int pageCount = 0;
    int obtainablePageCount = 0;
    std::vector<std::optional<PDFPageMetrics>> metrics;
    std::vector<bool> images;
    std::vector<int> characters;
    std::vector<std::optional<PDFAnnotationTypes>> annotations;
    std::optional<PDFDocumentAttributes> attributes;
    std::vector<PDFFontUsage> fonts;
    std::optional<std::vector<int>> splitCounts;

    bool operator==(const Structure&) const = default;
};

// Probes every index from -1 to obtainablePageCount inclusive, so both out-of-range ends are
// recorded. A missing page gives nullopt metrics, false for images and -1 characters, so a missing
// page stays distinct from one with no text.
Structure structureOf(const PDFDocument& document)
{
    Structure structure;
    structure.pageCount = document.pageCount();
    structure.obtainablePageCount = document.obtainablePageCount();
    // One index past each end too.
    for (int i = -1; i <= structure.obtainablePageCount; ++i) {
        const auto page = document.page(i);
        structure.metrics.push_back(page ? std::optional(page->metrics(i + 1)) : std::nullopt);
        structure.images.push_back(page && page->hasImage());
        structure.characters.push_back(page ? page->characterCount() : -1);
        structure.annotations.push_back(document.annotationTypes(i));
    }
    structure.attributes = document.attributes();
    structure.fonts = document.scanFonts({});
    // Included so gathering must leave this answer unchanged too.
    structure.splitCounts = document.characterCounts(4, {});
    return structure;
}

TEST(PDFFileDocumentTest, GatheredStructureAnswersAsTheParsedFile)
{
    PDFFixturePage rich;
    rich.text = {"Gathered first"};
    rich.images = 1;
    rich.rotate = "90";
    rich.cropBox = testing::PDFFixtureRect{10, 10, 300, 400};
    rich.fonts = {PDFFixtureFont()};
    rich.forms = {PDFFixtureFormChain{3, false, PDFFixtureFont(), false}};
    rich.annotations = {PDFFixtureAnnotation{"Link", "", ""}, PDFFixtureAnnotation{"", "", ""}};
    PDFFixturePage plain;
    plain.text = {"Plain"};
    // 80 pages, 40 rich then 40 plain, plus a title in the document information.
    PDFFixtureBuilder withInfo = PDFFixtureBuilder().addPages(40, rich).addPages(40, plain);
    withInfo.info("Title", "Gathered");
    const std::vector<std::string> files = {
        withInfo.build(),
        pages(4).insertKid(1, "{missing}").build(),
        PDFFixtureBuilder().addPage(rich).addPage(plain).build(),
    };
    for (const std::string& bytes : files) {
        // Four separate opens, so a gather on one document cannot touch the expected answers or
        // the other runs.
        const auto parsed = openBytes(bytes);
        const auto withFonts = openBytes(bytes);
        const auto withoutFonts = openBytes(bytes);
        const auto stopped = openBytes(bytes);
        ASSERT_TRUE(parsed.document() && withFonts.document() && withoutFonts.document() &&
                    stopped.document());
        const Structure expected = structureOf(*parsed.document());

        // gatherStructure returns true when it completes, and every answer must then match the
        // parsed one exactly.
        ASSERT_TRUE(withFonts.document()->gatherStructure(true, {}));
        EXPECT_TRUE(structureOf(*withFonts.document()) == expected);

        ASSERT_TRUE(withoutFonts.document()->gatherStructure(false, {}));
        // Gathering without fonts leaves scanFonts empty, so fonts are the only expected
        // difference.
        Structure noFonts = expected;
        noFonts.fonts.clear();
        EXPECT_TRUE(structureOf(*withoutFonts.document()) == noFonts);

        // A stop leaves the document reading its file as before.
        EXPECT_FALSE(stopped.document()->gatherStructure(true, StopCheck([] { return true; })));
        EXPECT_TRUE(structureOf(*stopped.document()) == expected);
    }
}

} // namespace
} // namespace pallowmere
