/*
 * Turns check results and spec rules into the short English texts and tones that the views show,
 * with numbers formatted by NumberText and lists joined by TextJoin. Every function works from its
 * arguments alone. All source badges rest on one test, courtRulesCount: only a built-in spec whose
 * source was verified by an official document lets its court rules count as court-published, and
 * every rule of any other spec reads as baseline.
 */
#include "ui/Presentation.h"

#include "base/NumberText.h"
#include "base/Overloaded.h"
#include "base/TextJoin.h"

#include <array>
#include <charconv>
#include <string_view>

namespace pallowmere::Presentation {

namespace {

constexpr std::string_view dot = " \u00B7 ";

bool courtRulesCount(const Spec& spec)
{
    // Both conditions must hold: a user-provided spec, or one verified any other way, never has
    // court-published rules, whatever each rule's origin.
    return !spec.isUserProvided && spec.source.verifiedBy == SourceVerification::officialDocument;
}

// The shortest text that reads back to the same double, always with a fraction part ("2.0", "0.5").
std::string shortestWithFraction(double value)
{
    std::array<char, 32> buffer{};
    // std::to_chars without a precision writes the shortest text that reads back to the same
    // value.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::string text(buffer.data(), result.ptr);
    // Text that has a decimal point or an exponent is left alone: 2 becomes "2.0", 0.5 stays "0.5"
    // and 1e+20 stays as written.
    if (text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text;
}

std::string listOrNone(const std::vector<std::string>& items)
{
    // An empty list reads "none"; a metadata rule without required fields shows "Required: none".
    return items.empty() ? std::string("none") : TextJoin::joined(items, ", ");
}

std::string boundOrNone(const std::optional<std::int64_t>& bound)
{
    return bound ? NumberText::integer(*bound) : std::string("none");
}

std::string pageGeometrySummary(const PageGeometryParams& params)
{
    std::vector<std::string> labels;
    labels.reserve(params.allowed.size());
    for (const AllowedPageSize& size : params.allowed) {
        labels.push_back(size.label);
    }
    // For example, sizes labelled A4 and Letter with a tolerance of 2 read "A4, Letter ±2.0 pt ·
    // ", followed by the orientation's text and " orientation".
    return TextJoin::joined(labels, ", ") + " \u00B1" + shortestWithFraction(params.tolerancePt) + " pt" +
           std::string(dot) + std::string(textOf(params.orientation)) + " orientation";
}

std::string fileNameSummary(const FileNameParams& params)
{
    // The length limit always comes first, then "no spaces" only when spaces are forbidden, then
    // the allowed character set, all joined by the dot separator.
    std::vector<std::string> parts{"Max " + NumberText::integer(params.maxLength) + " characters"};
    if (params.forbidSpaces) {
        parts.emplace_back("no spaces");
    }
    parts.push_back(std::string(textOf(params.allowedChars)) + " characters");
    return TextJoin::joined(parts, dot);
}

} // namespace

std::string title(RuleID rule)
{
    // The table is indexed by the rule's enumerator value, so its order must match RuleID's. at()
    // throws std::out_of_range for any value past the eleventh.
    static constexpr std::array<std::string_view, 11> titles{
        "File size",      "Average page size", "Page size and orientation",
        "Encryption",     "Text layer",        "PDF/A",
        "Embedded fonts", "Annotations",       "Document metadata",
        "File name",      "Page count"};
    return std::string(titles.at(static_cast<std::size_t>(rule)));
}

std::string label(RuleStatus status)
{
    switch (status) {
    case RuleStatus::pass:
        return "Pass";
    case RuleStatus::fail:
        return "Fail";
    case RuleStatus::warning:
        return "Warning";
    case RuleStatus::undetermined:
        return "Undetermined";
    case RuleStatus::notExecuted:
        return "Not executed";
    case RuleStatus::notApplicable:
        return "Not applicable";
    }
    // Reached only for a value outside the listed enumerators, which gets an empty string.
    return {};
}

StatusTone tone(RuleStatus status)
{
    switch (status) {
    case RuleStatus::pass:
        return StatusTone::green;
    case RuleStatus::fail:
        return StatusTone::red;
    case RuleStatus::warning:
    // Warning and undetermined share orange; not executed and not applicable fall through to
    // dimmed.
    case RuleStatus::undetermined:
        return StatusTone::orange;
    case RuleStatus::notExecuted:
    case RuleStatus::notApplicable:
        break;
    }
    return StatusTone::dimmed;
}

StatusTone tone(FileConclusion conclusion)
{
    switch (conclusion) {
    case FileConclusion::passesThisSpec:
        return StatusTone::green;
    case FileConclusion::doesNotMatchThisSpec:
        return StatusTone::red;
    case FileConclusion::couldNotBeDetermined:
        return StatusTone::orange;
    case FileConclusion::skipped:
        // A skipped file falls through to dimmed, like any value not listed.
        break;
    }
    return StatusTone::dimmed;
}

std::string sourceBadge(const SpecRule& rule, const Spec& spec)
{
    // A rule of another origin, or any rule of a spec whose court rules do not count, is baseline.
    // Whether the rule is enabled plays no part.
    return courtRulesCount(spec) && rule.origin == RuleOrigin::court ? "Court-published" : "Baseline";
}

std::vector<SpecRule> courtPublishedRules(const Spec& spec)
{
    std::vector<SpecRule> rules;
    // Empty for a spec whose court rules do not count, even when it has enabled court rules.
    if (!courtRulesCount(spec)) {
        return rules;
    }
    for (const SpecRule& rule : spec.rules) {
        if (rule.enabled && rule.origin == RuleOrigin::court) {
            rules.push_back(rule);
        }
    }
    return rules;
}

std::string sourceBadge(const Spec& spec)
{
    // Without an enabled court rule that counts, the spec is baseline. Otherwise a single enabled
    // rule of another origin makes it mixed, and only a spec whose enabled rules are all court
    // rules is "Court-published".
    if (courtPublishedRules(spec).empty()) {
        return "Baseline";
    }
    for (const SpecRule& rule : spec.rules) {
        if (rule.enabled && rule.origin != RuleOrigin::court) {
            return "Court rules + baseline";
        }
    }
    return "Court-published";
}

std::string thresholdSummary(const SpecRule& rule)
{
    // A disabled rule gets this line whatever its parameters.
    if (!rule.enabled) {
        return "Not enabled in this spec";
    }
    // Each alternative of the parameter variant has its own lambda and there is no catch-all, so a
    // new parameter type fails to compile until it gets a summary.
    return std::visit(
        Overloaded{
            [](const FileSizeParams& params) -> std::string {
                if (!params.maxBytes) {
                    return "No size limit";
                }
                // Decimal megabytes: 2,500,000 bytes read "Max 2.5 MB". A missing limit reads "No
                // size limit" instead.
                return "Max " + NumberText::oneDecimal(static_cast<double>(*params.maxBytes) / 1e6) + " MB";
            },
            [](const AveragePageSizeParams&) -> std::string { return "Not supported in this version"; },
            [](const PageGeometryParams& params) { return pageGeometrySummary(params); },
            [](const EncryptionParams&) -> std::string { return "Encrypted files are rejected"; },
            [](const TextLayerParams& params) {
                return "At least " + NumberText::integer(params.minCharsPerPage) + " character(s) per page";
            },
            [](const PdfaParams&) -> std::string { return "Not supported in this version"; },
            [](const FontsParams& params) -> std::string {
                return params.requireEmbedded ? "Fonts must be embedded" : "Embedding not required";
            },
            [](const AnnotationsParams& params) {
                return std::string("Annotations ") + (params.allowAnnotations ? "allowed" : "not allowed") +
                       std::string(dot) + "form fields " +
                       (params.allowFormFields ? "allowed" : "not allowed");
            },
            [](const MetadataParams& params) {
                return "Required: " + listOrNone(params.requireFields) + std::string(dot) +
                       "Forbidden: " + listOrNone(params.forbidFields);
            },
            [](const FileNameParams& params) { return fileNameSummary(params); },
            [](const PagesParams& params) {
                // A missing bound reads "none": a rule with only a maximum of 50 gives "Minimum
                // none · maximum 50".
                return "Minimum " + boundOrNone(params.min) + std::string(dot) + "maximum " +
                       boundOrNone(params.max);
            },
        },
        rule.params);
}

std::string severityBadge(std::optional<Severity> severity)
{
    // A rule without a severity gets this badge.
    if (!severity) {
        return "Not supported";
    }
    switch (*severity) {
    case Severity::blocking:
        return "Blocking";
    case Severity::advisory:
        return "Advisory";
    case Severity::info:
        return "Info";
    }
    return {};
}

std::string pagesText(std::optional<int> pageCount)
{
    return (pageCount ? NumberText::integer(*pageCount) : std::string("\u2014")) + " pages";
}

std::string sizeText(std::optional<std::int64_t> byteSize)
{
    return byteSize ? NumberText::byteSize(*byteSize) : std::string("\u2014");
}

std::vector<std::string> warningCodes(const FileCheckResult& result)
{
    std::vector<std::string> codes;
    for (const RuleOutcome& outcome : result.outcomes) {
        if (outcome.status == RuleStatus::warning) {
            codes.emplace_back(shortCode(outcome.rule));
        }
    }
    return codes;
}

std::vector<TonedText> resultDetails(const FileCheckResult& result)
{
    // Pages and size always come first and are always dimmed, even when both are unknown and read
    // as dashes.
    std::vector<TonedText> details{{pagesText(result.pageCount), StatusTone::dimmed},
                                   {sizeText(result.byteSize), StatusTone::dimmed}};
    if (result.pageReadFailure) {
        details.push_back({"Page read failure", StatusTone::orange});
    }
    // The "Failed: " entry appears only when the result reports failed rule codes, and it lists
    // them with commas.
    if (const std::vector<std::string> failed = result.failedRuleCodes(); !failed.empty()) {
        details.push_back({"Failed: " + TextJoin::joined(failed, ", "), StatusTone::red});
    }
    if (const std::vector<std::string> warned = warningCodes(result); !warned.empty()) {
        details.push_back({"Warnings: " + TextJoin::joined(warned, ", "), StatusTone::orange});
    }
    return details;
}

} // namespace pallowmere::Presentation
