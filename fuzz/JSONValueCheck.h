#pragma once

#include "specs/JSONValue.h"

#include <cstdlib>
#include <string_view>

namespace pallowmere::fuzzing {

// Feeds one input to the JSON reader. It either refuses the input with a JSONParseError or builds a
// value whose canonical and written texts read back to an equal value; anything else aborts, so the
// fuzzer and the corpus replay both report it.
inline void checkJSONText(std::string_view bytes)
{
    const auto require = [](bool condition) {
        if (!condition) {
            std::abort();
        }
    };
    JSONValue value;
    try {
        value = JSONValue::parse(bytes);
    } catch (const JSONParseError&) {
        return;
    }
    const std::string canonical = value.canonicalString();
    const JSONValue reread = JSONValue::parse(canonical);
    require(reread == value);
    require(reread.canonicalString() == canonical);
    if (value.isObject() || value.isArray()) {
        require(JSONValue::parse(value.toJSON(JSONValue::Layout::compact)) == value);
        require(JSONValue::parse(value.toJSON(JSONValue::Layout::pretty)) == value);
    }
}

} // namespace pallowmere::fuzzing
