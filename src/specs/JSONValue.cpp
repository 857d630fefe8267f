#include "specs/JSONValue.h"

#include <utility>

namespace pallowmere {

JSONParseError::JSONParseError(Reason reason, std::size_t offset, const std::string& message)
    : std::runtime_error(message)
    , reason_(reason)
    , offset_(offset)
{}

JSONValue::JSONValue()
    : storage_(std::in_place_index<5>)
{}

JSONValue::JSONValue(Storage storage)
    : storage_(std::move(storage))
{}

JSONValue JSONValue::object(Object members)
{
    return JSONValue(Storage(std::in_place_index<0>, std::make_shared<const Object>(std::move(members))));
}

JSONValue JSONValue::array(Array elements)
{
    return JSONValue(Storage(std::in_place_index<1>, std::make_shared<const Array>(std::move(elements))));
}

JSONValue JSONValue::string(std::string text)
{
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

JSONValue JSONValue::parse(std::string_view, const JSONParseOptions&)
{
    throw JSONParseError(JSONParseError::Reason::syntax, 0, "not yet built");
}

JSONValue::Kind JSONValue::kind() const
{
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

const JSONValue* JSONValue::value(std::string_view key) const
{
    const Object* members = objectValue();
    if (!members) {
        return nullptr;
    }
    auto it = members->find(key);
    return it == members->end() ? nullptr : &it->second;
}

std::optional<JSONValue> JSONValue::settingString(std::string_view text, std::string_view key) const
{
    const Object* members = objectValue();
    if (!members) {
        return std::nullopt;
    }
    Object copy = *members;
    copy.insert_or_assign(std::string(key), string(std::string(text)));
    return object(std::move(copy));
}

std::string JSONValue::canonicalString() const
{
    return {};
}

std::string JSONValue::canonicalQuoted(std::string_view)
{
    return {};
}

std::string JSONValue::jsonData(bool) const
{
    throw JSONWriteError("not yet built");
}

bool operator==(const JSONValue& lhs, const JSONValue& rhs)
{
    return lhs.kind() == rhs.kind();
}

} // namespace pallowmere
