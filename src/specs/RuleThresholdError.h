#pragma once

#include <string>

namespace pallowmere {

// Why a threshold draft does not give valid parameters: the label of the entry at fault and a sentence.
struct RuleThresholdError
{
    std::string field;
    std::string message;

    // field + ": " + message, e.g. "Tolerance: Tolerance must be between 0 and 36 points."
    std::string errorDescription() const { return field + ": " + message; }

    bool operator==(const RuleThresholdError&) const = default;
};

} // namespace pallowmere
