#include "checking/WorkerAnswerCheck.h"

#include "checking/CheckWorkerProtocol.h"
#include "checking/FileCheck.h"
#include "checking/RuleEvaluations.h"

#include <algorithm>
#include <variant>

namespace pallowmere {

namespace {

using CheckWorkerProtocol::maxResultTextBytes;

// The most evidence the rule's check gives a file of that many pages: a text-layer check lists every
// blank page, a metadata check every field the rule names, any other check at most the evidence cap.
std::size_t evidenceLimit(const SpecRule& rule, std::optional<int> pageCount)
{
    std::size_t limit = RuleEvaluations::evidenceCap;
    if (std::holds_alternative<TextLayerParams>(rule.params)) {
        limit += static_cast<std::size_t>(std::max(pageCount.value_or(0), 0));
    } else if (const auto* metadata = std::get_if<MetadataParams>(&rule.params)) {
        limit += metadata->requireFields.size() + metadata->forbidFields.size();
    }
    return limit;
}

bool fitsTextLimit(const std::optional<std::string>& text)
{
    return !text || text->size() <= maxResultTextBytes;
}

std::optional<std::string> outcomeImplausibility(const RuleOutcome& outcome, const SpecRule& rule,
                                                 std::optional<int> pageCount)
{
    const std::string code(shortCode(rule.id));
    if (outcome.rule != rule.id || outcome.severity != rule.severity) {
        return "outcome " + code + " is not the rule's";
    }
    if (outcome.evidence.size() > evidenceLimit(rule, pageCount)) {
        return "outcome " + code + " holds more evidence than its check gives";
    }
    const bool textsFit =
        fitsTextLimit(outcome.reason) &&
        std::all_of(outcome.evidence.begin(), outcome.evidence.end(), [](const auto& item) {
            return fitsTextLimit(item.field) && fitsTextLimit(item.detail) && fitsTextLimit(item.fullDetail);
        });
    if (!textsFit) {
        return "outcome " + code + " holds a text that is too long";
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> implausibility(const FileCheckResult& result, const std::filesystem::path& path,
                                          const Spec& spec)
{
    if (result.path != path || result.fileName != displayName(path)) {
        return "the answer is for another file";
    }
    // A check that ran out of memory while it gave up on the file may leave no outcomes at all.
    const bool gaveUp = result.outcomes.empty() && !result.pageCount &&
                        result.conclusion == FileConclusion::couldNotBeDetermined;
    if (result.outcomes.size() != spec.rules.size() && !gaveUp) {
        return "the answer holds " + std::to_string(result.outcomes.size()) + " outcomes for " +
               std::to_string(spec.rules.size()) + " rules";
    }
    for (std::size_t index = 0; index < result.outcomes.size(); ++index) {
        if (auto problem =
                outcomeImplausibility(result.outcomes[index], spec.rules[index], result.pageCount)) {
            return problem;
        }
    }
    // Without a document there are no pages to fail to read; a file with one is neither locked nor
    // unreadable. Without one, only a locked file does not match: that is the one fact the verdict adds.
    if (result.pageReadFailure && !result.pageCount) {
        return "the answer reports a page read failure without a document";
    }
    const bool noDocument = !result.pageCount;
    const bool passwordRequired = noDocument && result.conclusion == FileConclusion::doesNotMatchThisSpec;
    if (deriveConclusion(passwordRequired, noDocument, !result.pageReadFailure, result.outcomes) !=
        result.conclusion) {
        return "the answer's verdict is not the one its outcomes give";
    }
    return std::nullopt;
}

} // namespace pallowmere
