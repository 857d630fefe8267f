#pragma once

#include "specs/SpecVocabulary.h"

#include <optional>
#include <string>

namespace pallowmere {

// Where a spec's requirements were taken from. Dates are shown as written, never parsed.
struct SpecSource
{
    std::string description;
    std::optional<std::string> document;
    std::optional<std::string> url;
    std::optional<std::string> section;
    std::optional<std::string> quote;
    std::string checkedAt;
    SourceVerification verifiedBy = SourceVerification::none;

    bool operator==(const SpecSource&) const = default;
};

} // namespace pallowmere
