#pragma once

#include "checking/CheckResults.h"
#include "specs/Spec.h"
#include "specs/SpecRule.h"
#include "specs/SpecVocabulary.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pallowmere {

// The texts and colour meanings several views share. Pure functions of their arguments and free of Qt,
// so every text is tested without a widget; Theme turns a StatusTone into a colour of the palette.
enum class StatusTone
{
    green,
    red,
    orange,
    dimmed,
};

namespace Presentation {

// "File size" … "Page count".
std::string title(RuleID rule);

// "Pass", "Fail", "Warning", "Undetermined", "Not executed", "Not applicable".
std::string label(RuleStatus status);
StatusTone tone(RuleStatus status);
StatusTone tone(FileConclusion conclusion);

// "Court-published" only for a court rule of a built-in spec verified by an official document, whether
// or not the rule is enabled; "Baseline" otherwise.
std::string sourceBadge(const SpecRule& rule, const Spec& spec);

// The enabled court rules, in spec order, of a built-in spec verified by an official document.
std::vector<SpecRule> courtPublishedRules(const Spec& spec);

// "Baseline", "Court rules + baseline" or "Court-published"; rules that are turned off never count.
std::string sourceBadge(const Spec& spec);

// One line describing what the rule demands, or "Not enabled in this spec".
std::string thresholdSummary(const SpecRule& rule);

// "Blocking", "Advisory", "Info"; "Not supported" for a rule without severity.
std::string severityBadge(std::optional<Severity> severity);

inline constexpr const char* editedByYouBadge = "Edited by you";

// A file result row's second line: "12 pages" (never singular), "— pages" when unknown.
std::string pagesText(std::optional<int> pageCount);
// "—", "%.0f KB" below 1,000,000 bytes, "%.1f MB" from there on; decimal units, C locale.
std::string sizeText(std::optional<std::int64_t> byteSize);
// Short codes of the outcomes with status warning, in outcome order.
std::vector<std::string> warningCodes(const FileCheckResult& result);

struct TonedText
{
    std::string text;
    StatusTone tone = StatusTone::dimmed;

    bool operator==(const TonedText&) const = default;
};

// The second line of a file result row, left to right: pages, size, then "Page read failure",
// "Failed: …" and "Warnings: …" where they apply. Undetermined rules show only in the detail pane.
std::vector<TonedText> resultDetails(const FileCheckResult& result);

} // namespace Presentation

} // namespace pallowmere
