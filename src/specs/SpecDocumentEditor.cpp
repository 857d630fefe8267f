/*
 * Turns one spec document plus one change into a new document tree. Typed rule parameters are
 * first converted into plain JSON members by the helpers in the anonymous namespace.
 * withRuleParams then merges those members over the rule's current entry, which it fetches with
 * ruleObject, and passes the result to withRule. withRule copies the top level and its "rules"
 * object with that one key replaced. Failures come only from the shape of the document, as
 * SpecDocumentError, and never from the values written.
 */
#include "specs/SpecDocumentEditor.h"

#include "base/Overloaded.h"
#include "specs/Decimal.h"
#include "specs/SpecDocumentError.h"

namespace pallowmere::SpecDocumentEditor {
namespace {

JSONValue integer(std::int64_t value)
{
    return JSONValue::number(value);
}

// An absent value is written as an explicit null rather than left out. The merge in withRuleParams
// then overwrites an older number instead of keeping it, and the spec reader reads null as absent.
JSONValue optionalInteger(const std::optional<std::int64_t>& value)
{
    return value ? JSONValue::number(*value) : JSONValue::null();
}

// Through the shortest text that reads back to the same double, so 0.3 stays 0.3. A value no decimal can
// hold (not a number, infinite) becomes null, which the spec reader then refuses.
JSONValue points(double value)
{
    std::optional<Decimal> decimal = Decimal::fromDouble(value);
    return decimal ? JSONValue::number(*decimal) : JSONValue::null();
}

JSONValue text(std::string_view value)
{
    return JSONValue::string(std::string(value));
}

// Keeps the element order of the vector, so the reader gets the fields back in the same order.
JSONValue texts(const std::vector<std::string>& values)
{
    JSONValue::Array elements;
    elements.reserve(values.size());
    for (const std::string& value : values) {
        elements.push_back(JSONValue::string(value));
    }
    return JSONValue::array(std::move(elements));
}

// Produces only the members that belong to the variant's current alternative. "enabled",
// "severity", "note", "origin" and "userModified" therefore come from the existing entry during
// the merge. For example, PagesParams{min = 1, max = none} gives {"min": 1, "max": null}.
JSONValue::Object parameterMembers(const RuleParams& params)
{
    return std::visit(
        Overloaded{
            [](const FileSizeParams& p) {
                return JSONValue::Object{{"maxBytes", optionalInteger(p.maxBytes)}};
            },
            [](const AveragePageSizeParams& p) {
                return JSONValue::Object{{"maxBytes", optionalInteger(p.maxBytes)}};
            },
            [](const PageGeometryParams& p) {
                JSONValue::Array allowed;
                allowed.reserve(p.allowed.size());
                for (const AllowedPageSize& size : p.allowed) {
                    allowed.push_back(JSONValue::object({
                        {"widthPt", points(size.widthPt)},
                        {"heightPt", points(size.heightPt)},
                        {"label", JSONValue::string(size.label)},
                    }));
                }
                // Enumerations are written with textOf, the same text the spec reader parses back
                // with valueOf.
                return JSONValue::Object{
                    {"allowed", JSONValue::array(std::move(allowed))},
                    {"tolerancePt", points(p.tolerancePt)},
                    {"orientation", text(textOf(p.orientation))},
                };
            },
            [](const EncryptionParams& p) {
                return JSONValue::Object{
                    {"policy", text(textOf(p.policy))},
                    {"requirePrint", JSONValue::boolean(p.requirePrint)},
                    {"requireCopy", JSONValue::boolean(p.requireCopy)},
                };
            },
            [](const TextLayerParams& p) {
                return JSONValue::Object{
                    {"minCharsPerPage", integer(p.minCharsPerPage)},
                    {"allowBlankPages", JSONValue::boolean(p.allowBlankPages)},
                };
            },
            [](const PdfaParams& p) {
                return JSONValue::Object{{"mode", text(textOf(p.mode))}};
            },
            [](const FontsParams& p) {
                return JSONValue::Object{{"requireEmbedded", JSONValue::boolean(p.requireEmbedded)}};
            },
            [](const AnnotationsParams& p) {
                return JSONValue::Object{
                    {"allowAnnotations", JSONValue::boolean(p.allowAnnotations)},
                    {"allowFormFields", JSONValue::boolean(p.allowFormFields)},
                };
            },
            [](const MetadataParams& p) {
                return JSONValue::Object{
                    {"requireFields", texts(p.requireFields)},
                    {"forbidFields", texts(p.forbidFields)},
                };
            },
            [](const FileNameParams& p) {
                return JSONValue::Object{
                    {"maxLength", integer(p.maxLength)},
                    {"forbidSpaces", JSONValue::boolean(p.forbidSpaces)},
                    {"allowedChars", text(textOf(p.allowedChars))},
                };
            },
            [](const PagesParams& p) {
                return JSONValue::Object{{"min", optionalInteger(p.min)}, {"max", optionalInteger(p.max)}};
            },
        },
        params);
}

constexpr std::string_view rulesKey = "rules";
constexpr std::string_view userModifiedKey = "userModified";

} // namespace

JSONValue withRuleParams(const JSONValue& document, RuleID ruleID, const RuleParams& params,
                         UserModified userModified)
{
    JSONValue::Object parameters = parameterMembers(params);
    // A rule with no entry yet, or a document with no "rules" object, comes back as an empty
    // object. Such a rule still takes the merge branch below.
    JSONValue current = ruleObject(document, ruleID);

    JSONValue entry;
    // An existing entry of any other kind, such as a string or null, is replaced by the parameter
    // members alone.
    if (const JSONValue::Object* members = current.objectValue()) {
        JSONValue::Object merged = *members;
        for (auto& [key, value] : parameters) {
            // A parameter member named "userModified" is never copied in, so the assignment below
            // is the only thing that sets that flag.
            if (key != userModifiedKey) {
                merged.insert_or_assign(key, std::move(value));
            }
        }
        // UserModified::yes is stored as true and no as false. It replaces whatever flag the entry
        // had before.
        merged.insert_or_assign(std::string(userModifiedKey),
                                JSONValue::boolean(userModified == UserModified::yes));
        entry = JSONValue::object(std::move(merged));
    } else {
        entry = JSONValue::object(std::move(parameters));
    }
    // The only throwing step: withRule refuses a document that is not an object or has no "rules"
    // object.
    return withRule(document, ruleID, entry);
}

JSONValue ruleObject(const JSONValue& document, RuleID ruleID)
{
    // Any lookup failure falls through to the empty object: no "rules", "rules" not an object, or
    // no member under the rule's text.
    const JSONValue* rules = document.value(rulesKey);
    if (rules != nullptr && rules->isObject()) {
        if (const JSONValue* entry = rules->value(textOf(ruleID))) {
            return *entry;
        }
    }
    return JSONValue::object({});
}

JSONValue withRule(const JSONValue& document, RuleID ruleID, const JSONValue& entry)
{
    const JSONValue::Object* members = document.objectValue();
    // The shape checks run in this order, so a non-object document reports notAnObject even though
    // it also has no rules.
    if (members == nullptr) {
        throw SpecDocumentError(SpecDocumentError::Code::notAnObject);
    }
    const JSONValue* rules = document.value(rulesKey);
    if (rules == nullptr || !rules->isObject()) {
        throw SpecDocumentError(SpecDocumentError::Code::missingRules);
    }
    // Works on copies of the rules and of the top-level members. Every other rule and top-level
    // member is carried over unchanged.
    JSONValue::Object newRules = *rules->objectValue();
    // The key is textOf(ruleID), the same text the spec reader looks up for each rule.
    newRules.insert_or_assign(std::string(textOf(ruleID)), entry);
    JSONValue::Object newDocument = *members;
    newDocument.insert_or_assign(std::string(rulesKey), JSONValue::object(std::move(newRules)));
    return JSONValue::object(std::move(newDocument));
}

JSONValue withID(const JSONValue& document, std::string_view id)
{
    std::optional<JSONValue> changed = document.withString("id", id);
    // An empty result from withString is reported as notAnObject.
    if (!changed) {
        throw SpecDocumentError(SpecDocumentError::Code::notAnObject);
    }
    return *changed;
}

} // namespace pallowmere::SpecDocumentEditor
