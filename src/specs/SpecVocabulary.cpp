/*
 * Maps each rule to its short code by enumerator position and flags the two unevaluated rules.
 */
#include "specs/SpecVocabulary.h"

namespace pallowmere {
namespace {

constexpr std::array<std::string_view, 11> ruleShortCodes{
    "R01", "R02", "R03", "R04", "R05", "R06", "R07", "R08", "R09", "R10", "R11",
};

} // namespace

std::string_view shortCode(RuleID rule)
{
    // The cast relies on RuleID's declaration order matching this table.
    return ruleShortCodes[static_cast<std::size_t>(rule)];
}

bool isSupportedInThisVersion(RuleID rule)
{
    return rule != RuleID::averagePageSize && rule != RuleID::pdfa;
}

} // namespace pallowmere
