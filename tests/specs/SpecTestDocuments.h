#pragma once

#include "specs/JSONValue.h"

#include <string>
#include <string_view>

namespace pallowmere::spectest {

// The smallest valid spec document: every rule row holds exactly the members the reader demands.
std::string minimalSpecText();
JSONValue minimalSpecDocument();

// A copy of the document whose member at `path` (e.g. "rules.pageGeometry.allowed[0].widthPt") holds
// the value written as JSON text; missing objects on the way are not created.
JSONValue withValue(const JSONValue& document, std::string_view path, std::string_view jsonText);
// A copy of the document without the member at `path`.
JSONValue without(const JSONValue& document, std::string_view path);

// Compact JSON bytes of a document (its canonical text).
std::string bytesOf(const JSONValue& document);

} // namespace pallowmere::spectest
