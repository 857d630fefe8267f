/*
 * Turns the bytes of a spec file into a Spec, failing on the first fault with a
 * SpecValidationError that carries a code, a field path and a sentence. parse checks the raw size
 * and the nesting depth, then parses the JSON once. It decodes that tree into the DTO records,
 * which checks the kind of every known field at its path. It then validates required fields,
 * ranges and cross-field rules: the header first, then the source, then each rule in RuleID order.
 * Finally it hashes the canonical text of the same tree. read, load, loadBuiltIn and
 * loadBuiltInSpecs feed it bytes from a file or from the built-in resources.
 */
#include "specs/SpecLoader.h"

#include "base/Files.h"
#include "base/NumberText.h"
#include "base/TextJoin.h"
#include "specs/BuiltInSpecs.h"
#include "specs/ContentHash.h"
#include "specs/JSONValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace pallowmere::SpecLoader {
namespace {

// Shared sentences, so that every missing field and every mistyped field is reported with the same
// wording.
constexpr std::string_view requiredMessage = "This field is required.";
constexpr std::string_view wrongTypeMessage = "Value has the wrong type.";

// Every failure path goes through here. The [[noreturn]] helpers let callers carry on after a
// check without an else branch.
[[noreturn]] void fail(SpecErrorCode code, std::string path, std::string_view message)
{
    throw SpecValidationError(code, std::move(path), std::string(message));
}

[[noreturn]] void failInvalid(std::string path, std::string_view message)
{
    fail(SpecErrorCode::importFieldInvalid, std::move(path), message);
}

[[noreturn]] void failTooLarge()
{
    // The limit is written into the message, so the user sees the number of bytes allowed.
    fail(SpecErrorCode::importTooLarge, "",
         "The spec file is larger than " + NumberText::integer(static_cast<std::int64_t>(maxSpecBytes)) +
             " bytes.");
}

[[noreturn]] void failUnreadable()
{
    // An empty path means the fault concerns the whole file rather than a field.
    failInvalid("", "The spec file could not be read.");
}

// Field paths: member names joined by ".", "[i]" straight after an array's name.
std::string memberPath(const std::string& parent, std::string_view key)
{
    // At the root, a member path is just the key: memberPath("", "rules") is "rules", and
    // memberPath("rules", "pages") is "rules.pages".
    if (parent.empty()) {
        return std::string(key);
    }
    std::string path = parent;
    path += '.';
    path += key;
    return path;
}

std::string elementPath(const std::string& parent, std::size_t index)
{
    // Example: elementPath("rules.pageGeometry.allowed", 2) gives "rules.pageGeometry.allowed[2]".
    return parent + "[" + NumberText::integer(static_cast<std::int64_t>(index)) + "]";
}

// Typed decoding. The records mirror the document; every field but schemaVersion, source and rules is
// optional, and a JSON null counts as absent for the optional ones.

struct SourceDTO
{
    std::optional<std::string> description;
    std::optional<std::string> document;
    std::optional<std::string> url;
    std::optional<std::string> section;
    std::optional<std::string> quote;
    std::optional<std::string> checkedAt;
    std::optional<SourceVerification> verifiedBy;
};

struct AllowedPageSizeDTO
{
    std::optional<double> widthPt;
    std::optional<double> heightPt;
    std::optional<std::string> label;
};

// The union of every rule's fields. Each rule's validator later reads only its own fields, but all
// of them are type-checked for every rule.
struct RuleDTO
{
    std::optional<bool> enabled;
    std::optional<Severity> severity;
    std::optional<RuleOrigin> origin;
    std::optional<bool> userModified;
    std::optional<std::string> note;
    std::optional<std::int64_t> maxBytes;
    std::optional<std::vector<AllowedPageSizeDTO>> allowed;
    std::optional<double> tolerancePt;
    std::optional<PageOrientation> orientation;
    std::optional<std::string> policy;
    std::optional<bool> requirePrint;
    std::optional<bool> requireCopy;
    std::optional<std::int64_t> minCharsPerPage;
    std::optional<bool> allowBlankPages;
    std::optional<std::string> mode;
    std::optional<bool> requireEmbedded;
    std::optional<bool> allowAnnotations;
    std::optional<bool> allowFormFields;
    std::optional<std::vector<std::string>> requireFields;
    std::optional<std::vector<std::string>> forbidFields;
    std::optional<std::int64_t> maxLength;
    std::optional<bool> forbidSpaces;
    std::optional<std::string> allowedChars;
    std::optional<std::int64_t> min;
    std::optional<std::int64_t> max;
};

struct SpecDTO
{
    // Always assigned by decodeSpec, because schemaVersion is a required member.
    std::int64_t schemaVersion = 0;
    std::optional<std::string> id;
    std::optional<std::string> name;
    std::optional<std::string> issuer;
    std::optional<std::string> jurisdiction;
    std::optional<std::string> version;
    std::optional<std::string> updatedAt;
    SourceDTO source;
    // The transparent comparator lets validation look rules up by the text that textOf returns.
    std::map<std::string, RuleDTO, std::less<>> rules;
    std::optional<std::string> notes;
};

// A value where an object is demanded: null and every other kind are the wrong type.
const JSONValue::Object& decodeObject(const JSONValue& value, const std::string& path)
{
    // Wrong kinds are reported at the path of the value itself, such as "source" or "rules.pages".
    const JSONValue::Object* object = value.objectValue();
    if (object == nullptr) {
        failInvalid(path, wrongTypeMessage);
    }
    return *object;
}

std::string decodeString(const JSONValue& value, const std::string& path)
{
    const std::string* text = value.stringValue();
    if (text == nullptr) {
        failInvalid(path, wrongTypeMessage);
    }
    return *text;
}

bool decodeBool(const JSONValue& value, const std::string& path)
{
    const std::optional<bool> flag = value.boolValue();
    if (!flag) {
        failInvalid(path, wrongTypeMessage);
    }
    return *flag;
}

std::int64_t decodeInt64(const JSONValue& value, const std::string& path)
{
    const Decimal* number = value.numberValue();
    if (number == nullptr) {
        failInvalid(path, wrongTypeMessage);
    }
    // A fraction or a number outside the 64-bit range is refused, and the number is quoted in the
    // message.
    const std::optional<std::int64_t> integer = number->int64Value();
    if (!integer) {
        failInvalid(path,
                    "The number " + number->plainString() + " is not a whole number in the 64-bit range.");
    }
    return *integer;
}

double decodeDouble(const JSONValue& value, const std::string& path)
{
    const Decimal* number = value.numberValue();
    if (number == nullptr) {
        failInvalid(path, wrongTypeMessage);
    }
    const double result = number->doubleValue();
    // A decimal whose double conversion is not finite is refused as too large.
    if (!std::isfinite(result)) {
        failInvalid(path, "The number " + number->plainString() + " is too large.");
    }
    return result;
}

template <typename Enum>
Enum decodeEnum(const JSONValue& value, const std::string& path, std::string_view typeName)
{
    const std::string text = decodeString(value, path);
    const std::optional<Enum> result = valueOf<Enum>(text);
    if (!result) {
        // The message lists the text of every case, joined by ", ", so the user sees the accepted
        // values.
        std::vector<std::string> allowed;
        for (Enum candidate : allCases<Enum>()) {
            allowed.emplace_back(textOf(candidate));
        }
        failInvalid(path, "The " + std::string(typeName) + " value \"" + text +
                              "\" is not one of: " + TextJoin::joined(allowed, ", ") + ".");
    }
    return *result;
}

// Walks one object's fields in the order the caller asks for them.
class ObjectReader
{
public:
    // Holds references, so the object and the path must outlive the reader. Here both are always
    // locals or arguments of the function that uses it.
    ObjectReader(const JSONValue::Object& object, const std::string& path)
        : object_(object)
        , path_(path)
    {}

    std::string pathOf(std::string_view key) const { return memberPath(path_, key); }

    // The member for a required field; absent is "required", null is the wrong type.
    const JSONValue& requiredMember(std::string_view key) const
    {
        // Tells the two faults apart: an absent member is "required", and a null one is the wrong
        // type.
        const auto found = object_.find(key);
        if (found == object_.end()) {
            failInvalid(pathOf(key), requiredMessage);
        }
        if (found->second.isNull()) {
            failInvalid(pathOf(key), wrongTypeMessage);
        }
        return found->second;
    }

    std::optional<std::string> string(std::string_view key) const { return decoded(key, decodeString); }
    std::optional<bool> boolean(std::string_view key) const { return decoded(key, decodeBool); }
    std::optional<std::int64_t> int64(std::string_view key) const { return decoded(key, decodeInt64); }
    std::optional<double> number(std::string_view key) const { return decoded(key, decodeDouble); }

    template <typename Enum>
    std::optional<Enum> enumeration(std::string_view key, std::string_view typeName) const
    {
        return decoded(key, [typeName](const JSONValue& member, const std::string& path) {
            return decodeEnum<Enum>(member, path, typeName);
        });
    }

    // Elements are never optional: a null element is the wrong type.
    template <typename Decode>
    auto list(std::string_view key, Decode decodeElement) const
    {
        using Element = decltype(decodeElement(std::declval<const JSONValue&>(), std::string()));
        return decoded(key, [&decodeElement](const JSONValue& member, const std::string& path) {
            const JSONValue::Array* elements = member.arrayValue();
            if (elements == nullptr) {
                failInvalid(path, wrongTypeMessage);
            }
            std::vector<Element> result;
            result.reserve(elements->size());
            for (std::size_t index = 0; index < elements->size(); ++index) {
                // Each element is decoded at its own indexed path, so a fault names the element,
                // as in "rules.pageGeometry.allowed[0]".
                result.push_back(decodeElement((*elements)[index], elementPath(path, index)));
            }
            return result;
        });
    }

private:
    // An optional field: none when absent or null, otherwise decoded at its own path.
    template <typename Decode>
    auto decoded(std::string_view key, Decode decode) const
        -> std::optional<decltype(decode(std::declval<const JSONValue&>(), std::string()))>
    {
        const auto found = object_.find(key);
        // Absent and null both give no value. A present value of the wrong kind throws instead of
        // counting as absent.
        if (found == object_.end() || found->second.isNull()) {
            return std::nullopt;
        }
        return decode(found->second, pathOf(key));
    }

    const JSONValue::Object& object_;
    const std::string& path_;
};

SourceDTO decodeSource(const JSONValue& value, const std::string& path)
{
    // Only the kinds of the source fields are checked here. Whether they are present is checked
    // later, in validateSource.
    const ObjectReader reader(decodeObject(value, path), path);
    SourceDTO source;
    source.description = reader.string("description");
    source.document = reader.string("document");
    source.url = reader.string("url");
    source.section = reader.string("section");
    source.quote = reader.string("quote");
    source.checkedAt = reader.string("checkedAt");
    source.verifiedBy = reader.enumeration<SourceVerification>("verifiedBy", "SourceVerification");
    return source;
}

AllowedPageSizeDTO decodeAllowedPageSize(const JSONValue& value, const std::string& path)
{
    const ObjectReader reader(decodeObject(value, path), path);
    AllowedPageSizeDTO size;
    size.widthPt = reader.number("widthPt");
    size.heightPt = reader.number("heightPt");
    size.label = reader.string("label");
    return size;
}

// Every member of "rules" is read with all of these fields, whichever rule it is.
RuleDTO decodeRule(const JSONValue& value, const std::string& path)
{
    // Members not named below are never read. A misspelled field is therefore ignored here and
    // surfaces only as a missing required field, if the rule needs it.
    const ObjectReader reader(decodeObject(value, path), path);
    RuleDTO rule;
    rule.enabled = reader.boolean("enabled");
    rule.severity = reader.enumeration<Severity>("severity", "Severity");
    rule.origin = reader.enumeration<RuleOrigin>("origin", "RuleOrigin");
    rule.userModified = reader.boolean("userModified");
    rule.note = reader.string("note");
    rule.maxBytes = reader.int64("maxBytes");
    rule.allowed = reader.list("allowed", decodeAllowedPageSize);
    rule.tolerancePt = reader.number("tolerancePt");
    rule.orientation = reader.enumeration<PageOrientation>("orientation", "PageOrientation");
    rule.policy = reader.string("policy");
    rule.requirePrint = reader.boolean("requirePrint");
    rule.requireCopy = reader.boolean("requireCopy");
    rule.minCharsPerPage = reader.int64("minCharsPerPage");
    rule.allowBlankPages = reader.boolean("allowBlankPages");
    rule.mode = reader.string("mode");
    rule.requireEmbedded = reader.boolean("requireEmbedded");
    rule.allowAnnotations = reader.boolean("allowAnnotations");
    rule.allowFormFields = reader.boolean("allowFormFields");
    rule.requireFields = reader.list("requireFields", decodeString);
    rule.forbidFields = reader.list("forbidFields", decodeString);
    rule.maxLength = reader.int64("maxLength");
    rule.forbidSpaces = reader.boolean("forbidSpaces");
    rule.allowedChars = reader.string("allowedChars");
    rule.min = reader.int64("min");
    rule.max = reader.int64("max");
    return rule;
}

SpecDTO decodeSpec(const JSONValue& document)
{
    // The root path is empty, so top-level fields report bare names such as "id".
    const std::string root;
    const ObjectReader reader(decodeObject(document, root), root);
    SpecDTO spec;
    // Members are decoded in this order, and that order decides which type fault is reported when
    // there are several.
    spec.schemaVersion = decodeInt64(reader.requiredMember("schemaVersion"), "schemaVersion");
    spec.id = reader.string("id");
    spec.name = reader.string("name");
    spec.issuer = reader.string("issuer");
    spec.jurisdiction = reader.string("jurisdiction");
    spec.version = reader.string("version");
    spec.updatedAt = reader.string("updatedAt");
    spec.source = decodeSource(reader.requiredMember("source"), "source");
    const std::string rulesPath = "rules";
    const JSONValue::Object& rules = decodeObject(reader.requiredMember("rules"), rulesPath);
    // Every member of "rules" is decoded, including keys that name no RuleID. Such entries must
    // still be objects with well-typed fields, although validation never looks at them.
    for (const auto& [key, value] : rules) {
        spec.rules.emplace(key, decodeRule(value, memberPath(rulesPath, key)));
    }
    spec.notes = reader.string("notes");
    return spec;
}

// Validation, in the order faults are reported.

bool absentOrEmpty(const std::optional<std::string>& text)
{
    // An empty string counts as missing for every required text field.
    return !text || text->empty();
}

SpecSource validateSource(const SourceDTO& source)
{
    // The checks run in this order: description, checkedAt, verifiedBy, then the four citations.
    if (absentOrEmpty(source.description)) {
        failInvalid("source.description", requiredMessage);
    }
    if (absentOrEmpty(source.checkedAt)) {
        failInvalid("source.checkedAt", requiredMessage);
    }
    if (!source.verifiedBy) {
        failInvalid("source.verifiedBy", requiredMessage);
    }
    // Only officialDocument makes the citation fields required. For other kinds of verification
    // they stay optional and may be empty.
    if (*source.verifiedBy == SourceVerification::officialDocument) {
        const std::pair<std::string_view, const std::optional<std::string>*> citations[] = {
            {"document", &source.document},
            {"url", &source.url},
            {"section", &source.section},
            {"quote", &source.quote},
        };
        for (const auto& [name, text] : citations) {
            if (absentOrEmpty(*text)) {
                failInvalid("source." + std::string(name), requiredMessage);
            }
        }
    }
    return SpecSource{*source.description, source.document,   source.url,        source.section,
                      source.quote,        *source.checkedAt, *source.verifiedBy};
}

AllowedPageSize validateAllowedSize(std::size_t index, const AllowedPageSizeDTO& size,
                                    const std::string& rulePath)
{
    const std::string path = elementPath(rulePath + ".allowed", index);
    // Zero and negative sizes are refused, and so is an absent one. Example: a widthPt of 0 fails
    // at "…allowed[i].widthPt".
    if (!size.widthPt || !(*size.widthPt > 0)) {
        failInvalid(path + ".widthPt", "widthPt must be greater than 0.");
    }
    if (!size.heightPt || !(*size.heightPt > 0)) {
        failInvalid(path + ".heightPt", "heightPt must be greater than 0.");
    }
    if (absentOrEmpty(size.label)) {
        failInvalid(path + ".label", requiredMessage);
    }
    return AllowedPageSize{*size.widthPt, *size.heightPt, *size.label};
}

template <typename T>
const T& required(const std::optional<T>& field, const std::string& rulePath, std::string_view key)
{
    if (!field) {
        failInvalid(rulePath + "." + std::string(key), requiredMessage);
    }
    return *field;
}

PageGeometryParams validatePageGeometry(const RuleDTO& dto, const std::string& path)
{
    // An absent list and an empty list both fail.
    if (!dto.allowed || dto.allowed->empty()) {
        failInvalid(path + ".allowed", "At least one allowed page size is required.");
    }
    std::vector<AllowedPageSize> allowed;
    allowed.reserve(dto.allowed->size());
    for (std::size_t index = 0; index < dto.allowed->size(); ++index) {
        allowed.push_back(validateAllowedSize(index, (*dto.allowed)[index], path));
    }
    const double tolerance = required(dto.tolerancePt, path, "tolerancePt");
    // Both ends are allowed: 0 and 36 pass, while 36.5 or -0.1 fail.
    if (tolerance < 0 || tolerance > 36) {
        failInvalid(path + ".tolerancePt", "tolerancePt must be within 0...36.");
    }
    const PageOrientation orientation = required(dto.orientation, path, "orientation");
    return PageGeometryParams{std::move(allowed), tolerance, orientation};
}

EncryptionParams validateEncryption(const RuleDTO& dto, const std::string& path)
{
    const std::string& policy = required(dto.policy, path, "policy");
    const std::optional<EncryptionPolicy> known = valueOf<EncryptionPolicy>(policy);
    if (!known) {
        // An unknown policy text gets its own error code rather than importFieldInvalid.
        fail(SpecErrorCode::importPolicyUnsupported, path + ".policy",
             "Encryption policy " + policy + " is not supported.");
    }
    const bool requirePrint = required(dto.requirePrint, path, "requirePrint");
    const bool requireCopy = required(dto.requireCopy, path, "requireCopy");
    return EncryptionParams{*known, requirePrint, requireCopy};
}

TextLayerParams validateTextLayer(const RuleDTO& dto, const std::string& path)
{
    const std::int64_t minChars = required(dto.minCharsPerPage, path, "minCharsPerPage");
    // Zero is accepted, and only negative counts fail.
    if (minChars < 0) {
        failInvalid(path + ".minCharsPerPage", "minCharsPerPage must be 0 or greater.");
    }
    const bool allowBlankPages = required(dto.allowBlankPages, path, "allowBlankPages");
    return TextLayerParams{minChars, allowBlankPages};
}

FileNameParams validateFileName(const RuleDTO& dto, const std::string& path)
{
    const std::int64_t maxLength = required(dto.maxLength, path, "maxLength");
    if (maxLength < 1) {
        failInvalid(path + ".maxLength", "maxLength must be greater than 0.");
    }
    const bool forbidSpaces = required(dto.forbidSpaces, path, "forbidSpaces");
    // Absent or null means unicode. A present value must be one of the three named texts.
    AllowedChars allowedChars = AllowedChars::unicode;
    if (dto.allowedChars) {
        const std::optional<AllowedChars> known = valueOf<AllowedChars>(*dto.allowedChars);
        if (!known) {
            failInvalid(path + ".allowedChars", "allowedChars must be one of: ascii, latin1, unicode.");
        }
        allowedChars = *known;
    }
    return FileNameParams{maxLength, forbidSpaces, allowedChars};
}

PagesParams validatePages(const RuleDTO& dto, const std::string& path)
{
    // Both bounds are optional. Equal bounds pass, so min 3 with max 3 is fine, while min 5 with
    // max 2 fails at "max".
    if (dto.min && *dto.min < 0) {
        failInvalid(path + ".min", "min must be 0 or greater.");
    }
    if (dto.max && *dto.max < 0) {
        failInvalid(path + ".max", "max must be 0 or greater.");
    }
    if (dto.min && dto.max && *dto.max < *dto.min) {
        failInvalid(path + ".max", "max must be greater than or equal to min.");
    }
    return PagesParams{dto.min, dto.max};
}

RuleParams validateParams(RuleID rule, const RuleDTO& dto, const std::string& path)
{
    switch (rule) {
    case RuleID::fileSize:
        // For fileSize, maxBytes may be absent but must be positive when it is present.
        // averagePageSize takes maxBytes as read, with no range check.
        if (dto.maxBytes && *dto.maxBytes <= 0) {
            failInvalid(path + ".maxBytes", "maxBytes must be greater than 0.");
        }
        return FileSizeParams{dto.maxBytes};
    case RuleID::averagePageSize:
        return AveragePageSizeParams{dto.maxBytes};
    case RuleID::pageGeometry:
        return validatePageGeometry(dto, path);
    case RuleID::encryption:
        return validateEncryption(dto, path);
    case RuleID::textLayer:
        return validateTextLayer(dto, path);
    case RuleID::pdfa: {
        // An absent mode and an unrecognised mode text both get the same message.
        const std::optional<PdfaMode> mode = dto.mode ? valueOf<PdfaMode>(*dto.mode) : std::nullopt;
        if (!mode) {
            failInvalid(path + ".mode", "mode must be \"off\" or \"declared\".");
        }
        return PdfaParams{*mode};
    }
    case RuleID::fonts:
        return FontsParams{required(dto.requireEmbedded, path, "requireEmbedded")};
    case RuleID::annotations: {
        const bool allowAnnotations = required(dto.allowAnnotations, path, "allowAnnotations");
        const bool allowFormFields = required(dto.allowFormFields, path, "allowFormFields");
        return AnnotationsParams{allowAnnotations, allowFormFields};
    }
    case RuleID::metadata: {
        const std::vector<std::string>& requireFields = required(dto.requireFields, path, "requireFields");
        const std::vector<std::string>& forbidFields = required(dto.forbidFields, path, "forbidFields");
        return MetadataParams{requireFields, forbidFields};
    }
    case RuleID::fileName:
        return validateFileName(dto, path);
    case RuleID::pages:
        return validatePages(dto, path);
    }
    // Reached only for a RuleID value outside the listed cases, because the switch has no default.
    failInvalid(path, "Rule row is missing.");
}

SpecRule validateRule(RuleID rule, const RuleDTO* dto)
{
    const std::string path = "rules." + std::string(textOf(rule));
    // Every RuleID must have an entry under "rules". A missing one is reported at the rule's own
    // path.
    if (dto == nullptr) {
        failInvalid(path, "Rule row is missing.");
    }
    // The checks run in this order: enabled, origin, userModified, note, severity, then the
    // parameters.
    const bool enabled = required(dto->enabled, path, "enabled");
    const RuleOrigin origin = required(dto->origin, path, "origin");
    const bool userModified = required(dto->userModified, path, "userModified");
    if (absentOrEmpty(dto->note)) {
        failInvalid(path + ".note", requiredMessage);
    }
    // A supported rule needs a severity. An unsupported rule must have it absent or null.
    if (isSupportedInThisVersion(rule) && !dto->severity) {
        failInvalid(path + ".severity", "This field is required for an implemented rule.");
    }
    if (!isSupportedInThisVersion(rule) && dto->severity) {
        failInvalid(path + ".severity", "Unsupported rules must use null severity.");
    }
    RuleParams params = validateParams(rule, *dto, path);
    return SpecRule{rule, enabled, dto->severity, origin, userModified, *dto->note, std::move(params)};
}

} // namespace

int maxNestingDepth(std::string_view bytes)
{
    // Counts the depth of brackets and braces on the raw bytes, so input that is too deep is
    // refused before the JSON parser sees it. Brackets inside strings are skipped, and an escaped
    // quote does not end a string. Unbalanced closers never take the depth below zero. Example:
    // [[{}]] gives 3, and ["[["] gives 1.
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char byte : bytes) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (byte == '\\') {
                escaped = true;
            } else if (byte == '"') {
                inString = false;
            }
            continue;
        }
        if (byte == '{' || byte == '[') {
            ++depth;
            deepest = std::max(deepest, depth);
        } else if (byte == '}' || byte == ']') {
            depth = std::max(0, depth - 1);
        } else if (byte == '"') {
            inString = true;
        }
        // Stops as soon as the limit is passed. The caller only needs to know that it was passed.
        if (deepest > maxNestingLevels) {
            break;
        }
    }
    return deepest;
}

Spec parse(std::string_view bytes)
{
    // The cheapest checks run first: size, then nesting, and only then the full parse.
    if (bytes.size() > maxSpecBytes) {
        failTooLarge();
    }
    if (maxNestingDepth(bytes) > maxNestingLevels) {
        fail(SpecErrorCode::importTooDeep, "",
             "The spec is nested deeper than " + NumberText::integer(maxNestingLevels) + " levels.");
    }

    // One tree serves both the typed decoding and the stored document, so the values checked are
    // exactly the values kept and hashed.
    JSONValue document;
    try {
        JSONParseOptions options;
        // A top-level scalar is allowed to parse, so that decodeObject reports it as the wrong
        // type at the root rather than as invalid JSON.
        options.allowScalarTop = true;
        document = JSONValue::parse(bytes, options);
    } catch (const JSONParseError&) {
        // Every JSON syntax error becomes one message, with the empty path.
        failInvalid("", "The file is not valid JSON.");
    }

    const SpecDTO dto = decodeSpec(document);

    // A newer version gets schemaVersionUnsupported and an older one importFieldInvalid. Only 1
    // passes. Example: 2 gives "Unsupported schemaVersion 2."
    if (dto.schemaVersion > 1) {
        fail(SpecErrorCode::schemaVersionUnsupported, "schemaVersion",
             "Unsupported schemaVersion " + NumberText::integer(dto.schemaVersion) + ".");
    }
    if (dto.schemaVersion < 1) {
        failInvalid("schemaVersion", "schemaVersion must be 1.");
    }

    // These header fields must be present and not empty, checked in this order. jurisdiction and
    // notes stay optional.
    const std::pair<std::string_view, const std::optional<std::string>*> header[] = {
        {"id", &dto.id},           {"name", &dto.name},           {"issuer", &dto.issuer},
        {"version", &dto.version}, {"updatedAt", &dto.updatedAt},
    };
    for (const auto& [name, text] : header) {
        if (absentOrEmpty(*text)) {
            failInvalid(std::string(name), requiredMessage);
        }
    }

    SpecSource source = validateSource(dto.source);

    std::vector<SpecRule> rules;
    rules.reserve(allCases<RuleID>().size());
    // Rules are validated in allCases order, so the first failing rule in that order is the one
    // reported.
    for (RuleID rule : allCases<RuleID>()) {
        const auto found = dto.rules.find(textOf(rule));
        rules.push_back(validateRule(rule, found == dto.rules.end() ? nullptr : &found->second));
    }

    // The hash is taken over the tree's canonical text, not over the input bytes.
    std::string contentHash = ContentHash::sha256Hex(document.canonicalString());

    // The schema version is always stored as 1, and the spec always starts as not user-provided.
    // Callers mark it when needed.
    return Spec{1,
                *dto.id,
                *dto.name,
                *dto.issuer,
                dto.jurisdiction,
                *dto.version,
                *dto.updatedAt,
                std::move(source),
                std::move(rules),
                dto.notes,
                std::move(document),
                std::move(contentHash),
                false};
}

std::string read(const std::filesystem::path& file)
{
    try {
        // The size limit decides before the file is opened, and pipes and devices are read too.
        // Too large a file gets the same error as parse's own size check.
        return Files::readCapped(file, Files::ReadLimits{.maxBytes = maxSpecBytes,
                                                         .sizeDecidesBeforeOpen = true,
                                                         .readsPipesAndDevices = true});
    } catch (const Files::FileError& error) {
        if (error.step() == Files::FileError::Step::tooLarge) {
            failTooLarge();
        }
        // Any other file error, such as a missing or unreadable file, becomes the single "could
        // not be read" error.
        failUnreadable();
    }
}

Spec load(const std::filesystem::path& file)
{
    return parse(read(file));
}

Spec loadBuiltIn(std::string_view name)
{
    const std::optional<std::string> bytes = BuiltInSpecs::resource(name);
    if (!bytes) {
        // A name with no resource is reported against the whole file, with the empty path.
        failInvalid("", "Built-in spec " + std::string(name) + ".json is missing from this build.");
    }
    return parse(*bytes);
}

std::vector<Spec> loadBuiltInSpecs()
{
    std::vector<Spec> specs;
    specs.reserve(builtInSpecNames.size());
    // The first built-in spec that fails stops the loop and throws. No partial list is returned.
    for (std::string_view name : builtInSpecNames) {
        specs.push_back(loadBuiltIn(name));
    }
    return specs;
}

} // namespace pallowmere::SpecLoader
