#pragma once

#include "checking/CheckResults.h"
#include "checking/pdf/PDFDocument.h"
#include "specs/SpecRule.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pallowmere {

// The facts of one page that could be read.
struct PageFacts
{
    PDFPageMetrics metrics; // as displayed: width and height already swapped for quarter turns
    int characterCount = 0; // non-white-space scalars of the page's text; 0 when no rule reads it
    bool hasImage = false;  // an image is reachable from the page's resources

    bool operator==(const PageFacts&) const = default;
};

// Turns one rule of a spec and the facts of one file into exactly one outcome. Stateless; safe to
// call from several threads at once, each with its own context.
namespace RuleRunner {

// The facts of one file, gathered once and read by every rule.
struct Context
{
    std::filesystem::path path; // no rule reads it
    std::string fileName;       // the last path component as the user sees it (UTF-8)
    std::optional<std::int64_t> byteSize;
    // Absent when the file needs an open password, cannot be parsed or cannot be opened.
    std::shared_ptr<const PDFDocument> document;
    PDFEncryptionState encryption = PDFEncryptionState::unreadable;
    std::optional<PDFPermissions> permissions;
    std::vector<PageFacts> pages; // one per page that could be read, in increasing page number
    int expectedPageCount = 0;    // the page count the document reports; 0 without a document
    int loadedPageCount = 0;      // the number of entries in pages
    // Asks the work on this file to stop; a default one only stops when requested.
    StopCheck stop;

    // The document's own page count; absent without a document.
    std::optional<int> pageCount() const;
    // A document whose pages could not all be read, or that reports none.
    bool hasPageReadFailure() const;
};

// The reason of a rule that this version does not evaluate, and of one the spec turns off; also given
// by a file whose check timed out.
inline constexpr std::string_view notSupportedReason = "Not supported in this version.";
inline constexpr std::string_view turnedOffReason = "This rule is turned off in the selected spec.";

// Never throws: every situation becomes an outcome carrying the rule's id and severity.
RuleOutcome evaluate(const SpecRule& rule, const Context& context);

// Whether evaluate() may read the pages' character counts for this rule; a file whose rules never do
// is checked without extracting any page text, which is most of the cost of a page.
bool readsPageText(const SpecRule& rule);

// Whether evaluate() may ask the document for its fonts for this rule.
bool readsFonts(const SpecRule& rule);

// "Page read failure: …" explaining why a page-walking rule could not be decided.
std::string pageReadFailureReason(const Context& context);

// fail for a blocking rule; warning for an advisory, info or unrated one.
RuleStatus failingStatus(const SpecRule& rule);

// The metadata rule, given the rule's two lists of document-information field names.
RuleOutcome evaluateMetadata(const SpecRule& rule, const std::vector<std::string>& requireFields,
                             const std::vector<std::string>& forbidFields, const Context& context);

// Whether any Unicode scalar of one user-perceived character (UTF-8) is above 127.
bool containsNonASCIIScalar(std::string_view character);

} // namespace RuleRunner

} // namespace pallowmere
