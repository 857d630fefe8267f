#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pallowmere {

// User-perceived characters (extended grapheme clusters) of UTF-8 text.
namespace UserCharacters {

// The byte offset at which each user-perceived character ends, in text order.
std::vector<std::size_t> ends(std::string_view text);

// The text with malformed UTF-8 replaced by U+FFFD and every control character or line and
// paragraph separator replaced by a space, so that measuring and drawing see the same characters.
std::string drawable(std::string_view text);

} // namespace UserCharacters

} // namespace pallowmere
