/*
 * Lays out a one-page receipt on a ReceiptCanvas by drawing sections from the top of the page
 * down. Each section function takes the y at which it starts and returns the y just below what it
 * drew, and drawReceipt passes that value from one section to the next, so the order of the calls
 * is the order on the page. The y values here are distances from the top of the page. The direct
 * canvas.line and canvas.link calls expect bottom-origin coordinates, so they subtract from
 * pageHeight. render wraps the layout in a PDFReceiptCanvas and returns the finished bytes.
 */
#include "receipts/ReceiptRenderer.h"

#include "base/NumberText.h"
#include "base/TextJoin.h"
#include "base/WebAddress.h"
#include "receipts/FileNameParts.h"
#include "receipts/PDFReceiptCanvas.h"
#include "receipts/ReceiptDateFormat.h"
#include "receipts/ReceiptText.h"

#include <algorithm>
#include <cstddef>

namespace pallowmere::ReceiptRenderer {

namespace {

using ReceiptText::black;
using ReceiptText::columnLeft;
using ReceiptText::drawSectionLabel;
using ReceiptText::drawText;
using ReceiptText::drawWrapped;
using ReceiptText::mutedGrey;

// Right edge of the text column, used by the header rule and by the right-aligned generation date.
constexpr double columnRight = 576;
// X shift of the second column in both the rule counts and the file table.
constexpr double secondColumnOffset = 270;
constexpr double headerRuleGrey = 0.7;
constexpr double headerRuleWidth = 0.5;

// Rule counts fill columns of six rows, so rule index 7 lands in column 1, row 1, which is x =
// columnLeft + 270 and y = start + 9.
constexpr int ruleRowsPerColumn = 6;
constexpr double ruleRowHeight = 9;

// With more than 40 files only the files that did not pass are listed; at most 46 rows are drawn,
// 23 per column, which makes two columns at most.
constexpr std::size_t allFilesListedUpTo = 40;
constexpr std::size_t maximumShownRows = 46;
constexpr std::size_t fileRowsPerColumn = 23;
constexpr double fileRowHeight = 8.5;
// These widths and offsets are measured from the left edge of a table column, so the same values
// serve both columns.
constexpr double fileNameWidth = 104;
constexpr double pagesRightEdge = 152;
constexpr double sizeRightEdge = 190;
// Left x of the RESULT cell, whereas pagesRightEdge and sizeRightEdge are the right ends of
// right-aligned cells.
constexpr double resultOffset = 198;
constexpr double failedOffset = 238;
constexpr double failedCodesWidth = 28;
constexpr double tableCaptionSize = 6.5;

// A middle dot with a space on either side, used between items on one line.
constexpr std::string_view separator = " \u00B7 ";
// An em dash is drawn in any cell whose value is missing.
constexpr std::string_view absentValue = "\u2014";

constexpr std::string_view disclaimer =
    "This receipt records a read-only check performed by Pallowmere at the time shown. No input file was "
    "modified. It is not legal advice and does not guarantee acceptance by the receiving party. Requirements "
    "may change; verify against the recipient's current instructions before submission.";

// Tally of one rule's non-passing outcomes across every file of the batch, labelled with the
// rule's short code.
struct RuleStat
{
    std::string code;
    std::int64_t fail = 0;
    std::int64_t warning = 0;
    std::int64_t undetermined = 0;
};

using NumberText::integer;

// Uses decimal units: below 1,000,000 bytes the value is divided by 1000 and labelled KB,
// otherwise it is divided by 1,000,000 and labelled MB; 1,500 bytes gives oneDecimal(1.5) followed
// by "KB".
std::string cellSizeText(std::int64_t bytes)
{
    const auto value = static_cast<double>(bytes);
    return value < 1'000'000 ? NumberText::oneDecimal(value / 1000) + "KB"
                             : NumberText::oneDecimal(value / 1'000'000) + "MB";
}

std::string_view resultText(FileConclusion conclusion)
{
    switch (conclusion) {
    case FileConclusion::passesThisSpec:
        return "PASS";
    case FileConclusion::doesNotMatchThisSpec:
        return "FAIL";
    case FileConclusion::couldNotBeDetermined:
        return "UNDET";
    case FileConclusion::skipped:
        return "SKIP";
    }
    // Reached only by a value outside the four listed conclusions.
    return "SKIP";
}

// Files that have no outcome for the rule are skipped, and pass, not-executed and not-applicable
// outcomes add nothing, so the three counts can sum to fewer than the number of files.
RuleStat ruleStat(RuleID rule, const BatchResult& batch)
{
    RuleStat stat{std::string(shortCode(rule))};
    for (const auto& file : batch.files) {
        const RuleOutcome* outcome = file.findOutcome(rule);
        if (!outcome) {
            continue;
        }
        switch (outcome->status) {
        case RuleStatus::fail:
            ++stat.fail;
            break;
        case RuleStatus::warning:
            ++stat.warning;
            break;
        case RuleStatus::undetermined:
            ++stat.undetermined;
            break;
        case RuleStatus::pass:
        case RuleStatus::notExecuted:
        case RuleStatus::notApplicable:
            break;
        }
    }
    return stat;
}

// Keeps the extension visible behind one ellipsis.
std::string shortenedFileName(ReceiptCanvas& canvas, const std::string& fileName)
{
    // The whole name is kept when it fits the 104-point cell at cell font size.
    if (canvas.width(fileName, ReceiptFont::regular, ReceiptText::cellFontSize) <= fileNameWidth) {
        return fileName;
    }
    const auto parts = FileNameParts::split(fileName);
    std::string suffix(ReceiptText::ellipsis);
    if (!parts.extension.empty()) {
        suffix += "." + parts.extension;
    }
    // The prefix of the base name is chosen so that it plus the ellipsis and extension fits the
    // cell, giving a shape like "prefix….pdf".
    const auto base = ReceiptText::longestPrefixFitting(canvas, parts.base, suffix, ReceiptFont::regular,
                                                        ReceiptText::cellFontSize, fileNameWidth);
    return std::string(base) + suffix;
}

void drawRightAligned(ReceiptCanvas& canvas, const std::string& text, ReceiptFont font, double grey,
                      double rightEdge, double top, double size)
{
    // Starts the text at the right edge minus its measured width, so it ends exactly at rightEdge.
    drawText(canvas, text, font, grey, rightEdge - canvas.width(text, font, size), top, size);
}

// The caption positions use the same offsets as drawFileRow, so each caption sits over its cell.
void drawTableHeader(ReceiptCanvas& canvas, double x, double top)
{
    drawText(canvas, "FILE", ReceiptFont::bold, mutedGrey, x, top, tableCaptionSize);
    drawRightAligned(canvas, "PAGES", ReceiptFont::regular, mutedGrey, x + pagesRightEdge, top,
                     tableCaptionSize);
    drawRightAligned(canvas, "SIZE", ReceiptFont::regular, mutedGrey, x + sizeRightEdge, top,
                     tableCaptionSize);
    drawText(canvas, "RESULT", ReceiptFont::bold, mutedGrey, x + resultOffset, top, tableCaptionSize);
    drawText(canvas, "FAILED", ReceiptFont::bold, mutedGrey, x + failedOffset, top, tableCaptionSize);
}

void drawFileRow(ReceiptCanvas& canvas, const FileCheckResult& file, double x, double top)
{
    constexpr double size = ReceiptText::cellFontSize;
    drawText(canvas, shortenedFileName(canvas, file.fileName), ReceiptFont::regular, black, x, top, size);
    // A missing page count or byte size shows the em dash rather than a zero.
    const std::string pages = file.pageCount ? integer(*file.pageCount) : std::string(absentValue);
    drawRightAligned(canvas, pages, ReceiptFont::regular, black, x + pagesRightEdge, top, size);
    const std::string bytes = file.byteSize ? cellSizeText(*file.byteSize) : std::string(absentValue);
    drawRightAligned(canvas, bytes, ReceiptFont::regular, black, x + sizeRightEdge, top, size);
    drawText(canvas, std::string(resultText(file.conclusion)), ReceiptFont::bold, black, x + resultOffset,
             top, size);
    const auto codes = file.failedRuleCodes();
    // Failed rule codes are joined with spaces and then cut to 28 points, so long lists end
    // truncated.
    const std::string failed = codes.empty() ? std::string(absentValue) : TextJoin::joined(codes, " ");
    drawText(canvas, ReceiptText::truncated(canvas, failed, failedCodesWidth), ReceiptFont::regular, black,
             x + failedOffset, top, size);
}

double drawHeader(const ReceiptSnapshot& snapshot, ReceiptCanvas& canvas)
{
    // The header's text sits at fixed distances from the top; only the rule and the returned 105
    // tie it to the sections below.
    drawText(canvas, "Pallowmere \u2014 Pre-filing Spec Check", ReceiptFont::bold, black, columnLeft, 34, 15);
    drawText(canvas, "This receipt records a read-only check. No file was modified.", ReceiptFont::regular,
             black, columnLeft, 54, 9);
    // A rule 69 points below the top of the page, converted to the bottom-origin coordinates that
    // canvas.line uses.
    canvas.line(columnLeft, pageHeight - 69, columnRight, pageHeight - 69, headerRuleGrey, headerRuleWidth);
    drawText(canvas, "Receipt number " + snapshot.receiptNumber, ReceiptFont::bold, black, columnLeft, 78,
             8.5);
    drawRightAligned(canvas, "Generated " + ReceiptDateFormat::receiptDateString(snapshot.generatedAt),
                     ReceiptFont::regular, black, columnRight, 78, 8.5);
    drawText(canvas, "Pallowmere " + snapshot.appVersion + std::string(separator) + snapshot.osVersion,
             ReceiptFont::regular, black, columnLeft, 90, 8);
    return 105;
}

double drawSpecSection(const Spec& spec, ReceiptCanvas& canvas, double top)
{
    drawSectionLabel(canvas, "SPEC", top);
    double y = top + 12;
    // drawWrapped's result is added to y, so what follows starts below however many lines the
    // wrapped text took.
    y += drawWrapped(canvas, spec.name, ReceiptFont::bold, 2, black, y, 9);
    drawText(canvas, spec.issuer, ReceiptFont::regular, black, columnLeft, y, 8.5);
    y += 11;
    // Only the first eight characters of the content hash are shown here; the full hash appears
    // under VERIFICATION.
    drawText(canvas,
             "Version " + spec.version + std::string(separator) + "contentHash " +
                 spec.contentHash.substr(0, 8),
             ReceiptFont::regular, black, columnLeft, y, 8);
    y += 11;
    const SpecSource& source = spec.source;
    y += drawWrapped(canvas, source.description, ReceiptFont::regular, 2, black, y, 7.5);
    y += drawWrapped(canvas,
                     "Source: " + std::string(textOf(source.verifiedBy)) + std::string(separator) +
                         "checkedAt " + source.checkedAt,
                     ReceiptFont::regular, 2, black, y, 7.5);
    // Document, section and address are shown only for a source verified by an official document.
    const bool official = source.verifiedBy == SourceVerification::officialDocument;
    if (official && source.document) {
        y += drawWrapped(canvas, "Document: " + *source.document, ReceiptFont::regular, 2, black, y, 7);
    }
    if (official && source.section) {
        y += drawWrapped(canvas, "Section: " + *source.section, ReceiptFont::regular, 2, black, y, 7);
    }
    // An address from a spec file is shown when it parses, but only an http or https one is linked.
    if (official && source.url && WebAddress::parses(*source.url)) {
        const double height = drawWrapped(canvas, *source.url, ReceiptFont::regular, 2, black, y, 6.5);
        if (WebAddress::isLinkable(*source.url)) {
            // The link covers the drawn address: its bottom is pageHeight − y − height, so with y
            // = 200 and height 8 it starts at pageHeight − 208, and its height is at least 1 point
            // even when the text took none.
            canvas.link(*source.url, ReceiptRect{columnLeft, pageHeight - y - height,
                                                 ReceiptText::columnWidth, std::max(height, 1.0)});
        }
        y += height;
    }
    // Five points of space separate each section from the next.
    return y + 5;
}

double drawSourceSummary(const Spec& spec, ReceiptCanvas& canvas, double top)
{
    drawSectionLabel(canvas, "SOURCE SUMMARY", top);
    double y = top + 11;
    std::int64_t court = 0;
    std::int64_t notCourt = 0;
    std::int64_t user = 0;
    std::vector<std::string> editedCodes;
    // Disabled rules are left out of every count here. Any origin other than court counts as
    // Baseline, so user rules appear both in Baseline and in User: three court rules, one user
    // rule and two others read "Court-published 3 · Baseline 3 · User 1".
    for (const SpecRule& rule : spec.rules) {
        if (!rule.enabled) {
            continue;
        }
        (rule.origin == RuleOrigin::court ? court : notCourt) += 1;
        if (rule.origin == RuleOrigin::user) {
            ++user;
        }
        // Edited codes are gathered in spec order, from enabled rules only.
        if (rule.userModified) {
            editedCodes.emplace_back(shortCode(rule.id));
        }
    }
    std::vector<std::string> parts{"Court-published " + integer(court), "Baseline " + integer(notCourt)};
    if (user > 0) {
        parts.push_back("User " + integer(user));
    }
    parts.push_back("Edited by you " + integer(static_cast<std::int64_t>(editedCodes.size())));
    drawText(canvas, TextJoin::joined(parts, separator), ReceiptFont::regular, black, columnLeft, y, 8);
    y += 11;
    if (!editedCodes.empty()) {
        drawText(canvas, "Edited by you: " + TextJoin::joined(editedCodes, ", "), ReceiptFont::regular, black,
                 columnLeft, y, 7.5);
        y += 10;
    }
    return y + 5;
}

double drawInput(const BatchResult& batch, ReceiptCanvas& canvas, double top)
{
    drawSectionLabel(canvas, "INPUT", top);
    double y = top + 11;
    drawText(canvas,
             integer(static_cast<std::int64_t>(batch.files.size())) + " files" + std::string(separator) +
                 integer(batch.totalPages()) + " pages" + std::string(separator) +
                 NumberText::byteSize(batch.totalBytes()),
             ReceiptFont::regular, black, columnLeft, y, 8);
    // Totals come from the batch's own totalPages and totalBytes, and the byte total is formatted
    // by NumberText::byteSize, not by the table's cellSizeText.
    y += 13;
    // Only files concluded undetermined are "marked UNDET": a file with a page-read failure that
    // also failed a blocking rule is concluded FAIL.
    const auto undeterminedReadFailures =
        std::count_if(batch.files.begin(), batch.files.end(), [](const FileCheckResult& file) {
            return file.pageReadFailure && file.conclusion == FileConclusion::couldNotBeDetermined;
        });
    // The extra line, and the 9 points it takes, appear only when at least one such file exists.
    if (undeterminedReadFailures > 0) {
        drawText(canvas,
                 "Page read failures: " + integer(undeterminedReadFailures) + " file(s) marked UNDET.",
                 ReceiptFont::regular, mutedGrey, columnLeft, y, 7.5);
        y += 9;
    }
    return y;
}

double drawConclusions(const BatchResult& batch, ReceiptCanvas& canvas, double top)
{
    drawSectionLabel(canvas, "CONCLUSIONS", top);
    const double y = top + 11;
    drawText(canvas,
             "PASS " + integer(batch.passedCount()) + std::string(separator) + "FAIL " +
                 integer(batch.failedCount()) + std::string(separator) + "UNDET " +
                 integer(batch.undeterminedCount()) + std::string(separator) + "SKIP " +
                 integer(batch.skippedCount()),
             ReceiptFont::bold, black, columnLeft, y, 8);
    // The four counts come from the batch's own counters and are not recomputed from the file
    // list.
    return y + 13;
}

double drawRuleCounts(const ReceiptSnapshot& snapshot, ReceiptCanvas& canvas, double top)
{
    drawSectionLabel(canvas, "RULE COUNTS", top);
    const double y = top + 11;
    const auto& rules = snapshot.spec.rules;
    // Every rule in the spec gets a row, disabled ones included, because the loop does not check
    // enabled.
    for (std::size_t index = 0; index < rules.size(); ++index) {
        const RuleStat stat = ruleStat(rules[index].id, snapshot.batch);
        const auto column = static_cast<double>(index / ruleRowsPerColumn);
        const auto row = static_cast<double>(index % ruleRowsPerColumn);
        drawText(canvas,
                 stat.code + "  fail " + integer(stat.fail) + std::string(separator) + "warn " +
                     integer(stat.warning) + std::string(separator) + "undet " + integer(stat.undetermined),
                 ReceiptFont::regular, black, columnLeft + secondColumnOffset * column,
                 y + ruleRowHeight * row, 7.5);
    }
    // The section is as tall as its first column: at most six rows, and none at all for a spec
    // without rules, in which case only the 5-point gap is added.
    const auto rows = std::min<std::size_t>(rules.size(), ruleRowsPerColumn);
    return y + ruleRowHeight * static_cast<double>(rows) + 5;
}

double drawFiles(const BatchResult& batch, ReceiptCanvas& canvas, double top)
{
    drawSectionLabel(canvas, "FILES", top);
    double y = top + 11;
    // Example: with 50 files of which 3 did not pass, only those 3 are listed under one header and
    // "Full list: 50 files checked" follows; with 30 files all 30 are listed, rows 23 to 29 going
    // to the second column under a second header.
    const bool onlyNotPassing = batch.files.size() > allFilesListedUpTo;
    std::vector<const FileCheckResult*> listed;
    for (const auto& file : batch.files) {
        if (!onlyNotPassing || file.conclusion != FileConclusion::passesThisSpec) {
            listed.push_back(&file);
        }
    }
    const std::size_t shown = std::min(listed.size(), maximumShownRows);
    drawTableHeader(canvas, columnLeft, y);
    if (shown > fileRowsPerColumn) {
        drawTableHeader(canvas, columnLeft + secondColumnOffset, y);
    }
    y += 8;
    for (std::size_t index = 0; index < shown; ++index) {
        const auto column = static_cast<double>(index / fileRowsPerColumn);
        const auto row = static_cast<double>(index % fileRowsPerColumn);
        drawFileRow(canvas, *listed[index], columnLeft + secondColumnOffset * column,
                    y + fileRowHeight * row);
    }
    // The y advance counts only the first column's rows, which is never shorter than the second.
    y += fileRowHeight * static_cast<double>(std::min(shown, fileRowsPerColumn)) + 3;
    // The notes below appear only when the list was filtered; with 40 files or fewer the table
    // stands alone.
    if (onlyNotPassing) {
        if (listed.empty()) {
            drawText(canvas, "No failed files.", ReceiptFont::regular, mutedGrey, columnLeft, y, 7);
            y += 9;
        } else if (shown < listed.size()) {
            // Shown when more than 46 files did not pass, stating how many of them are missing
            // from the table.
            drawText(canvas,
                     "Showing " + integer(static_cast<std::int64_t>(shown)) + " of " +
                         integer(static_cast<std::int64_t>(listed.size())) + " failed files.",
                     ReceiptFont::regular, mutedGrey, columnLeft, y, 7);
            y += 9;
        }
        drawText(canvas,
                 "Full list: " + integer(static_cast<std::int64_t>(batch.files.size())) +
                     " files checked, see the app for details.",
                 ReceiptFont::regular, mutedGrey, columnLeft, y, 7);
        y += 9;
    }
    return y + 5;
}

double drawScope(ReceiptCanvas& canvas, double top)
{
    drawSectionLabel(canvas, "SCOPE & DISCLAIMER", top);
    double y = top + 11;
    // drawWrapped's results advance y, so the second sentence starts below however many lines the
    // disclaimer took.
    y += drawWrapped(canvas, disclaimer, ReceiptFont::regular, 4, mutedGrey, y, 7);
    y += drawWrapped(canvas, "PASS = no blocking rule failed; not a court acceptance.", ReceiptFont::regular,
                     1, mutedGrey, y, 7);
    return y + 5;
}

void drawVerification(const ReceiptSnapshot& snapshot, ReceiptCanvas& canvas, double top)
{
    // The last section on the page, so it returns nothing; it shows the spec's full hash and
    // version and when the check started, each on its own 9-point line.
    drawSectionLabel(canvas, "VERIFICATION", top);
    double y = top + 11;
    for (const std::string& line :
         {"Spec SHA-256: " + snapshot.spec.contentHash, "Spec version: " + snapshot.spec.version,
          "Check started: " + ReceiptDateFormat::receiptDateString(snapshot.batch.startedAt)}) {
        drawText(canvas, line, ReceiptFont::regular, black, columnLeft, y, 7);
        y += 9;
    }
}

} // namespace

// The order of these calls is the order of the sections on the page, since each starts at the y
// the previous one returned.
void drawReceipt(const ReceiptSnapshot& snapshot, ReceiptCanvas& canvas)
{
    double y = drawHeader(snapshot, canvas);
    y = drawSpecSection(snapshot.spec, canvas, y);
    y = drawSourceSummary(snapshot.spec, canvas, y);
    y = drawInput(snapshot.batch, canvas, y);
    y = drawConclusions(snapshot.batch, canvas, y);
    y = drawRuleCounts(snapshot, canvas, y);
    y = drawFiles(snapshot.batch, canvas, y);
    y = drawScope(canvas, y);
    drawVerification(snapshot, canvas, y);
}

std::vector<std::uint8_t> render(const BatchResult& batch, const Spec& spec, const std::string& receiptNumber,
                                 std::chrono::system_clock::time_point generatedAt,
                                 const std::string& appVersion, const std::string& osVersion)
{
    // The constructor throws ReceiptRenderError when fonts or the PDF surface are unavailable, and
    // finish throws it when cairo reports a failure, so a failed render never returns partial
    // bytes.
    PDFReceiptCanvas canvas(pageWidth, pageHeight);
    drawReceipt(ReceiptSnapshot{batch, spec, receiptNumber, generatedAt, appVersion, osVersion}, canvas);
    return canvas.finish();
}

} // namespace pallowmere::ReceiptRenderer
