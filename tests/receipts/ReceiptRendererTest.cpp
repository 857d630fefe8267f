/*
 * Lays receipts out with ReceiptRenderer::drawReceipt onto a RecordingCanvas, then checks the
 * recorded texts, lines and links against fixed positions on a 612 by 792 point page. Widths come
 * from a PDFReceiptCanvas, so truncation and right alignment use real font metrics while the
 * recording keeps only what was drawn. Tops are measured down from the page top. The recorded
 * baseline is in bottom-up PDF coordinates and sits 0.77 of the font size below the top. Each test
 * builds a batch and sometimes an edited spec, then checks section order by requiring each
 * heading's top to follow the previous block plus its gap.
 */
#include "receipts/ReceiptRenderer.h"

#include "ReceiptFixtures.h"
#include "RecordingCanvas.h"
#include "receipts/PDFReceiptCanvas.h"

#include <gtest/gtest.h>

#include <memory>

namespace pallowmere {
namespace {

using testing::RecordingCanvas;

// Positions are sums of fractions; a rounding error is no layout fault.
#define EXPECT_AT(actual, expected) EXPECT_NEAR(actual, expected, 1e-9)

// Separator the renderer puts between items that share a line: a middle dot with a space on each
// side.
const std::string dot = " \u00B7 ";
// A single ellipsis character, which marks shortened text.
const std::string ellipsis = "\u2026";

// Lays a receipt out with the real fonts' widths and records it.
class ReceiptRendererTest : public ::testing::Test
{
protected:
    // UTC makes generated times print without an offset, as 09:05 UTC.
    void SetUp() override { testing::useTimeZone("UTC"); }

    // Each draw uses a fresh canvas with the same receipt number, time, app version and system
    // string, so only batch and spec vary between tests.
    RecordingCanvas draw(const BatchResult& batch, const Spec& spec = testing::sampleSpec())
    {
        // The recording canvas measures nothing itself; its width callback asks the PDF canvas, so
        // layout decisions match a real export.
        RecordingCanvas canvas([this](std::string_view text, ReceiptFont font, double size) {
            return fonts->width(text, font, size);
        });
        ReceiptRenderer::drawReceipt(ReceiptSnapshot{batch, spec, "PM-20250314-00abcd", testing::sampleTime(),
                                                     "2.3.1 (57)", "Debian 12"},
                                     canvas);
        return canvas;
    }

    double width(const std::string& text, ReceiptFont font, double size)
    {
        return fonts->width(text, font, size);
    }

    // Rows of the file table: the bold result cells.
    static std::vector<RecordingCanvas::Text> resultCells(const RecordingCanvas& canvas)
    {
        std::vector<RecordingCanvas::Text> cells;
        for (const auto& text : canvas.texts) {
            // Filters on exact size and bold font. The comparison is exact, so it relies on the
            // renderer passing 6.8 itself rather than a computed size.
            if (text.size == 6.8 && text.font == ReceiptFont::bold) {
                cells.push_back(text);
            }
        }
        return cells;
    }

    // Letter-size page in points; these tests use it only through width().
    std::unique_ptr<PDFReceiptCanvas> fonts = std::make_unique<PDFReceiptCanvas>(612, 792);
};

TEST_F(ReceiptRendererTest, HeaderSitsAtItsPositions)
{
    const auto canvas = draw(testing::sampleBatch(2, 0));

    const auto title = canvas.find("Pallowmere \u2014 Pre-filing Spec Check");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->font, ReceiptFont::bold);
    EXPECT_EQ(title->size, 15);
    EXPECT_AT(title->top(), 34);
    // The baseline is bottom-up: 792 - 34 - 0.77 * 15 = 746.45.
    EXPECT_AT(title->baselineY, 792 - 34 - 0.77 * 15);
    EXPECT_AT(canvas.find("This receipt records a read-only check. No file was modified.")->top(), 54);

    // Exactly one line is drawn, the header rule under the title block.
    ASSERT_EQ(canvas.lines.size(), 1U);
    const auto& rule = canvas.lines[0];
    EXPECT_EQ(rule.x0, 36);
    EXPECT_EQ(rule.x1, 576);
    // y 723 is 69 points below the page top, in bottom-up coordinates.
    EXPECT_EQ(rule.y0, 723);
    EXPECT_EQ(rule.y1, 723);
    EXPECT_EQ(rule.grey, 0.7);
    EXPECT_EQ(rule.lineWidth, 0.5);

    const auto number = canvas.find("Receipt number PM-20250314-00abcd");
    ASSERT_TRUE(number);
    EXPECT_EQ(number->font, ReceiptFont::bold);
    EXPECT_AT(number->top(), 78);
    const std::string generatedText = "Generated 2025-03-14 09:05 UTC (UTC)";
    const auto generated = canvas.find(generatedText);
    ASSERT_TRUE(generated);
    // Right-aligned: x plus the measured width meets the right margin at 576, 36 points in from
    // the 612 edge.
    EXPECT_AT(generated->x + width(generatedText, ReceiptFont::regular, 8.5), 576);
    EXPECT_AT(generated->top(), 78);
    // Header lines step 12 points: 78 for the number and date, 90 for the version line.
    EXPECT_AT(canvas.find("Pallowmere 2.3.1 (57)" + dot + "Debian 12")->top(), 90);

    // The SPEC label follows 15 below the version line, and the spec name 12 below the label.
    EXPECT_AT(canvas.find("SPEC")->top(), 105);
    const auto name = canvas.find(testing::sampleSpec().name);
    EXPECT_AT(name->top(), 117);
    EXPECT_EQ(name->font, ReceiptFont::bold);
}

TEST_F(ReceiptRendererTest, SourceAddressIsLinkedOverItsLines)
{
    const auto canvas = draw(testing::sampleBatch(1, 0));
    const auto url = canvas.find("https://www.cacd.uscourts.gov/e-filing");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->size, 6.5);
    // Only the source address is clickable, so exactly one link is recorded.
    ASSERT_EQ(canvas.links.size(), 1U);
    EXPECT_EQ(canvas.links[0].uri, "https://www.cacd.uscourts.gov/e-filing");
    // The link spans the whole text column, 36 to 576, not just the drawn text's width.
    EXPECT_EQ(canvas.links[0].rect.x, 36);
    EXPECT_EQ(canvas.links[0].rect.width, 540);
    EXPECT_AT(canvas.links[0].rect.height, 8);
    // Link rects are bottom-up: y is the page height minus the text top minus the 8-point height,
    // so the rect covers the address line from its top down.
    EXPECT_AT(canvas.links[0].rect.y, 792 - url->top() - 8);
    // The summary label follows the address line's 8 points plus a 5-point section gap.
    EXPECT_AT(canvas.find("SOURCE SUMMARY")->top(), url->top() + 8 + 5);
}

TEST_F(ReceiptRendererTest, OnlyOfficialDocumentsShowDocumentSectionAndAddress)
{
    auto spec = testing::sampleSpec();
    spec.source.verifiedBy = SourceVerification::operatorReview;
    const auto canvas = draw(testing::sampleBatch(1, 0), spec);
    // A source that is not an official document still shows its verification and check date,
    // joined on one line.
    EXPECT_TRUE(canvas.find("Source: operator-review" + dot + "checkedAt 2025-01-10"));
    EXPECT_FALSE(canvas.findPrefix("Document: "));
    EXPECT_FALSE(canvas.findPrefix("Section: "));
    EXPECT_FALSE(canvas.findPrefix("https://"));
    // With no address drawn, no link is added either.
    EXPECT_TRUE(canvas.links.empty());
}

TEST_F(ReceiptRendererTest, SourceSummaryCountsEnabledRulesByOrigin)
{
    auto spec = testing::sampleSpec();
    for (auto& rule : spec.rules) {
        // Every rule except pdfa is enabled and all are baseline, before one rule is moved to user
        // origin.
        rule.enabled = rule.id != RuleID::pdfa;
        rule.origin = RuleOrigin::baseline;
    }
    spec.rules[10].origin = RuleOrigin::user;
    const auto unedited = draw(testing::sampleBatch(1, 0), spec);
    EXPECT_TRUE(
        unedited.find("Court-published 0" + dot + "Baseline 10" + dot + "User 1" + dot + "Edited by you 0"));
    // With no edited rules, no list of edited codes is drawn.
    EXPECT_FALSE(unedited.findPrefix("Edited by you: "));

    spec.rules[6].userModified = true;
    // Codes are listed in rule order, R03 before R07, although rules[6] was marked first.
    spec.rules[2].userModified = true;
    spec.rules[5].userModified = true; // disabled: not counted
    spec.rules[10].origin = RuleOrigin::court;
    const auto edited = draw(testing::sampleBatch(1, 0), spec);
    const auto summary = edited.find("Court-published 1" + dot + "Baseline 9" + dot + "Edited by you 2");
    ASSERT_TRUE(summary);
    const auto codes = edited.find("Edited by you: R03, R07");
    ASSERT_TRUE(codes);
    // The codes line sits 11 below the summary; INPUT follows its 10-point line plus a 5-point
    // gap.
    EXPECT_AT(codes->top(), summary->top() + 11);
    EXPECT_AT(edited.find("INPUT")->top(), codes->top() + 10 + 5);
}

TEST_F(ReceiptRendererTest, InputTotalsAndPageReadFailures)
{
    auto batch = testing::sampleBatch(3, 1);
    // 999,999 bytes prints as 1000.0KB and still stays in KB. Setting 1,000,000 below switches to
    // 1.0 MB, so the unit is chosen from the byte count before rounding.
    batch.files[0].byteSize = 999'999;
    // Absent size and page count are left out of the totals: 24 pages is the two files that keep
    // 12 each.
    batch.files[1].byteSize.reset();
    batch.files[1].pageCount.reset();
    batch.files[2].byteSize = 0;
    // A file that failed a blocking rule is FAIL even with unread pages: it is not "marked UNDET".
    batch.files[0].pageReadFailure = PageReadFailure{10, 7};
    auto canvas = draw(batch);
    EXPECT_TRUE(canvas.find("3 files" + dot + "24 pages" + dot + "1000 KB"));
    EXPECT_TRUE(canvas.find("1000.0KB"));
    EXPECT_TRUE(canvas.find("0.0KB"));
    EXPECT_EQ(canvas.count("\u2014"), 4U); // absent pages and size, and no failed rules for the two passes
    // No failure note yet, because the only file with unread pages failed a rule.
    EXPECT_FALSE(canvas.findPrefix("Page read failures"));

    batch.files[0].byteSize = 1'000'000;
    batch.files[1].conclusion = FileConclusion::couldNotBeDetermined;
    // Now an undetermined file carries a page read failure, even with both values zero, so the
    // note appears and counts it.
    batch.files[1].pageReadFailure = PageReadFailure{0, 0};
    canvas = draw(batch);
    EXPECT_TRUE(canvas.find("3 files" + dot + "24 pages" + dot + "1.0 MB"));
    EXPECT_TRUE(canvas.find("1.0MB"));
    const auto failures = canvas.find("Page read failures: 1 file(s) marked UNDET.");
    ASSERT_TRUE(failures);
    EXPECT_EQ(failures->grey, 0.35);
    EXPECT_EQ(failures->size, 7.5);
    // CONCLUSIONS follows the note's 9-point line directly, with no added section gap.
    EXPECT_AT(canvas.find("CONCLUSIONS")->top(), failures->top() + 9);
}

TEST_F(ReceiptRendererTest, RuleCountsFillTwoColumnsOfSix)
{
    auto batch = testing::sampleBatch(4, 2);
    // This file passed in sampleBatch; its outcomes now list an R03 warning before an R03 fail.
    // Only the warning counts, so R03 totals fail 2 from the first two files and warn 1.
    batch.files[2].outcomes = {testing::outcome(RuleID::pageGeometry, RuleStatus::warning),
                               testing::outcome(RuleID::pageGeometry, RuleStatus::fail),
                               testing::outcome(RuleID::pages, RuleStatus::undetermined)};
    batch.files[3].conclusion = FileConclusion::skipped;
    // A skipped file with no outcomes adds nothing to any rule's counts.
    batch.files[3].outcomes.clear();
    const auto canvas = draw(batch);

    const auto first = canvas.find("R01  fail 0" + dot + "warn 0" + dot + "undet 0");
    ASSERT_TRUE(first);
    // Only a file's first outcome for a rule counts.
    const auto third = canvas.find("R03  fail 2" + dot + "warn 1" + dot + "undet 0");
    ASSERT_TRUE(third);
    // Rows are 9 points apart, so R03, two rows down, is 18 below R01. R07 starts the second
    // column at x 306, and R11, fifth in that column, is 36 below.
    EXPECT_AT(third->top(), first->top() + 18);
    const auto seventh = canvas.find("R07  fail 0" + dot + "warn 0" + dot + "undet 0");
    EXPECT_EQ(seventh->x, 306);
    EXPECT_AT(seventh->top(), first->top());
    const auto last = canvas.find("R11  fail 0" + dot + "warn 0" + dot + "undet 1");
    ASSERT_TRUE(last);
    EXPECT_AT(last->top(), first->top() + 36);
    // Six rows take 54 points, then a 5-point gap comes before FILES.
    EXPECT_AT(canvas.find("FILES")->top(), first->top() + 54 + 5);
    EXPECT_TRUE(canvas.find("SKIP"));
}

TEST_F(ReceiptRendererTest, FileTableListsAndCapsRows)
{
    struct Case
    {
        int total;
        int notPassing;
        std::size_t rows;
        std::size_t headers;
        std::vector<std::string> notes;
    };
    // Up to 23 rows share a column; from row 24 rows move to a second column and a second header
    // appears. Above 40 files only files that do not pass are listed, at most 46, and grey notes
    // say so.
    const std::vector<Case> cases{
        {23, 0, 23, 1, {}},
        {24, 2, 24, 2, {}},
        {40, 5, 40, 2, {}},
        {41, 3, 3, 1, {"Full list: 41 files checked, see the app for details."}},
        {45, 0, 0, 1, {"No failed files.", "Full list: 45 files checked, see the app for details."}},
        {60,
         50,
         46,
         2,
         {"Showing 46 of 50 failed files.", "Full list: 60 files checked, see the app for details."}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.total);
        const auto canvas = draw(testing::sampleBatch(item.total, item.notPassing));
        const auto rows = resultCells(canvas);
        EXPECT_EQ(rows.size(), item.rows);
        // count matches the exact text, so this counts one header per column in use.
        EXPECT_EQ(canvas.count("FILE"), item.headers);

        // The table header sits 11 below the FILES label; rows start 8 below the header and step
        // 8.5.
        const double headerTop = canvas.find("FILES")->top() + 11;
        EXPECT_AT(canvas.find("FILE")->top(), headerTop);
        for (std::size_t index = 0; index < rows.size(); ++index) {
            // Result cells start 198 into a column; the second column is offset by 270, half the
            // 540-point text width.
            EXPECT_EQ(rows[index].x, 36 + 198 + (index >= 23 ? 270 : 0));
            EXPECT_AT(rows[index].top(), headerTop + 8 + 8.5 * static_cast<double>(index % 23));
        }
        // Notes start 3 below the taller column, which holds at most 23 rows, and each takes 9
        // points. For 60 files that is header top + 8 + 23 * 8.5 + 3.
        double noteTop = headerTop + 8 + 8.5 * static_cast<double>(std::min<std::size_t>(item.rows, 23)) + 3;
        for (const auto& note : item.notes) {
            const auto drawn = canvas.find(note);
            ASSERT_TRUE(drawn) << note;
            EXPECT_AT(drawn->top(), noteTop);
            EXPECT_EQ(drawn->grey, 0.35);
            noteTop += 9;
        }
        // The disclaimer heading follows the last note, or the rows, after a 5-point gap.
        EXPECT_AT(canvas.find("SCOPE & DISCLAIMER")->top(), noteTop + 5);
        if (item.total > 40 && item.notPassing > 0) {
            // Only files that do not pass are listed once the batch is over 40.
            EXPECT_TRUE(canvas.find("file-1.pdf"));
            // Because failing files come first, file-(notPassing+1) is the first passing file and
            // must be absent.
            EXPECT_FALSE(canvas.find("file-" + std::to_string(item.notPassing + 1) + ".pdf"));
        }
    }
}

TEST_F(ReceiptRendererTest, FileCellsAreShortenedToTheirColumns)
{
    auto batch = testing::sampleBatch(3, 1);
    // Five outcomes make a code list too long for its 28-point column.
    batch.files[0].outcomes = {testing::outcome(RuleID::fileSize, RuleStatus::fail),
                               testing::outcome(RuleID::pageGeometry, RuleStatus::fail),
                               testing::outcome(RuleID::textLayer, RuleStatus::warning),
                               testing::outcome(RuleID::fonts, RuleStatus::fail),
                               testing::outcome(RuleID::pages, RuleStatus::fail)};
    const std::string longName = "Exhibit-14-Declaration-of-Jane-Doe-in-Support-of-Motion.final.pdf";
    batch.files[1].fileName = longName;
    const std::string noExtension = "Declaration of Jane Doe in Support of the Motion for Summary Judgment";
    batch.files[2].fileName = noExtension;
    const auto canvas = draw(batch);

    const auto codes = canvas.findPrefix("R01 R");
    ASSERT_TRUE(codes);
    EXPECT_NE(codes->text.find(ellipsis), std::string::npos);
    EXPECT_LE(width(codes->text, ReceiptFont::regular, 6.8), 28);
    // Lower bound: the drawn text plus one more digit exceeds 28 minus one font size, so the cut
    // does not drop more than it must.
    EXPECT_GT(width(codes->text + "0", ReceiptFont::regular, 6.8), 28 - 6.8);
    EXPECT_EQ(codes->x, 36 + 238);

    EXPECT_TRUE(canvas.find("file-1.pdf"));
    const auto shortened = canvas.findPrefix("Exhibit-14-");
    ASSERT_TRUE(shortened);
    // A name with an extension is shortened inside its stem and keeps .pdf after the ellipsis; the
    // name column is 104 points wide.
    EXPECT_TRUE(shortened->text.ends_with(ellipsis + ".pdf"));
    EXPECT_LE(width(shortened->text, ReceiptFont::regular, 6.8), 104);
    EXPECT_NE(shortened->text, longName);
    const auto plain = canvas.findPrefix("Declaration of");
    ASSERT_TRUE(plain);
    // Without an extension, the ellipsis ends the text.
    EXPECT_TRUE(plain->text.ends_with(ellipsis));
    EXPECT_LE(width(plain->text, ReceiptFont::regular, 6.8), 104);

    // Right-aligned cells end at their edges.
    const auto size = canvas.find("245.0KB");
    // Size cells right-align to 190 from the left margin; page counts and their caption
    // right-align to 152.
    EXPECT_AT(size->x + width("245.0KB", ReceiptFont::regular, 6.8), 36 + 190);
    const auto pages = canvas.find("12");
    EXPECT_AT(pages->x + width("12", ReceiptFont::regular, 6.8), 36 + 152);
    const auto caption = canvas.find("PAGES");
    EXPECT_AT(caption->x + width("PAGES", ReceiptFont::regular, 6.5), 36 + 152);
}

TEST_F(ReceiptRendererTest, FullestPageStaysOnThePage)
{
    auto spec = testing::sampleSpec();
    // Twelve repeats make every spec text far longer than a line, and the 400-character address
    // cannot fit on one line.
    const std::string words =
        "Requirement text that is long enough to need more lines than it is given here. ";
    std::string longText;
    for (int index = 0; index < 12; ++index) {
        longText += words;
    }
    spec.name = longText;
    spec.source.description = longText;
    spec.source.checkedAt = longText;
    spec.source.document = longText;
    spec.source.section = longText;
    spec.source.url = "https://example.com/" + std::string(400, 'a');
    // Enabling and editing every rule makes the edited-codes line as long as it can be.
    for (auto& rule : spec.rules) {
        rule.enabled = true;
        rule.userModified = true;
    }
    // 60 files with 50 failing fill both table columns to the 46-row cap and add both notes.
    auto batch = testing::sampleBatch(60, 50);
    batch.files[0].conclusion = FileConclusion::couldNotBeDetermined;
    batch.files[0].pageReadFailure = PageReadFailure{4, 1};
    const auto canvas = draw(batch, spec);

    double lastTop = 0;
    for (const auto& text : canvas.texts) {
        lastTop = std::max(lastTop, text.top());
        // Nothing may run past the right margin at 576; one point of slack covers measurement
        // rounding.
        EXPECT_LE(text.x + width(text.text, text.font, text.size), 577) << text.text;
    }
    EXPECT_TRUE(canvas.findPrefix("Check started: "));
    // The check-start line is the lowest text drawn, so it closes the page.
    EXPECT_AT(canvas.findPrefix("Check started: ")->top(), lastTop);
    // Its 7-point line must end on the page, and its top stays at or above 743, 49 points from the
    // bottom edge.
    EXPECT_LE(lastTop + 7, 792);
    EXPECT_LE(lastTop, 743);
}

} // namespace
} // namespace pallowmere
