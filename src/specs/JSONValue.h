#pragma once

#include "specs/Decimal.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pallowmere {

// Raised when bytes are not one complete, strict JSON text that the tree can hold.
class JSONParseError : public std::runtime_error
{
public:
    enum class Code
    {
        syntax,           // malformed or truncated text, trailing garbage, NaN/Infinity tokens
        invalidUTF8,      // bytes that are not UTF-8, or a lone surrogate in a \u escape
        numberOutOfRange, // a number the decimal cannot hold
        duplicateKey,     // an object key repeated, also in a canonically equivalent spelling
        tooDeep,          // nesting beyond the parser's bound
        scalarTop,        // a top level that is neither object nor array, when not allowed
    };

    JSONParseError(Code code, std::size_t offset, const std::string& message);

    Code code() const noexcept { return code_; }
    // Byte offset into the input where the fault was found.
    std::size_t offset() const noexcept { return offset_; }

private:
    Code code_;
    std::size_t offset_;
};

// Raised when a value cannot be written as a JSON document (its top level is not an object or array).
class JSONWriteError : public std::runtime_error
{
public:
    enum class Code
    {
        scalarTop,
    };

    explicit JSONWriteError(Code code);

    Code code() const noexcept { return code_; }

private:
    Code code_;
};

struct JSONParseOptions
{
    bool allowScalarTop = true;
    // Containers nested deeper than this are refused rather than risking the stack.
    int maxDepth = 512;
};

// An immutable JSON tree. Strings and keys are UTF-8 and compare by canonical equivalence (NFC);
// numbers are exact decimals.
class JSONValue
{
public:
    using Object = std::map<std::string, JSONValue, std::less<>>; // UTF-8 byte order = scalar order
    using Array = std::vector<JSONValue>;

    enum class Kind
    {
        object,
        array,
        string,
        number,
        boolean,
        null,
    };

    // How toJSON lays the text out.
    enum class Layout
    {
        compact, // no white space
        pretty,  // one member or element a line, indented by two spaces
    };

    JSONValue(); // null

    // Throws std::invalid_argument for keys that are not valid UTF-8 or that are canonically equivalent.
    static JSONValue object(Object members);
    static JSONValue array(Array elements);
    // Throws std::invalid_argument for text that is not valid UTF-8.
    static JSONValue string(std::string text);
    static JSONValue number(Decimal value);
    static JSONValue number(std::int64_t value);
    // A double would be truncated by the integer overload; go through Decimal::fromDouble instead.
    template <std::floating_point T>
    static JSONValue number(T value) = delete;
    static JSONValue boolean(bool value);
    static JSONValue null();

    // Strict UTF-8 JSON (RFC 8259) into a tree; throws JSONParseError and builds nothing on failure.
    // A leading UTF-8 byte order mark is skipped.
    static JSONValue parse(std::string_view bytes, const JSONParseOptions& options = {});

    Kind kind() const;
    bool isObject() const { return kind() == Kind::object; }
    bool isArray() const { return kind() == Kind::array; }
    bool isString() const { return kind() == Kind::string; }
    bool isNumber() const { return kind() == Kind::number; }
    bool isBool() const { return kind() == Kind::boolean; }
    bool isNull() const { return kind() == Kind::null; }

    // Each accessor yields nothing (nullptr) for a value of another kind.
    const Object* objectValue() const;
    const Array* arrayValue() const;
    const std::string* stringValue() const;
    const Decimal* numberValue() const;
    std::optional<bool> boolValue() const;
    // The member under a key (matched by canonical equivalence) when this is an object holding it.
    const JSONValue* value(std::string_view key) const;

    // For an object: a copy whose member under key holds the string text (added when absent, replaced
    // when present). Nothing for any other kind.
    std::optional<JSONValue> withString(std::string_view key, std::string_view text) const;

    // The canonical text: no white space, keys in UTF-8 byte order, only the escapes \\, \" and \u00xx.
    std::string canonicalString() const;
    // A string quoted as in the canonical text.
    static std::string canonicalQuoted(std::string_view text);

    // JSON bytes with sorted keys in the given layout. Throws JSONWriteError unless the value is an
    // object or an array.
    std::string toJSON(Layout layout) const;

    friend bool operator==(const JSONValue& lhs, const JSONValue& rhs);

private:
    using Storage = std::variant<std::shared_ptr<const Object>, std::shared_ptr<const Array>, std::string,
                                 Decimal, bool, std::monostate>;

    explicit JSONValue(Storage storage);

    Storage storage_;
};

} // namespace pallowmere
