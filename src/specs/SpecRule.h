#pragma once

#include "specs/RuleParams.h"
#include "specs/SpecVocabulary.h"

#include <optional>
#include <string>

namespace pallowmere {

// One rule of a spec, identified within its spec by `id`; `params` always holds the alternative of `id`.
struct SpecRule
{
    RuleID id = RuleID::fileSize;
    bool enabled = false;
    std::optional<Severity> severity; // absent exactly for the rules this version does not evaluate
    RuleOrigin origin = RuleOrigin::baseline;
    bool userModified = false;
    std::string note;
    RuleParams params;

    bool operator==(const SpecRule&) const = default;
};

} // namespace pallowmere
