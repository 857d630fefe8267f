/*
 * Builds small PDF files with the fixture builder, opens them with openPDF, and checks two
 * results: what scanFonts reports for the document and what hasImage reports for its first page.
 * The font and pageWith helpers assemble fixture fonts and pages. The scan and firstPageHasImage
 * helpers write each build to a PDFFixtureFile and read the result while that file still exists.
 * The cases expect several things. Each name, embedding and descriptor combination is reported
 * once, with the first page it appears on. Page fonts come before form fonts. A chain of seven
 * forms is followed but not an eighth, and forms shared by many paths are entered once. Resources
 * fifteen dictionaries up are found, but not sixteen. The stop check is polled between pages and
 * per form entered.
 */
#include "PDFFixtureBuilder.h"
#include "checking/pdf/PDFDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pallowmere {
namespace {

using testing::PDFFixtureAnnotation;
using testing::PDFFixtureBuilder;
using testing::PDFFixtureFile;
using testing::PDFFixtureFont;
using testing::PDFFixtureFormChain;
using testing::PDFFixturePage;
using Kind = PDFFixtureFont::Kind;

// Fills one fixture font. The key defaults to empty; the KindsOfFonts case that passes key F7 with
// no base font expects the usage to carry F7 as its name.
PDFFixtureFont font(std::string baseFont, Kind kind = Kind::standard, std::string key = "")
{
    PDFFixtureFont f;
    f.baseFont = std::move(baseFont);
    f.kind = kind;
    f.key = std::move(key);
    return f;
}

PDFFixturePage pageWith(std::vector<PDFFixtureFont> fonts)
{
    PDFFixturePage page;
    page.fonts = std::move(fonts);
    return page;
}

// Opens the built file and runs scanFonts with the given stop check before the PDFFixtureFile goes
// out of scope. A failed open records a test failure and returns an empty list, so a later size
// assertion fails instead of dereferencing a null document.
std::vector<PDFFontUsage> scan(const PDFFixtureBuilder& builder, const StopCheck& stop = {})
{
    PDFFixtureFile file(builder.build());
    auto document = openPDF(file.path()).document;
    EXPECT_TRUE(document);
    return document ? document->scanFonts(stop) : std::vector<PDFFontUsage>();
}

// Scans a file made of this one page, so every usage found is expected on page 1.
std::vector<PDFFontUsage> scanPage(const PDFFixturePage& page)
{
    return scan(PDFFixtureBuilder().addPage(page));
}

// Whether the first page of the built file reaches an image; the page is read while its file exists.
bool firstPageHasImage(const PDFFixtureBuilder& builder, const StopCheck& stop = {})
{
    PDFFixtureFile file(builder.build());
    auto document = openPDF(file.path(), stop).document;
    EXPECT_TRUE(document);
    // page(0) is only asked of a document that opened. A missing document or page gives false,
    // with the failure already recorded by EXPECT_TRUE.
    auto page = document ? document->page(0) : nullptr;
    EXPECT_TRUE(page);
    return page && page->hasImage();
}

TEST(PDFResourceWalkTest, KindsOfFonts)
{
    // A Type 0 font reports embedding and a descriptor through its descendants. With one embedded
    // descendant beside a standard one, both flags are true. With a standard descendant and one
    // that is not a dictionary, both are false.
    auto composite = font("Composite", Kind::type0);
    composite.descendants = {font("Plain", Kind::standard), font("CIDFont", Kind::embedded)};
    auto compositeWithoutDescriptor = font("Bare", Kind::type0);
    compositeWithoutDescriptor.descendants = {font("Plain", Kind::standard), font("", Kind::notADictionary)};
    // Font files under /FontFile3 and /FontFile count as embedded. A /FontFile4 key, or a font
    // file entry that is not a stream, leaves the font not embedded, though its descriptor is
    // still reported.
    auto cff = font("Compact", Kind::embedded);
    cff.fontFileKey = "/FontFile3";
    auto type1 = font("Classic", Kind::embedded);
    type1.fontFileKey = "/FontFile";
    auto notAStream = font("FakeFile", Kind::embedded);
    notAStream.fontFileIsStream = false;
    auto wrongKey = font("OtherKey", Kind::embedded);
    wrongKey.fontFileKey = "/FontFile4";

    // One expected usage per font: the reported name and the two flags. The page number is always
    // 1, because each font gets its own one-page file.
    struct Case
    {
        PDFFixtureFont font;
        std::string baseFont;
        bool isEmbedded;
        bool hasFontDescriptor;
    };
    // In the last two cases, a font with an empty base font is reported by its resource key. The
    // name's #20 escape becomes a space, and the byte that is not valid UTF-8 becomes the
    // replacement character U+FFFD.
    const std::vector<Case> cases = {
        {font("Helvetica"), "Helvetica", false, false},
        {font("Described", Kind::descriptorWithoutFile), "Described", false, true},
        {font("ABCDEF+Embedded", Kind::embedded), "ABCDEF+Embedded", true, true},
        {cff, "Compact", true, true},
        {type1, "Classic", true, true},
        {notAStream, "FakeFile", false, true},
        {wrongKey, "OtherKey", false, true},
        {composite, "Composite", true, true},
        {compositeWithoutDescriptor, "Bare", false, false},
        // Its glyph procedures are in the file: embedded, although it has no descriptor.
        {font("Bitmap", Kind::type3), "Bitmap", true, false},
        {font("", Kind::standard, "F7"), "F7", false, false},
        {font("Caf\xE9#20Bold"), "Caf\xEF\xBF\xBD Bold", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.baseFont);
        // SCOPED_TRACE above tags any failure with the expected name, since the loop runs a dozen
        // files through one assertion.
        const auto fonts = scanPage(pageWith({c.font}));
        ASSERT_EQ(fonts.size(), 1u);
        EXPECT_EQ(fonts[0], (PDFFontUsage{c.baseFont, c.isEmbedded, c.hasFontDescriptor, 1}));
    }
}

TEST(PDFResourceWalkTest, EntriesThatAreNotFontsAreIgnored)
{
    // An entry that is not a dictionary is skipped without ending the walk of the other entries. A
    // /Font entry that is a number instead of a dictionary gives no fonts at all.
    auto page = pageWith({font("", Kind::notADictionary, "F1"), font("Real", Kind::standard, "F2")});
    EXPECT_EQ(scanPage(page), (std::vector<PDFFontUsage>{{"Real", false, false, 1}}));

    PDFFixturePage fontNotDictionary;
    fontNotDictionary.resourcesRaw = "<< /Font 12 >>";
    EXPECT_TRUE(scanPage(fontNotDictionary).empty());
}

TEST(PDFResourceWalkTest, EachCombinationOnceWithItsFirstPage)
{
    PDFFixtureBuilder builder;
    // Usages are told apart by name, embedding and descriptor together. Embedded on page 3 is new
    // because it is not embedded there. Shared and Times on page 5 repeat pages 2 and 1 and are
    // dropped. The empty page 4 adds nothing.
    builder.addPage(pageWith({font("Embedded", Kind::embedded), font("Times")}))
        .addPage(pageWith({font("Shared", Kind::embedded)}))
        .addPage(pageWith({font("Embedded", Kind::standard)}))
        .addPage(PDFFixturePage())
        .addPage(pageWith({font("Shared", Kind::embedded), font("Times")}));
    const std::vector<PDFFontUsage> expected = {
        {"Embedded", true, true, 1},
        {"Times", false, false, 1},
        {"Shared", true, true, 2},
        {"Embedded", false, false, 3},
    };
    EXPECT_EQ(scan(builder), expected);
}

TEST(PDFResourceWalkTest, PageFontsFirstThenFormsDepthFirst)
{
    // Alpha, with key A, is expected before Zeta, with key Z, although it is added second. Both
    // page fonts come before the form fonts. The font at the end of the two-level chain comes
    // before the one-level chain's font, in the order the forms are listed.
    auto page = pageWith({font("Zeta", Kind::standard, "Z"), font("Alpha", Kind::standard, "A")});
    page.forms = {PDFFixtureFormChain{2, false, font("Deep"), false},
                  PDFFixtureFormChain{1, false, font("Near"), false}};
    const std::vector<PDFFontUsage> expected = {
        {"Alpha", false, false, 1},
        {"Zeta", false, false, 1},
        {"Deep", false, false, 1},
        {"Near", false, false, 1},
    };
    EXPECT_EQ(scanPage(page), expected);
}

TEST(PDFResourceWalkTest, FormsNestedToSevenLevels)
{
    // The font at the end of seven nested forms is found; at eight it is not. A form that lists
    // itself in its own resources is entered once, and its font is still reported.
    PDFFixturePage level7;
    level7.forms = {PDFFixtureFormChain{7, false, font("Seven", Kind::embedded), false}};
    PDFFixturePage level8;
    level8.forms = {PDFFixtureFormChain{8, false, font("Eight", Kind::embedded), false}};
    PDFFixturePage selfListing;
    selfListing.forms = {PDFFixtureFormChain{1, false, font("Loop"), true}};
    EXPECT_EQ(scanPage(level7), (std::vector<PDFFontUsage>{{"Seven", true, true, 1}}));
    EXPECT_TRUE(scanPage(level8).empty());
    EXPECT_EQ(scanPage(selfListing), (std::vector<PDFFontUsage>{{"Loop", false, false, 1}}));
}

TEST(PDFResourceWalkTest, FontsOutsideThePageResourcesAreNotListed)
{
    PDFFixturePage annotated;
    annotated.annotations = {PDFFixtureAnnotation{"FreeText", "Appearance text", ""}};
    EXPECT_TRUE(scanPage(annotated).empty());
    // The Type 3 font's own resources hold a Courier that is not listed.
    EXPECT_EQ(scanPage(pageWith({font("Glyphs", Kind::type3)})),
              (std::vector<PDFFontUsage>{{"Glyphs", true, false, 1}}));
}

TEST(PDFResourceWalkTest, InheritedResourcesAtMostSixteenDictionariesUp)
{
    // Puts the page level ancestors below the root and its resources on the ancestor that many
    // dictionaries up. Fifteen up is still inherited; sixteen gives no fonts.
    auto onAncestor = [](int level) {
        auto page = pageWith({font("Inherited")});
        page.ancestors = level;
        page.resourcesOnAncestor = level;
        return page;
    };
    EXPECT_EQ(scanPage(onAncestor(1)).size(), 1u);
    EXPECT_EQ(scanPage(onAncestor(15)).size(), 1u);
    EXPECT_TRUE(scanPage(onAncestor(16)).empty());
}

TEST(PDFResourceWalkTest, FormsSharingResourcesTakeLinearTime)
{
    // Each of the three pages draws 30 forms that share one resource dictionary holding the font.
    // The font is still expected once, with page 1.
    PDFFixturePage page;
    page.sharedResourceForms = 30;
    page.sharedResourceFont = font("SharedFont", Kind::embedded);
    PDFFixtureBuilder builder;
    builder.addPages(3, page);
    // The stop check is polled per form entered: the walk the forms allow without remembering scanned
    // ones enters 30^7 of them and takes hours; here it gives up long before that.
    constexpr int pollLimit = 30 * 30 * 8 * 3;
    int polls = 0;
    EXPECT_EQ(scan(builder, StopCheck([&polls] { return ++polls >= pollLimit; })),
              (std::vector<PDFFontUsage>{{"SharedFont", true, true, 1}}));
    // Staying under the limit shows the stop check never ended the walk, so the single usage comes
    // from a finished scan and not from a cut-short one.
    EXPECT_LT(polls, pollLimit);
}

TEST(PDFResourceWalkTest, ShallowerVisitOfAFormReachesDeeperFonts)
{
    // A chain of 7 forms with a font in the last one, met first through a wrapper (so the font would
    // be at level 8) and then directly (level 7): the second visit must still find it.
    PDFFixtureBuilder builder;
    // The font is added first so the innermost form can refer to it. Each loop step wraps the
    // previous head, so after the loop head is the level-1 form, and the font sits seven forms
    // below it.
    const int bottomFont = builder.addObject("<< /Type /Font /Subtype /Type1 /BaseFont /Bottom >>");
    int head = 0;
    for (int level = 7; level >= 1; --level) {
        const std::string resources = level == 7
                                          ? "/Font << /F1 " + PDFFixtureBuilder::ref(bottomFont) + " >>"
                                          : "/XObject << /N " + PDFFixtureBuilder::ref(head) + " >>";
        head = builder.addStream(
            "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << " + resources + " >>", "q Q");
    }
    const int wrapper =
        builder.addStream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /N " +
                              PDFFixtureBuilder::ref(head) + " >> >>",
                          "q Q");
    PDFFixturePage page;
    // /A leads through the wrapper, one level deeper than /B, which leads straight to the chain
    // head. The expected Bottom usage shows that a form first reached too deep is entered again
    // when met at a shallower level.
    page.resourcesRaw = "<< /XObject << /A " + PDFFixtureBuilder::ref(wrapper) + " /B " +
                        PDFFixtureBuilder::ref(head) + " >> >>";
    builder.addPage(page);
    EXPECT_EQ(scan(builder), (std::vector<PDFFontUsage>{{"Bottom", false, false, 1}}));
}

TEST(PDFResourceWalkTest, CancellationPolls)
{
    // Ten pages, each with its own font, so the page count gathered can be read off the number of
    // usages.
    PDFFixtureBuilder tenPages;
    for (int i = 1; i <= 10; ++i) {
        tenPages.addPage(pageWith({font("Font" + std::to_string(i))}));
    }
    int polls = 0;
    EXPECT_TRUE(scan(PDFFixtureBuilder(), StopCheck([&polls] { return ++polls > 0; })).empty());
    EXPECT_EQ(polls, 0); // a document without pages is not polled

    // A stop that is true at once ends the walk before page 1, leaving no usages.
    EXPECT_TRUE(scan(tenPages, StopCheck([] { return true; })).empty());

    polls = 0;
    // Poll 4, taken after page 3, is the first to return true. Pages 1 to 3 have been scanned by
    // then, and their three usages are kept.
    const auto untilPageThree = scan(tenPages, StopCheck([&polls] { return ++polls > 3; }));
    ASSERT_EQ(untilPageThree.size(), 3u);
    EXPECT_EQ(untilPageThree.back(), (PDFFontUsage{"Font3", false, false, 3}));

    polls = 0;
    EXPECT_EQ(scan(tenPages, StopCheck([&polls] { return ++polls > 100; })).size(), 10u);
    EXPECT_EQ(polls, 10); // before page 1 and after every page but the last
}

TEST(PDFResourceWalkTest, BrokenPageTreesContributeTheirObtainablePages)
{
    PDFFixtureBuilder builder;
    // The unresolvable kid and the kid pointing back at the root add no fonts. Two is expected on
    // page 3 rather than 2, so the broken kids still shift the numbering of the pages after them.
    builder.addPage(pageWith({font("One")}))
        .addPage(pageWith({font("Two")}))
        .insertKid(1, "{missing}")
        .insertKid(2, "{root}");
    EXPECT_EQ(scan(builder), (std::vector<PDFFontUsage>{{"One", false, false, 1}, {"Two", false, false, 3}}));
}

TEST(PDFResourceWalkTest, ImagesReachableFromTheResources)
{
    // hasImage looks at what the resources can reach. An image listed but never drawn counts,
    // while an inline image that appears only in the content stream does not.
    PDFFixturePage drawn;
    drawn.images = 1;
    PDFFixturePage listedOnly;
    listedOnly.images = 2;
    listedOnly.drawImages = false;
    PDFFixturePage inlineOnly;
    inlineOnly.inlineImage = true;
    PDFFixturePage level7;
    // Image chains follow the same limits as fonts: found at seven forms deep, not at eight. In
    // deepAndShallow, the two-level chain supplies the image that the eight-level chain cannot.
    level7.forms = {PDFFixtureFormChain{7, true, std::nullopt, false}};
    PDFFixturePage level8;
    level8.forms = {PDFFixtureFormChain{8, true, std::nullopt, false}};
    PDFFixturePage selfListing;
    selfListing.forms = {PDFFixtureFormChain{1, false, std::nullopt, true}};
    PDFFixturePage deepAndShallow;
    deepAndShallow.forms = {PDFFixtureFormChain{8, true, std::nullopt, false},
                            PDFFixtureFormChain{2, true, std::nullopt, false}};
    // The image resource sits on an ancestor 15 or 16 dictionaries up, mirroring the font case: 15
    // is found, 16 is not.
    PDFFixturePage onAncestor15;
    onAncestor15.images = 1;
    onAncestor15.ancestors = 15;
    onAncestor15.resourcesOnAncestor = 15;
    PDFFixturePage onAncestor16 = onAncestor15;
    onAncestor16.ancestors = 16;
    onAncestor16.resourcesOnAncestor = 16;
    PDFFixturePage formNotImage;
    // An /XObject entry referring to object 1, which is not an image, is expected to give no
    // image.
    formNotImage.resourcesRaw = "<< /XObject << /X 1 0 R >> >>";
    const std::vector<std::pair<PDFFixturePage, bool>> cases = {
        {PDFFixturePage(), false}, {drawn, true},          {listedOnly, true},
        {inlineOnly, false},       {level7, true},         {level8, false},
        {selfListing, false},      {deepAndShallow, true}, {onAncestor15, true},
        {onAncestor16, false},     {formNotImage, false},
    };
    // SCOPED_TRACE(i) names a failing case by its index in cases.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(firstPageHasImage(PDFFixtureBuilder().addPage(cases[i].first)), cases[i].second);
    }
}

TEST(PDFResourceWalkTest, FormsSharingResourcesAreScannedOnce)
{
    PDFFixturePage page;
    page.sharedResourceForms = 30;
    // The stop check is polled per form entered: without remembering scanned forms the walk enters
    // 30^7 of them and takes hours; here it gives up long before that.
    constexpr int pollLimit = 30 * 30 * 8;
    int polls = 0;
    // The page has no image, so the walk must visit every form before answering false. Staying
    // under the limit shows it finished without entering the shared forms repeatedly.
    EXPECT_FALSE(firstPageHasImage(PDFFixtureBuilder().addPage(page),
                                   StopCheck([&polls] { return ++polls >= pollLimit; })));
    EXPECT_LT(polls, pollLimit);
}

TEST(PDFResourceWalkTest, ShallowerVisitOfAFormReachesDeeperImages)
{
    // A chain of 7 forms with an image in the last one, met first through a wrapper (image at level 8)
    // and then directly (level 7).
    PDFFixtureBuilder builder;
    // The image is the innermost target. Each of the seven loop steps wraps the previous head, so
    // the level-1 form reaches the image through seven forms, and the wrapper adds an eighth.
    const int image = builder.addStream(
        "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", "x");
    int head = image;
    for (int level = 7; level >= 1; --level) {
        head =
            builder.addStream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /N " +
                                  PDFFixtureBuilder::ref(head) + " >> >>",
                              "q Q");
    }
    const int wrapper =
        builder.addStream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /N " +
                              PDFFixtureBuilder::ref(head) + " >> >>",
                          "q Q");
    PDFFixturePage page;
    // /A, the wrapper, puts the image eight forms down, and /B, the head, puts it seven down. The
    // expected true needs the visit through /B to count.
    page.resourcesRaw = "<< /XObject << /A " + PDFFixtureBuilder::ref(wrapper) + " /B " +
                        PDFFixtureBuilder::ref(head) + " >> >>";
    builder.addPage(page);
    EXPECT_TRUE(firstPageHasImage(builder));
}

} // namespace
} // namespace pallowmere
