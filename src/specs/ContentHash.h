#pragma once

#include <string>
#include <string_view>

namespace pallowmere {

// SHA-256 digests as 64 lower-case hexadecimal digits.
namespace ContentHash {

std::string sha256Hex(std::string_view bytes);

} // namespace ContentHash

} // namespace pallowmere
