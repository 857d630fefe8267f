#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pallowmere {

// UTF-8 text as every layer reads it. Any bytes are accepted: they are read the way ICU reads them,
// with each maximal ill-formed subsequence (a lead byte and the continuation bytes that could still
// have completed it, or a lone byte) standing for one U+FFFD, so the same bad bytes of a file name or
// a PDF show the same on screen, in the rules and on the receipt.
namespace UnicodeText {

bool isASCII(std::string_view text);
// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no truncated sequences.
bool isValidUTF8(std::string_view text);

struct CodePoint
{
    char32_t value = 0;
    std::size_t start = 0; // byte offsets in the decoded text
    std::size_t end = 0;

    bool operator==(const CodePoint&) const = default;
};

// The scalar values with the bytes each came from.
std::vector<CodePoint> decode(std::string_view text);
// The scalar values alone.
std::u32string scalars(std::string_view text);
// Valid UTF-8: the text with each maximal ill-formed subsequence replaced by U+FFFD.
std::string repaired(std::string_view bytes);
// Appends the UTF-8 form of a Unicode scalar value.
void appendUTF8(std::string& text, char32_t scalar);

// Canonical composition (NFC) of the repaired text. Throws std::runtime_error when ICU cannot normalize.
std::string nfc(std::string_view text);
// Whether two valid UTF-8 texts are canonically equivalent (equal after NFC).
bool canonicallyEquivalent(std::string_view lhs, std::string_view rhs);

// The byte offset at which each user-perceived character (extended grapheme cluster) ends, in order.
std::vector<std::size_t> characterEnds(std::string_view text);
// The user-perceived characters of the repaired text, in order.
std::vector<std::string> characters(std::string_view text);

enum class WhiteSpace
{
    spacesAndTab,        // the space separators (Zs) and U+0009; line breaks are not among them
    spacesAndLineBreaks, // the space separators, U+0009 to U+000D, U+0085, U+2028 and U+2029
};

bool isWhiteSpace(char32_t scalar, WhiteSpace set);
// The text without the set's characters at either end; ill-formed bytes are never trimmed.
std::string_view trimmed(std::string_view text, WhiteSpace set);

// The explicit bidirectional embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069):
// characters that change the order in which the text around them is shown.
bool isExplicitDirectionControl(char32_t scalar);
// The repaired text as one line that shows its characters in the order they are stored: every control
// character, line or paragraph separator and explicit direction control becomes a space. A name drawn
// so cannot disguise itself, such as "\u202Efdp.exe" showing as "exe.pdf".
std::string plainLine(std::string_view text);

// Full lower-case mapping of the repaired text, independent of the user's locale.
std::string lowercased(std::string_view text);

} // namespace UnicodeText

} // namespace pallowmere
