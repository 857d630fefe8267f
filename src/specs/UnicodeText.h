#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pallowmere {

// UTF-8 text checks shared by the JSON tree and everything that compares user-visible text.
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

// Decodes UTF-8 by the rules of isValidUTF8; every byte of an ill-formed sequence becomes one U+FFFD.
std::vector<CodePoint> decode(std::string_view text);
// Canonical composition (NFC) of UTF-8 text; each ill-formed sequence comes out as one U+FFFD.
std::string nfc(std::string_view text);
// Whether two valid UTF-8 texts are canonically equivalent (equal after NFC).
bool canonicallyEquivalent(std::string_view lhs, std::string_view rhs);
// Appends the UTF-8 form of a Unicode scalar value.
void appendUTF8(std::string& text, char32_t scalar);

} // namespace UnicodeText

} // namespace pallowmere
