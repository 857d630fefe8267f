/*
 * Builds fifty results whose every field follows from the file's index and the spec's rules, so
 * the UI tests get the same batch each run. No file is read. Each rule's outcome is decided by a
 * fixed order of checks: first the rule is not supported, then it is turned off, then the scripted
 * size failure or font warning applies, and otherwise it passes. Each result holds one outcome per
 * rule, in the spec's rule order.
 */
#pragma once

#include "checking/CheckResults.h"
#include "checking/RuleRunner.h"
#include "specs/Spec.h"
#include "specs/SpecVocabulary.h"

#include <string>
#include <vector>

namespace pallowmere::testing {

// Fifty results as a check of court filings against `spec` gives them: one outcome per rule with the
// evidence and reasons the rules write; most files pass, every seventh is too large and every fifth has
// a font that is not embedded.
inline std::vector<FileCheckResult> fiftyFileResults(const Spec& spec)
{
    std::vector<FileCheckResult> results;
    for (int index = 1; index <= 50; ++index) {
        // Index 35 is a multiple of both 7 and 5, so that one file both fails on size and warns on
        // fonts.
        const bool tooLarge = index % 7 == 0;
        const bool looseFont = index % 5 == 0;
        FileCheckResult result;
        // Indices below 10 get a leading zero so the names sort in index order: 7 gives
        // exhibit-07.pdf and 12 gives exhibit-12.pdf.
        result.fileName = (index < 10 ? "exhibit-0" : "exhibit-") + std::to_string(index) + ".pdf";
        result.path = "/home/alex/Cases/Smith v. Jones/exhibits/" + result.fileName;
        // Page counts run from 3 to 13. Index 14 gives 3 + 14 % 11 = 6.
        result.pageCount = 3 + index % 11;
        // Index 7 gives 38,400,000 bytes, which matches the 38.4 MB in the failing reason below.
        // Index 1 gives 240,000 + 11,000 = 251,000.
        result.byteSize = tooLarge ? 38'400'000 : 240'000 + 11'000 * index;
        // Only size decides the conclusion. A font warning alone still leaves the file passing.
        result.conclusion = tooLarge ? FileConclusion::doesNotMatchThisSpec : FileConclusion::passesThisSpec;
        for (const SpecRule& rule : spec.rules) {
            // Every outcome starts as a pass with no evidence and no reason, and the branches
            // below overwrite only what differs.
            RuleOutcome outcome{rule.id, rule.severity, RuleStatus::pass, {}, std::nullopt};
            // Support is checked before the enabled flag, so a rule this version cannot run reads
            // as not executed even when it is also turned off.
            if (!isSupportedInThisVersion(rule.id)) {
                outcome.status = RuleStatus::notExecuted;
                outcome.reason = std::string(RuleRunner::notSupportedReason);
            } else if (!rule.enabled) {
                outcome.status = RuleStatus::notApplicable;
                outcome.reason = std::string(RuleRunner::turnedOffReason);
            } else if (rule.id == RuleID::fileSize && tooLarge) {
                outcome.status = RuleStatus::fail;
                outcome.evidence = {
                    {EvidenceKind::byteSize, std::nullopt, std::nullopt, "38.4 MB", std::nullopt}};
                outcome.reason = "38.4 MB \u2014 over the 35.0 MB limit";
            } else if (rule.id == RuleID::fonts && looseFont) {
                outcome.status = RuleStatus::warning;
                outcome.evidence = {
                    {EvidenceKind::page, 2, "Font", "Helvetica (not embedded)", std::nullopt}};
                outcome.reason = "1 font is not embedded.";
            } else {
                outcome.evidence = {
                    {EvidenceKind::field, std::nullopt, std::nullopt, "Checked on every page", std::nullopt}};
            }
            result.outcomes.push_back(std::move(outcome));
        }
        results.push_back(std::move(result));
    }
    return results;
}

} // namespace pallowmere::testing
