/*
 * Builds and inspects the immutable JSON tree: the factories validate their input and place it in
 * one alternative of a variant, whose index doubles as the Kind. Objects and arrays sit behind
 * shared pointers to const, so copying a value shares its container, and withString builds a new
 * object instead of editing one. Keys are matched by exact bytes first and then by NFC. This is
 * the same rule object() uses to refuse two equivalent keys, and the one operator== uses to pair
 * the members of two objects.
 */
#include "specs/JSONValue.h"

#include "base/UnicodeText.h"

#include <set>
#include <stdexcept>
#include <utility>

namespace pallowmere {

JSONParseError::JSONParseError(Code code, std::size_t offset, const std::string& message)
    : std::runtime_error(message)
    , code_(code)
    , offset_(offset)
{}

JSONWriteError::JSONWriteError(Code code)
    : std::runtime_error("Only an object or an array can be written as a JSON document.")
    , code_(code)
{}

// Index 5 is the std::monostate alternative, which stands for null.
JSONValue::JSONValue()
    : storage_(std::in_place_index<5>)
{}

JSONValue::JSONValue(Storage storage)
    : storage_(std::move(storage))
{}

JSONValue JSONValue::object(Object members)
{
    // Every key is checked for UTF-8; the costlier equivalence check below runs only when some key
    // is not ASCII.
    bool allASCII = true;
    for (const auto& member : members) {
        if (!UnicodeText::isValidUTF8(member.first)) {
            throw std::invalid_argument("JSON object keys must be valid UTF-8");
        }
        allASCII = allASCII && UnicodeText::isASCII(member.first);
    }
    // Distinct ASCII keys are never equivalent; otherwise two spellings of one key would make lookups
    // and equality depend on which spelling is met first.
    if (!allASCII) {
        std::set<std::string, std::less<>> composedKeys;
        for (const auto& member : members) {
            // Example: a key with a precomposed é and one with e followed by a combining acute
            // accent are distinct map keys but share one NFC form, so the object is refused.
            if (!composedKeys.insert(UnicodeText::nfc(member.first)).second) {
                throw std::invalid_argument("JSON object keys must not be canonically equivalent");
            }
        }
    }
    // Members sit behind a shared pointer to const, so copies of this value share one map and none
    // of them can change it.
    return JSONValue(Storage(std::in_place_index<0>, std::make_shared<const Object>(std::move(members))));
}

JSONValue JSONValue::array(Array elements)
{
    return JSONValue(Storage(std::in_place_index<1>, std::make_shared<const Array>(std::move(elements))));
}

JSONValue JSONValue::string(std::string text)
{
    if (!UnicodeText::isValidUTF8(text)) {
        throw std::invalid_argument("JSON strings must be valid UTF-8");
    }
    return JSONValue(Storage(std::in_place_index<2>, std::move(text)));
}

JSONValue JSONValue::number(Decimal value)
{
    return JSONValue(Storage(std::in_place_index<3>, std::move(value)));
}

JSONValue JSONValue::number(std::int64_t value)
{
    return number(Decimal::fromInt64(value));
}

JSONValue JSONValue::boolean(bool value)
{
    return JSONValue(Storage(std::in_place_index<4>, value));
}

JSONValue JSONValue::null()
{
    return JSONValue();
}

JSONValue::Kind JSONValue::kind() const
{
    // Relies on the alternatives of Storage being declared in the same order as Kind.
    return static_cast<Kind>(storage_.index());
}

const JSONValue::Object* JSONValue::objectValue() const
{
    const auto* p = std::get_if<0>(&storage_);
    return p ? p->get() : nullptr;
}

const JSONValue::Array* JSONValue::arrayValue() const
{
    const auto* p = std::get_if<1>(&storage_);
    return p ? p->get() : nullptr;
}

const std::string* JSONValue::stringValue() const
{
    return std::get_if<2>(&storage_);
}

const Decimal* JSONValue::numberValue() const
{
    return std::get_if<3>(&storage_);
}

std::optional<bool> JSONValue::boolValue() const
{
    const auto* p = std::get_if<4>(&storage_);
    return p ? std::optional<bool>(*p) : std::nullopt;
}

namespace {

// The member whose key is canonically equivalent to key; exact bytes are tried first.
JSONValue::Object::const_iterator findMember(const JSONValue::Object& members, std::string_view key)
{
    // The exact lookup costs one map search; the scan after it is linear and takes the NFC of each
    // member key it does not skip.
    auto exact = members.find(key);
    if (exact != members.end()) {
        return exact;
    }
    const bool asciiKey = UnicodeText::isASCII(key);
    std::string composed;
    for (auto it = members.begin(); it != members.end(); ++it) {
        if (asciiKey && UnicodeText::isASCII(it->first)) {
            continue; // distinct ASCII texts are never equivalent
        }
        // The NFC of key is computed only when some member actually needs the comparison.
        if (composed.empty()) {
            composed = UnicodeText::nfc(key);
        }
        if (UnicodeText::nfc(it->first) == composed) {
            return it;
        }
    }
    return members.end();
}

bool objectsEqual(const JSONValue::Object& lhs, const JSONValue::Object& rhs)
{
    // Equal sizes plus a match for each lhs key are enough, because neither object holds two
    // equivalent keys, so no rhs member can match twice.
    if (lhs.size() != rhs.size()) {
        return false;
    }
    for (const auto& [key, member] : lhs) {
        auto match = findMember(rhs, key);
        if (match == rhs.end() || !(member == match->second)) {
            return false;
        }
    }
    return true;
}

} // namespace

const JSONValue* JSONValue::value(std::string_view key) const
{
    const Object* members = objectValue();
    if (!members) {
        return nullptr;
    }
    auto it = findMember(*members, key);
    return it == members->end() ? nullptr : &it->second;
}

std::optional<JSONValue> JSONValue::withString(std::string_view key, std::string_view text) const
{
    const Object* members = objectValue();
    if (!members) {
        return std::nullopt;
    }
    JSONValue newValue = string(std::string(text));
    Object copy = *members;
    // The lookup is done in the copy, so existing->first is the spelling stored there.
    auto existing = findMember(copy, key);
    if (existing != copy.end()) {
        // An equivalent key keeps its spelling, so the object never holds two equivalent keys.
        copy.at(existing->first) = std::move(newValue);
    } else {
        copy.emplace(std::string(key), std::move(newValue));
    }
    // Rebuilt through object(), so the key checks run again on the result; string() above has
    // already thrown for text that is not valid UTF-8.
    return object(std::move(copy));
}

bool operator==(const JSONValue& lhs, const JSONValue& rhs)
{
    if (lhs.kind() != rhs.kind()) {
        return false;
    }
    switch (lhs.kind()) {
    case JSONValue::Kind::object:
        // Containers compare pointers first, so two values sharing one tree are equal without
        // walking it.
        return lhs.objectValue() == rhs.objectValue() || objectsEqual(*lhs.objectValue(), *rhs.objectValue());
    case JSONValue::Kind::array:
        return lhs.arrayValue() == rhs.arrayValue() || *lhs.arrayValue() == *rhs.arrayValue();
    case JSONValue::Kind::string:
        return UnicodeText::canonicallyEquivalent(*lhs.stringValue(), *rhs.stringValue());
    case JSONValue::Kind::number:
        return *lhs.numberValue() == *rhs.numberValue();
    case JSONValue::Kind::boolean:
        return lhs.boolValue() == rhs.boolValue();
    case JSONValue::Kind::null:
        return true;
    }
    // Not reached for any Kind listed above; it keeps every path returning a value.
    return false;
}

} // namespace pallowmere
