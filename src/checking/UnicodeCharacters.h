#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pallowmere {

// The character-level Unicode operations the rules need, on UTF-8 text. Ill-formed UTF-8 is read with
// each bad sequence replaced by U+FFFD, so any byte string from a file system or a PDF is safe to pass.
namespace UnicodeCharacters {

// Canonical composition (NFC) of the well-formed text.
std::string composed(std::string_view text);

// The user-perceived characters (extended grapheme clusters), in order.
std::vector<std::string> characters(std::string_view text);

// The Unicode scalar values, in order.
std::u32string scalars(std::string_view text);

// White space and line breaks: the space separators (Zs), U+0009 to U+000D, U+0085, U+2028, U+2029.
bool isWhitespaceOrNewline(char32_t scalar);

// Removes white space and line breaks at both ends.
std::string trimmed(std::string_view text);

// Full lower-case mapping, independent of the user's locale.
std::string lowercased(std::string_view text);

} // namespace UnicodeCharacters

} // namespace pallowmere
