// The rules that judge a file page by page: page geometry, text layer, fonts and annotations.

#include "base/NumberText.h"
#include "checking/RuleEvaluations.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

namespace pallowmere {

namespace {

using RuleEvaluations::evidenceCap;
using RuleEvaluations::makeOutcome;
using RuleRunner::Context;

// Every evidence item in this file is built here, so the fifth member of RuleEvidence is always
// left empty for page rules.
RuleEvidence pageEvidence(EvidenceKind kind, std::optional<int> page, std::optional<std::string> field,
                          std::string detail)
{
    return RuleEvidence{kind, page, std::move(field), std::move(detail), std::nullopt};
}

// The larger of the two differences; not a number when either is.
double sizeDistance(double width, double height, const AllowedPageSize& size)
{
    const double dw = std::fabs(width - size.widthPt);
    const double dh = std::fabs(height - size.heightPt);
    // std::max returns its first argument when either comparison involves NaN, so without this
    // test a NaN height beside a finite width would be hidden as a plain distance.
    if (std::isnan(dw) || std::isnan(dh)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return std::max(dw, dh);
}

// The bounds are inclusive and width is never swapped with height. With a 2 pt tolerance, 612 ×
// 791 matches 612 × 792, but 792 × 612 matches only a size listed in landscape terms.
bool matchesSize(double width, double height, const AllowedPageSize& size, double tolerance)
{
    // Comparisons with a NaN difference are false, so such a page never matches.
    return std::fabs(width - size.widthPt) <= tolerance && std::fabs(height - size.heightPt) <= tolerance;
}

// If a side is NaN, width > height is false: landscape then fails and portrait passes.
bool hasRightOrientation(double width, double height, PageOrientation orientation)
{
    switch (orientation) {
    case PageOrientation::landscape:
        return width > height;
    case PageOrientation::portrait:
        return !(width > height); // a square page is portrait
    case PageOrientation::any:
        break;
    }
    return true;
}

std::string pageGeometryDetail(const PageFacts& page, const PageGeometryParams& params, bool rightOrientation)
{
    const double width = page.metrics.widthPt;
    const double height = page.metrics.heightPt;
    std::string detail = NumberText::oneDecimal(width) + " \u00d7 " + NumberText::oneDecimal(height) +
                         " pt, rotation " + NumberText::integer(page.metrics.rotation);
    if (!params.allowed.empty()) {
        // Among equal distances the earliest size stays the nearest.
        const AllowedPageSize* nearest = &params.allowed.front();
        // Once nearestDistance is NaN nothing compares below it, so a page with a NaN side reports
        // the first allowed size and a NaN distance.
        double nearestDistance = sizeDistance(width, height, *nearest);
        for (const AllowedPageSize& size : params.allowed) {
            const double distance = sizeDistance(width, height, size);
            // With Letter 612 × 792 listed before A4 595.3 × 841.9, a 600 × 800 page is 12 from
            // Letter and 41.9 from A4, so Letter is reported as 12.0 pt away.
            if (distance < nearestDistance) {
                nearest = &size;
                nearestDistance = distance;
            }
        }
        detail += "; nearest allowed " + nearest->label + " is " + NumberText::oneDecimal(nearestDistance) +
                  " pt away";
    }
    // The orientation note is added only when orientation is wrong; a page that fails only on size
    // gets the nearest-size clause alone.
    if (!rightOrientation) {
        detail += "; orientation must be " + std::string(textOf(params.orientation));
    }
    return detail;
}

// How the pages with content divide by text and image, and the evidence of the pages whose text
// layer fails outright.
struct TextLayerTally
{
    // Pages with at least one character or an image, counted only as far as the walk went.
    int contentPages = 0;
    int imageAndTextPages = 0;
    int textOnlyPages = 0;
    std::vector<int> imageOnlyPages; // too few characters, but an image
    // Failures only. Image-only pages are kept apart in imageOnlyPages, because textLayer reports
    // them as undetermined rather than failed.
    std::vector<RuleEvidence> items;
};

// With a minimum of 50 characters: a page with 0 characters and no image is blank, one with 10
// characters and an image goes to imageOnlyPages, one with 10 characters and no image becomes
// evidence, and one with 60 characters is counted by whether it has an image.
TextLayerTally tallyTextLayers(const std::vector<PageFacts>& pages, const TextLayerParams& params)
{
    TextLayerTally tally;
    for (const PageFacts& page : pages) {
        const int number = page.metrics.pageNumber;
        if (page.characterCount == 0 && !page.hasImage) {
            // Blank-page evidence is not capped: the cap is only tested after a page with content.
            if (!params.allowBlankPages) {
                tally.items.push_back(pageEvidence(EvidenceKind::page, number, std::nullopt,
                                                   "Blank page with no text and no image"));
            }
            continue;
        }
        ++tally.contentPages;
        if (page.characterCount < params.minCharsPerPage) {
            if (page.hasImage) {
                tally.imageOnlyPages.push_back(number);
            } else {
                tally.items.push_back(pageEvidence(EvidenceKind::page, number, std::nullopt,
                                                   NumberText::integer(page.characterCount) +
                                                       " characters; minimum is " +
                                                       NumberText::integer(params.minCharsPerPage)));
            }
        } else if (page.hasImage) {
            ++tally.imageAndTextPages;
        } else {
            ++tally.textOnlyPages;
        }
        // Stopping early leaves the counts covering only the pages walked. This does not matter,
        // because textLayer returns the failure as soon as items is non-empty and never reads the
        // counts.
        if (tally.items.size() >= evidenceCap) {
            break;
        }
    }
    return tally;
}

// Appends one item per annotation type on the page that the spec does not allow, with its count, in
// the order of the types' Unicode scalars, while there is room under the evidence cap.
void appendDisallowedAnnotations(const PDFAnnotationTypes& types, int pageNumber,
                                 const AnnotationsParams& params, std::vector<RuleEvidence>& items)
{
    // std::map orders UTF-8 keys bytewise, which is the order of their Unicode scalars.
    std::map<std::string, std::int64_t> counted;
    for (const std::optional<std::string>& type : types) {
        // An annotation without a type is counted as "Unknown" and then judged like any other
        // non-link annotation.
        const std::string name = type.value_or("Unknown");
        // Link is always allowed, Widget follows allowFormFields, and every other type follows
        // allowAnnotations.
        const bool allowed =
            name == "Link" || (name == "Widget" ? params.allowFormFields : params.allowAnnotations);
        if (!allowed) {
            // Repeated types collapse into one entry. Three Highlights and one Ink on a page give
            // "Highlight × 3" and then "Ink × 1".
            ++counted[name];
        }
    }
    for (const auto& [name, total] : counted) {
        // Room is checked before each push, so a page with many disallowed types fills the list
        // exactly to the cap and drops the rest.
        if (items.size() >= evidenceCap) {
            return;
        }
        items.push_back(pageEvidence(EvidenceKind::page, pageNumber, name,
                                     name + " \u00d7 " + NumberText::integer(total)));
    }
}

// A rule that found nothing wrong passes, unless pages could not be read: then it is undetermined.
RuleOutcome passWhenFullyRead(const SpecRule& rule, const Context& context, RuleEvidence passEvidence)
{
    // verdict reaches this only when there are no violations, so concrete evidence of a violation
    // outranks an incomplete read.
    if (context.hasPageReadFailure()) {
        return RuleEvaluations::pageReadFailureOutcome(rule, context);
    }
    return makeOutcome(rule, RuleStatus::pass, {std::move(passEvidence)});
}

// The close of a page-walking rule: any violation fails it.
RuleOutcome verdict(const SpecRule& rule, const Context& context, std::vector<RuleEvidence> violations,
                    std::string failureReason, RuleEvidence passEvidence)
{
    // The status is fail or warning, depending on the rule's severity.
    if (!violations.empty()) {
        return makeOutcome(rule, RuleRunner::failingStatus(rule), std::move(violations),
                           std::move(failureReason));
    }
    return passWhenFullyRead(rule, context, std::move(passEvidence));
}

} // namespace

namespace RuleEvaluations {

RuleOutcome pageGeometry(const SpecRule& rule, const PageGeometryParams& params, const Context& context)
{
    if (auto missing = missingDocumentOutcome(rule, context)) {
        return std::move(*missing);
    }
    std::vector<RuleEvidence> items;
    // Only pages that could be read are walked. Unread pages show up through hasPageReadFailure,
    // which turns a clean walk into undetermined.
    for (const PageFacts& page : context.pages) {
        const double width = page.metrics.widthPt;
        const double height = page.metrics.heightPt;
        // With an empty allowed list no page matches, so every page is reported, and its detail
        // has no nearest-size clause.
        const bool matches = std::any_of(params.allowed.begin(), params.allowed.end(), [&](const auto& size) {
            return matchesSize(width, height, size, params.tolerancePt);
        });
        const bool rightOrientation = hasRightOrientation(width, height, params.orientation);
        if (matches && rightOrientation) {
            continue;
        }
        items.push_back(pageEvidence(EvidenceKind::pageGeometry, page.metrics.pageNumber, std::nullopt,
                                     pageGeometryDetail(page, params, rightOrientation)));
        if (items.size() >= evidenceCap) {
            break;
        }
    }
    return verdict(rule, context, std::move(items), "One or more pages do not match an allowed size.",
                   pageEvidence(EvidenceKind::pageGeometry, std::nullopt, std::nullopt,
                                "All pages match an allowed size."));
}

RuleOutcome textLayer(const SpecRule& rule, const TextLayerParams& params, const Context& context)
{
    if (auto missing = missingDocumentOutcome(rule, context)) {
        return std::move(*missing);
    }
    TextLayerTally tally = tallyTextLayers(context.pages, params);
    // Failing pages are decided first, so a page read failure cannot hide a page already known to
    // fail.
    if (!tally.items.empty()) {
        return makeOutcome(rule, RuleRunner::failingStatus(rule), std::move(tally.items),
                           "One or more pages have no usable text layer.");
    }
    if (context.hasPageReadFailure()) {
        return pageReadFailureOutcome(rule, context);
    }
    // The contentPages guard keeps a file of only blank pages away from this branch; it falls
    // through to the pass at the imageOnlyPages check instead.
    if (tally.contentPages > 0 && tally.imageAndTextPages == tally.contentPages) {
        return makeOutcome(
            rule, RuleStatus::undetermined,
            {pageEvidence(EvidenceKind::field, std::nullopt, "textLayer",
                          "Every page contains an image and a text layer.")},
            "Every page contains an image and a text layer. Pallowmere cannot tell whether the text "
            "was added by OCR to a scanned document, which this rule may not allow.");
    }
    // This is reached only when every page was read, so the last entry in pages is the document's
    // last page. For example, five pages with pages 1 to 4 text-only and page 5 image-only pass.
    // If page 3 also held an image, the text-only count would be 3, not 4, and the result would be
    // undetermined.
    if (tally.imageOnlyPages.size() == 1 && !context.pages.empty() &&
        tally.imageOnlyPages.front() == context.pages.back().metrics.pageNumber && tally.textOnlyPages > 0 &&
        tally.textOnlyPages == tally.contentPages - 1) {
        return makeOutcome(rule, RuleStatus::pass,
                           {pageEvidence(EvidenceKind::page, tally.imageOnlyPages.front(), std::nullopt,
                                         "No text layer; the last page may be a scanned signature page.")},
                           "The last page has no text layer. It may be a scanned signature page, which some "
                           "courts allow; confirm the rule for this filing.");
    }
    // No image-only pages means every content page has enough text, with or without images, and
    // every blank page is allowed.
    if (tally.imageOnlyPages.empty()) {
        return makeOutcome(rule, RuleStatus::pass,
                           {pageEvidence(EvidenceKind::page, std::nullopt, std::nullopt,
                                         "Every page has a text layer or is an allowed blank page.")});
    }
    // items is empty at this point, because any failure returned above, so the evidence is only
    // these image-only pages, capped at evidenceCap.
    const std::size_t shown = std::min(tally.imageOnlyPages.size(), evidenceCap);
    for (std::size_t i = 0; i < shown; ++i) {
        tally.items.push_back(pageEvidence(EvidenceKind::page, tally.imageOnlyPages[i], std::nullopt,
                                           "No text layer; page contains an image"));
    }
    return makeOutcome(
        rule, RuleStatus::undetermined, std::move(tally.items),
        "One or more pages have no text layer. Pallowmere cannot verify a scanned page, so the "
        "result is undetermined rather than a failure.");
}

RuleOutcome fonts(const SpecRule& rule, const FontsParams& params, const Context& context)
{
    if (auto missing = missingDocumentOutcome(rule, context)) {
        return std::move(*missing);
    }
    // When embedding is not required, fonts are never scanned, which matches readsFonts returning
    // false for this rule.
    if (!params.requireEmbedded) {
        return makeOutcome(rule, RuleStatus::notApplicable, {}, "This spec does not require embedded fonts.");
    }
    const std::vector<PDFFontUsage> found = context.document->scanFonts(context.stop);
    // A scan cut short lists only some fonts, so its result says nothing.
    if (context.stop.stopRequested()) {
        return cancelledOutcome(rule);
    }
    // Character counts are reliable here because readsPageText is true for any rule that reads
    // fonts. No fonts together with no text passes, unless pages could not be read.
    if (found.empty()) {
        const bool hasText = std::any_of(context.pages.begin(), context.pages.end(),
                                         [](const PageFacts& page) { return page.characterCount > 0; });
        if (hasText) {
            return makeOutcome(rule, RuleStatus::undetermined, {},
                               "Text is present but no font resources could be inspected, so font embedding "
                               "could not be verified.");
        }
        return passWhenFullyRead(
            rule, context,
            pageEvidence(EvidenceKind::field, std::nullopt, "fonts", "No font resources found."));
    }
    std::vector<RuleEvidence> items;
    for (const PDFFontUsage& font : found) {
        if (font.isEmbedded) {
            continue;
        }
        std::string detail = font.baseFont + " is not embedded";
        // A font without a FontDescriptor still counts as a violation; it only gets a fuller
        // explanation.
        if (!font.hasFontDescriptor) {
            detail += " (no FontDescriptor; standard font, usually safe to render)";
        }
        // The evidence points at the first page that uses the font, and the font's name goes in
        // the field slot.
        items.push_back(pageEvidence(EvidenceKind::page, font.firstPage, font.baseFont, std::move(detail)));
        if (items.size() >= evidenceCap) {
            break;
        }
    }
    // The pass text counts every font found, not just the ones checked before the cap.
    return verdict(rule, context, std::move(items), "One or more fonts are not embedded.",
                   pageEvidence(EvidenceKind::field, std::nullopt, "fonts",
                                NumberText::integer(static_cast<std::int64_t>(found.size())) +
                                    " font(s) found; all are embedded."));
}

RuleOutcome annotations(const SpecRule& rule, const AnnotationsParams& params, const Context& context)
{
    if (auto missing = missingDocumentOutcome(rule, context)) {
        return std::move(*missing);
    }
    std::vector<RuleEvidence> items;
    // This walks the document directly rather than context.pages. The callback gets 1-based page
    // numbers and reports whether there is still room under the evidence cap.
    const bool finished = context.document->forEachPage(context.stop, [&](int number) {
        // A page whose annotation types come back empty-handed adds nothing.
        if (const std::optional<PDFAnnotationTypes> types = context.document->annotationTypes(number - 1)) {
            appendDisallowedAnnotations(*types, number, params, items);
        }
        return items.size() < evidenceCap;
    });
    // A false return from forEachPage is treated as cancellation, and any evidence gathered so far
    // is dropped.
    if (!finished) {
        return cancelledOutcome(rule);
    }
    return verdict(rule, context, std::move(items),
                   "The file contains annotations or form fields that this spec does not allow.",
                   pageEvidence(EvidenceKind::page, std::nullopt, std::nullopt,
                                "No disallowed annotations or form fields."));
}

} // namespace RuleEvaluations

} // namespace pallowmere
