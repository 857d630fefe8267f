// The rules over real generated PDF files, read by the real PDF layer.

#include "PDFFixtureBuilder.h"
#include "PDFFixtureEncryption.h"
#include "RuleFakes.h"
#include "checking/RuleRunner.h"
#include "checking/pdf/PDFDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pallowmere {
namespace {

using testing::encryptPdf;
using testing::item;
using testing::makeRule;
using testing::PDFFixtureAnnotation;
using testing::PDFFixtureBuilder;
using testing::PDFFixtureEncryption;
using testing::PDFFixtureFile;
using testing::PDFFixtureFont;
using testing::PDFFixturePage;

// The facts of a file, gathered the way the per-file check gathers them.
RuleRunner::Context readFile(const std::filesystem::path& path)
{
    // The encryption state and permissions are copied for every file, whatever happens next; pages
    // and the document are filled in further down only when a document was parsed.
    PDFOpenedFile opened = openPDF(path);
    RuleRunner::Context context;
    context.path = path;
    context.fileName = path.filename().string();
    context.byteSize = static_cast<std::int64_t>(std::filesystem::file_size(path));
    context.encryption = opened.encryption;
    context.permissions = opened.permissions;
    // A file that needs a user password keeps no document and no pages, even if one was returned.
    // The EncryptedFiles test relies on this to get its "Not executed" reasons.
    if (opened.document && opened.encryption != PDFEncryptionState::userPasswordRequired) {
        std::shared_ptr<const PDFDocument> document = std::move(opened.document);
        // The reported count is kept apart from the pages read. Pages run from 1 to
        // obtainablePageCount, and a page that comes back null is skipped, so loadedPageCount can
        // be lower than expectedPageCount.
        const int count = document->pageCount();
        for (int number = 1; number <= document->obtainablePageCount(); ++number) {
            // page() takes a zero-based index, while metrics take the one-based page number.
            if (const std::unique_ptr<PDFPage> page = document->page(number - 1)) {
                context.pages.push_back(
                    PageFacts{page->metrics(number), page->characterCount(), page->hasImage()});
            }
        }
        context.expectedPageCount = count;
        // The document moves into the context only after the page loop has finished using it.
        context.document = std::move(document);
    }
    // This is set outside the branch, so a locked or unreadable file gives zero loaded pages.
    context.loadedPageCount = static_cast<int>(context.pages.size());
    return context;
}

// A page with one line of text. The default sentence has well over the ten characters per page
// that the text layer tests below require.
PDFFixturePage textPage(const std::string& line = "The parties stipulate as follows.")
{
    PDFFixturePage page;
    page.text = {line};
    return page;
}

PDFFixtureFont embeddedFont(const std::string& name)
{
    PDFFixtureFont font;
    font.baseFont = name;
    font.kind = PDFFixtureFont::Kind::embedded;
    return font;
}

// Only Letter, 612 × 792 pt, in portrait orientation is accepted.
const PageGeometryParams letterOnly{{AllowedPageSize{612, 792, "Letter"}}, 1, PageOrientation::portrait};

// Three Letter text pages using the standard Helvetica font. Geometry, text layer, encryption and
// annotations pass, while the two-page limit and the embedding rule fail.
TEST(RuleRunnerRealFilesTest, PlainLetterBriefWithStandardFont)
{
    PDFFixtureBuilder builder;
    builder.addPages(3, textPage());
    PDFFixtureFile file(builder.build(), "Motion to Dismiss.pdf");
    const RuleRunner::Context context = readFile(file.path());
    ASSERT_EQ(context.loadedPageCount, 3);

    EXPECT_EQ(RuleRunner::evaluate(makeRule(letterOnly), context).status, RuleStatus::pass);
    EXPECT_EQ(RuleRunner::evaluate(makeRule(TextLayerParams{10, false}), context).status, RuleStatus::pass);
    // Three pages exceed the maximum of 2. The evidence is a field item on pageCount rather than a
    // page item.
    EXPECT_EQ(RuleRunner::evaluate(makeRule(PagesParams{1, 2}), context),
              (RuleOutcome{RuleID::pages,
                           Severity::blocking,
                           RuleStatus::fail,
                           {item(EvidenceKind::field, {}, "pageCount", "3 pages")},
                           "More than 2 pages."}));
    // Helvetica has no FontDescriptor, so the embedding rule fails on page 1, even though the
    // detail notes that it is a standard font.
    EXPECT_EQ(
        RuleRunner::evaluate(makeRule(FontsParams{true}), context),
        (RuleOutcome{
            RuleID::fonts,
            Severity::blocking,
            RuleStatus::fail,
            {item(EvidenceKind::page, 1, "Helvetica",
                  "Helvetica is not embedded (no FontDescriptor; standard font, usually safe to render)")},
            "One or more fonts are not embedded."}));
    // "Motion to Dismiss.pdf" has spaces at indexes 6 and 9 (M-o-t-i-o-n fill 0 to 5), yet only
    // index 6 appears in the evidence.
    EXPECT_EQ(RuleRunner::evaluate(makeRule(FileNameParams{64, true, AllowedChars::ascii}), context).evidence,
              (std::vector{item(EvidenceKind::characterIndex, {}, "name", "Space at index 6")}));
    EXPECT_EQ(RuleRunner::evaluate(makeRule(EncryptionParams{}), context).status, RuleStatus::pass);
    EXPECT_EQ(RuleRunner::evaluate(makeRule(AnnotationsParams{false, false}), context).status,
              RuleStatus::pass);
}

TEST(RuleRunnerRealFilesTest, TurnedPageAndEmbeddedFonts)
{
    PDFFixturePage upright = textPage();
    upright.fonts = {embeddedFont("ABCDEF+Garamond")};
    PDFFixturePage turned = upright;
    turned.rotate = "90";
    PDFFixtureBuilder builder;
    builder.addPage(upright).addPage(turned);
    PDFFixtureFile file(builder.build());
    const RuleRunner::Context context = readFile(file.path());

    // Page 2 reports 792 × 612 after its turn. The distance 180.0 equals 792 − 612, the gap in
    // each dimension from Letter, and the landscape shape also breaks the portrait rule. Page 1
    // raises no evidence.
    EXPECT_EQ(
        RuleRunner::evaluate(makeRule(letterOnly), context),
        (RuleOutcome{RuleID::pageGeometry,
                     Severity::blocking,
                     RuleStatus::fail,
                     {item(EvidenceKind::pageGeometry, 2, {},
                           "792.0 \u00d7 612.0 pt, rotation 90; nearest allowed Letter is 180.0 pt away; "
                           "orientation must be portrait")},
                     "One or more pages do not match an allowed size."}));
    // Both pages use the same embedded font and it is counted once. The rule passes with one
    // summary item and no reason.
    EXPECT_EQ(RuleRunner::evaluate(makeRule(FontsParams{true}), context),
              (RuleOutcome{RuleID::fonts,
                           Severity::blocking,
                           RuleStatus::pass,
                           {item(EvidenceKind::field, {}, "fonts", "1 font(s) found; all are embedded.")},
                           std::nullopt}));
}

// The last page has an image and no text. With blank pages not allowed, the rule still passes but
// notes page 3 as a possible scanned signature page.
TEST(RuleRunnerRealFilesTest, ScannedSignaturePage)
{
    PDFFixturePage scan;
    scan.images = 1;
    PDFFixtureBuilder builder;
    builder.addPage(textPage()).addPage(textPage()).addPage(scan);
    PDFFixtureFile file(builder.build());
    const RuleOutcome outcome =
        RuleRunner::evaluate(makeRule(TextLayerParams{10, false}), readFile(file.path()));
    EXPECT_EQ(outcome.status, RuleStatus::pass);
    EXPECT_EQ(outcome.evidence,
              (std::vector{item(EvidenceKind::page, 3, {},
                                "No text layer; the last page may be a scanned signature page.")}));
}

TEST(RuleRunnerRealFilesTest, AnnotationsAndMaskedMetadata)
{
    // Of the five annotations on page 2, Link and Widget raise no evidence. Highlight is listed
    // before Square even though Square comes first on the page, and the two Squares are merged
    // into "× 2".
    PDFFixturePage page = textPage();
    page.annotations = {PDFFixtureAnnotation{"Square", "", ""}, PDFFixtureAnnotation{"Link", "", ""},
                        PDFFixtureAnnotation{"Highlight", "", ""}, PDFFixtureAnnotation{"Square", "", ""},
                        PDFFixtureAnnotation{"Widget", "", ""}};
    PDFFixtureBuilder builder;
    builder.addPage(textPage()).addPage(page);
    // A Title made only of spaces counts as empty for the required-field check.
    builder.info("Author", "Internal Review \u00e9quipe").info("Title", "   ");
    PDFFixtureFile file(builder.build());
    const RuleRunner::Context context = readFile(file.path());

    EXPECT_EQ(RuleRunner::evaluate(makeRule(AnnotationsParams{false, true}), context).evidence,
              (std::vector{item(EvidenceKind::page, 2, "Highlight", "Highlight \u00d7 1"),
                           item(EvidenceKind::page, 2, "Square", "Square \u00d7 2")}));
    // "Title" is reported as "title". The forbidden author value is shown masked to its first and
    // last characters, "I***e", while the full value is kept in the last evidence argument. The
    // reason names both failures.
    EXPECT_EQ(RuleRunner::evaluate(makeRule(MetadataParams{{"Title"}, {"author"}}), context),
              (RuleOutcome{RuleID::metadata,
                           Severity::blocking,
                           RuleStatus::fail,
                           {item(EvidenceKind::field, {}, "title", "Required field \"title\" is empty"),
                            item(EvidenceKind::field, {}, "author", "author: I***e",
                                 "author: Internal Review \u00e9quipe")},
                           "Required metadata is missing and a forbidden field has a value."}));
}

TEST(RuleRunnerRealFilesTest, EncryptedFiles)
{
    const std::string plain = PDFFixtureBuilder().addPage(textPage()).build();

    // This file needs an open password. The encryption rule says so, page rules are not executed,
    // and the file size rule still passes on the byte size alone.
    PDFFixtureFile locked(encryptPdf(plain, PDFFixtureEncryption{"user", "owner", true, true, 256}));
    const RuleRunner::Context lockedContext = readFile(locked.path());
    EXPECT_EQ(
        RuleRunner::evaluate(makeRule(EncryptionParams{}), lockedContext).evidence,
        (std::vector{item(EvidenceKind::field, {}, "encryption", "Encrypted; requires an open password.")}));
    EXPECT_EQ(RuleRunner::evaluate(makeRule(letterOnly), lockedContext).reason,
              "Not executed: the file requires an open password.");
    EXPECT_EQ(RuleRunner::evaluate(makeRule(FileSizeParams{10'000'000}), lockedContext).status,
              RuleStatus::pass);

    // With only an owner password the file opens, so page rules run. At advisory severity the
    // encryption rule warns and reports printing allowed and copying not, matching the fixture's
    // true, false flags.
    PDFFixtureFile ownerOnly(encryptPdf(plain, PDFFixtureEncryption{"", "owner", true, false, 128}));
    const RuleRunner::Context ownerContext = readFile(ownerOnly.path());
    EXPECT_EQ(RuleRunner::evaluate(makeRule(EncryptionParams{}, Severity::advisory), ownerContext),
              (RuleOutcome{RuleID::encryption,
                           Severity::advisory,
                           RuleStatus::warning,
                           {item(EvidenceKind::field, {}, "encryption",
                                 "Encrypted (owner password only); opens without a password. printing: true, "
                                 "copying: false")},
                           "Encrypted files are rejected by the \"reject\" policy."}));
    EXPECT_EQ(RuleRunner::evaluate(makeRule(letterOnly), ownerContext).status, RuleStatus::pass);

    // Bytes that start like a PDF but cannot be parsed leave no document. The encryption state
    // comes out undetermined, and document rules report that the file could not be read.
    PDFFixtureFile garbage("%PDF-1.7\nnot really\n");
    const RuleRunner::Context unreadable = readFile(garbage.path());
    EXPECT_EQ(RuleRunner::evaluate(makeRule(EncryptionParams{}), unreadable).status,
              RuleStatus::undetermined);
    EXPECT_EQ(RuleRunner::evaluate(makeRule(MetadataParams{}), unreadable).reason,
              "Not executed: the file could not be read.");
}

// The page tree claims 5 pages but holds 2. The geometry rule reports 3 of 5 pages unread, while
// the pages rule goes by the claimed 5 and fails the limit of 4.
TEST(RuleRunnerRealFilesTest, DocumentThatClaimsMorePagesThanItHas)
{
    PDFFixtureBuilder builder;
    builder.addPages(2, textPage()).count("5");
    PDFFixtureFile file(builder.build());
    const RuleRunner::Context context = readFile(file.path());
    ASSERT_EQ(context.expectedPageCount, 5);
    EXPECT_EQ(RuleRunner::evaluate(makeRule(letterOnly), context).reason,
              "Page read failure: 3 of 5 pages could not be read, so this rule could not be checked for "
              "every page.");
    EXPECT_EQ(RuleRunner::evaluate(makeRule(PagesParams{std::nullopt, 4}), context).reason,
              "More than 4 pages.");
}

} // namespace
} // namespace pallowmere
