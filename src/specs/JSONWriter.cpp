// Text forms of JSONValue: the canonical text and the (pretty) JSON document bytes.
#include "specs/JSONValue.h"

#include <cstdint>
#include <string>

namespace pallowmere {

namespace {

// Appends the text in double quotes, escaping only backslash, double quote and control bytes below
// 0x20. It works byte by byte, so multi-byte UTF-8 sequences pass through unchanged.
void appendQuoted(std::string& out, std::string_view text)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    out.push_back('"');
    for (char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '"') {
            out += "\\\"";
        } else if (byte <= 0x1F) {
            out += "\\u00";
            out.push_back(hexDigits[byte >> 4]);
            out.push_back(hexDigits[byte & 0x0F]);
        } else {
            // U+007F, "/" and every non-ASCII scalar are copied as their UTF-8 bytes.
            out.push_back(c);
        }
    }
    out.push_back('"');
}

void appendIndent(std::string& out, int level)
{
    out.push_back('\n');
    // Each level is two spaces, written after a newline: level 2 gives "\n" followed by four
    // spaces.
    out.append(static_cast<std::size_t>(level) * 2, ' ');
}

// Declared ahead because appendObject and appendArray recurse through it.
void appendValue(std::string& out, const JSONValue& value, JSONValue::Layout layout, int level);

void appendObject(std::string& out, const JSONValue::Object& members, JSONValue::Layout layout, int level)
{
    const bool pretty = layout == JSONValue::Layout::pretty;
    out.push_back('{');
    bool first = true;
    // std::string orders as unsigned bytes, which is the scalar order of UTF-8 keys.
    for (const auto& [key, member] : members) {
        if (!first) {
            out.push_back(',');
        }
        first = false;
        if (pretty) {
            appendIndent(out, level + 1);
        }
        appendQuoted(out, key);
        out += pretty ? ": " : ":";
        // Nested values are written at level + 1, so their own members indent one step deeper than
        // this key.
        appendValue(out, member, layout, level + 1);
    }
    // An empty object stays "{}" even in pretty layout. Only a non-empty one puts its closing
    // brace on a new line at the parent's indent.
    if (pretty && !members.empty()) {
        appendIndent(out, level);
    }
    out.push_back('}');
}

void appendArray(std::string& out, const JSONValue::Array& elements, JSONValue::Layout layout, int level)
{
    const bool pretty = layout == JSONValue::Layout::pretty;
    out.push_back('[');
    bool first = true;
    for (const JSONValue& element : elements) {
        if (!first) {
            out.push_back(',');
        }
        first = false;
        if (pretty) {
            appendIndent(out, level + 1);
        }
        appendValue(out, element, layout, level + 1);
    }
    if (pretty && !elements.empty()) {
        appendIndent(out, level);
    }
    out.push_back(']');
}

// The compact layout is the canonical text, which is also valid JSON with sorted keys.
void appendValue(std::string& out, const JSONValue& value, JSONValue::Layout layout, int level)
{
    // Each case reads the accessor that matches the kind reported by kind(). Strings use the same
    // quoting as keys.
    switch (value.kind()) {
    case JSONValue::Kind::object:
        appendObject(out, *value.objectValue(), layout, level);
        return;
    case JSONValue::Kind::array:
        appendArray(out, *value.arrayValue(), layout, level);
        return;
    case JSONValue::Kind::string:
        appendQuoted(out, *value.stringValue());
        return;
    case JSONValue::Kind::number:
        out += value.numberValue()->plainString();
        return;
    case JSONValue::Kind::boolean:
        out += *value.boolValue() ? "true" : "false";
        return;
    case JSONValue::Kind::null:
        out += "null";
        return;
    }
}

} // namespace

std::string JSONValue::canonicalQuoted(std::string_view text)
{
    std::string out;
    // Reserves room for the text plus its two quotes; escapes can still make the result grow past
    // this.
    out.reserve(text.size() + 2);
    appendQuoted(out, text);
    return out;
}

std::string JSONValue::canonicalString() const
{
    std::string out;
    appendValue(out, *this, Layout::compact, 0);
    return out;
}

std::string JSONValue::toJSON(Layout layout) const
{
    // Only an object or an array may be the top of a document written here. A bare string, number,
    // boolean or null throws scalarTop, whereas canonicalString accepts any kind.
    if (!isObject() && !isArray()) {
        throw JSONWriteError(JSONWriteError::Code::scalarTop);
    }
    std::string out;
    appendValue(out, *this, layout, 0);
    return out;
}

} // namespace pallowmere
