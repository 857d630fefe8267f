#pragma once

#include "specs/JSONValue.h"
#include "specs/SpecRule.h"
#include "specs/SpecSource.h"
#include "specs/SpecVocabulary.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pallowmere {

// One loaded rule set, identified by `id`. Only SpecLoader builds specs from documents; a changed spec
// is a new spec read from the changed document.
struct Spec
{
    std::int64_t schemaVersion = 1;
    std::string id;
    std::string name;
    std::string issuer;
    std::optional<std::string> jurisdiction;
    std::string version;
    std::string updatedAt;
    SpecSource source;
    std::vector<SpecRule> rules; // one per RuleID, in RuleID order
    std::optional<std::string> notes;
    JSONValue raw;           // the whole document as read, members the records do not carry included
    std::string contentHash; // lower-case hex SHA-256 of raw's canonical text
    bool isUserProvided = false;

    bool operator==(const Spec&) const = default;

    // A copy with isUserProvided set; raw and contentHash are unchanged.
    Spec markedUserProvided() const;

    // The first rule with this id, if any.
    std::optional<SpecRule> rule(RuleID ruleID) const;

    // Checks this version does not perform for the spec, in display order.
    std::vector<std::string> notCheckedItems() const;

    // Where the enabled rules come from, e.g. "9 court-published · 1 baseline · 1 not run in this spec".
    std::string ruleOriginSummary() const;
};

} // namespace pallowmere
