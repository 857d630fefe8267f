#pragma once

#include "specs/JSONValue.h"

#include <string>
#include <string_view>

namespace pallowmere {

// SHA-256 digests as 64 lower-case hexadecimal digits.
namespace ContentHash {

std::string sha256Hex(std::string_view bytes);
// The content hash of a document: the digest of its canonical text, so layout, member order, escapes
// and number spelling do not change it.
std::string sha256Hex(const JSONValue& document);

} // namespace ContentHash

} // namespace pallowmere
