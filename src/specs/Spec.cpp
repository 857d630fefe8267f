/*
 * Queries over one loaded Spec: a copy marked as user-provided, lookup of a rule by id, the checks
 * that are not performed, and a one-line count of where rules come from. Each query scans the
 * rules vector in order. The spec id is compared with one fixed id to add a court-specific item.
 */
#include "specs/Spec.h"

#include "base/NumberText.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pallowmere {
namespace {

constexpr std::string_view cacdSpecID = "us-cacd-efiling";

// These are appended for every spec, after the rule- and spec-specific items and in this order.
constexpr std::array<std::string_view, 6> alwaysNotChecked{
    "Redaction quality, including text left underneath black boxes",
    "Signature fields",
    "Page numbering",
    "Exhibit numbering and labels",
    "Whether a file contains only one document",
    "OCR quality",
};

std::string countText(std::size_t count)
{
    return NumberText::integer(static_cast<std::int64_t>(count));
}

bool holdsRule(const std::vector<SpecRule>& rules, RuleID id)
{
    for (const SpecRule& rule : rules) {
        if (rule.id == id) {
            return true;
        }
    }
    return false;
}

} // namespace

Spec Spec::markedUserProvided() const
{
    Spec copy = *this;
    copy.isUserProvided = true;
    return copy;
}

std::optional<SpecRule> Spec::rule(RuleID ruleID) const
{
    for (const SpecRule& candidate : rules) {
        if (candidate.id == ruleID) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::vector<std::string> Spec::notCheckedItems() const
{
    std::vector<std::string> items;
    // R02 and R06 are listed whenever the spec holds them, enabled or not, since holdsRule ignores
    // the enabled flag.
    if (holdsRule(rules, RuleID::averagePageSize)) {
        items.emplace_back("R02 average page size");
    }
    if (holdsRule(rules, RuleID::pdfa)) {
        items.emplace_back("R06 PDF/A conformance");
    }
    if (id == cacdSpecID) {
        items.emplace_back("CACD typography limits (28 lines per page, first-line margin, double spacing, "
                           "minimum font size, left/right/bottom margins)");
    }
    for (std::string_view item : alwaysNotChecked) {
        items.emplace_back(item);
    }
    return items;
}

std::string Spec::ruleOriginSummary() const
{
    // Court origin only counts where the court's own document backs the built-in spec.
    const bool courtCounts = !isUserProvided && source.verifiedBy == SourceVerification::officialDocument;
    std::size_t court = 0;
    std::size_t baseline = 0;
    std::size_t notRun = 0;
    for (const SpecRule& candidate : rules) {
        // A disabled rule counts as not run whatever its origin. An enabled court rule counts as
        // baseline unless courtCounts holds.
        if (!candidate.enabled) {
            ++notRun;
        } else if (courtCounts && candidate.origin == RuleOrigin::court) {
            ++court;
        } else {
            ++baseline;
        }
    }

    constexpr std::string_view separator = " \u00B7 ";
    std::string summary;
    // The court part appears only when nonzero, while baseline always appears. Example: 0 court, 3
    // baseline and 1 disabled rule give "3 baseline · 1 not run in this spec".
    if (court > 0) {
        summary += countText(court) + " court-published";
        summary += separator;
    }
    summary += countText(baseline) + " baseline";
    if (notRun > 0) {
        summary += separator;
        summary += countText(notRun) + " not run in this spec";
    }
    return summary;
}

} // namespace pallowmere
