#pragma once

#include "specs/JSONValue.h"
#include "specs/RuleParams.h"
#include "specs/SpecVocabulary.h"

#include <string_view>

namespace pallowmere {

// Rewrites of spec documents. Every operation returns a new document and leaves its argument as it was;
// every member the operation does not name is kept. The results are not validated here: callers read
// them again with the spec reader.
namespace SpecDocumentEditor {

// Whether the user has changed a rule from what its spec shipped with.
enum class UserModified
{
    no,
    yes,
};

// The document with the rule's parameter members set from `params` (absent optional values written as
// null) and its "userModified" member set to match; the entry's other members are kept. Throws
// SpecDocumentError when the document is not an object or has no "rules" object.
JSONValue withRuleParams(const JSONValue& document, RuleID ruleID, const RuleParams& params,
                         UserModified userModified);

// The entry stored under the rule in the document's "rules", whatever its kind; an empty object when
// there is none. Never fails.
JSONValue ruleObject(const JSONValue& document, RuleID ruleID);

// The document with `entry` under the rule's key of its "rules" object. Throws SpecDocumentError.
JSONValue withRule(const JSONValue& document, RuleID ruleID, const JSONValue& entry);

// The document with its "id" set to the text. Throws SpecDocumentError (notAnObject).
JSONValue withID(const JSONValue& document, std::string_view id);

} // namespace SpecDocumentEditor

} // namespace pallowmere
