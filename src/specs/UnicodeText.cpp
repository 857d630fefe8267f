/*
 * Validates, decodes and NFC-normalizes UTF-8 text, and encodes scalar values back into it. One
 * strict reader, sequenceAt, reads a single sequence at a byte offset. isValidUTF8 walks the text
 * with it and stops at the first failure, while decode keeps going and turns each failing byte
 * into U+FFFD. nfc and canonicallyEquivalent pass non-ASCII text to ICU's NFC normalizer and skip
 * pure ASCII, which NFC leaves unchanged.
 */
#include "specs/UnicodeText.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace pallowmere::UnicodeText {

namespace {

struct Sequence
{
    std::size_t length = 0; // 0: the bytes at the offset are not well-formed UTF-8
    char32_t value = 0;
};

// The well-formed sequence starting at the offset: no overlong forms, no surrogates, nothing above
// U+10FFFF, no truncated sequences.
Sequence sequenceAt(std::string_view text, std::size_t offset)
{
    // The caller keeps offset below text.size(), so this read and the size subtraction below stay
    // in range.
    const auto lead = static_cast<std::uint8_t>(text[offset]);
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        return Sequence{1, lead};
    }
    // Leads C0 and C1 could only start overlong two-byte forms, and F5 and above only values past
    // U+10FFFF, so they fail here along with bare continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
        minimum = 0x10000;
    } else {
        return Sequence{};
    }
    if (text.size() - offset < length) {
        return Sequence{};
    }
    // Each continuation byte adds six bits: for C3 A9 the lead leaves 0x03, and 0x03 << 6 | 0x29
    // gives U+00E9.
    for (std::size_t index = 1; index < length; ++index) {
        const auto continuation = static_cast<std::uint8_t>(text[offset + index]);
        if ((continuation & 0xC0u) != 0x80u) {
            return Sequence{};
        }
        value = (value << 6) | (continuation & 0x3Fu);
    }
    // Checked after the value is assembled: E0 80 80 gives 0, below the three-byte minimum; ED A0
    // 80 gives 0xD800, a surrogate; F4 90 80 80 gives 0x110000.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return Sequence{};
    }
    return Sequence{length, value};
}

} // namespace

bool isASCII(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<std::uint8_t>(c) < 0x80; });
}

bool isValidUTF8(std::string_view text)
{
    for (std::size_t offset = 0; offset < text.size();) {
        const Sequence sequence = sequenceAt(text, offset);
        if (sequence.length == 0) {
            return false;
        }
        offset += sequence.length;
    }
    return true;
}

std::vector<CodePoint> decode(std::string_view text)
{
    std::vector<CodePoint> result;
    // Each code point takes at least one byte, so the byte count bounds the result.
    result.reserve(text.size());
    for (std::size_t offset = 0; offset < text.size();) {
        const Sequence sequence = sequenceAt(text, offset);
        if (sequence.length == 0) {
            // Only the failing byte is replaced and decoding resumes at the next one: for C3 41
            // the C3 becomes U+FFFD over [0,1) and 41 decodes as A over [1,2).
            result.push_back(CodePoint{0xFFFD, offset, offset + 1});
            ++offset;
            continue;
        }
        result.push_back(CodePoint{sequence.value, offset, offset + sequence.length});
        offset += sequence.length;
    }
    return result;
}

std::string nfc(std::string_view text)
{
    if (isASCII(text)) {
        return std::string(text);
    }
    // ICU takes the length as a 32-bit int.
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) {
        throw std::length_error("text too long to normalize");
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        throw std::runtime_error("Unicode normalization is not available");
    }
    const icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    const icu::UnicodeString normalized = normalizer->normalize(source, status);
    if (U_FAILURE(status)) {
        throw std::runtime_error("Unicode normalization failed");
    }
    std::string result;
    normalized.toUTF8String(result);
    return result;
}

bool canonicallyEquivalent(std::string_view lhs, std::string_view rhs)
{
    // Equal bytes need no normalizing, and two different ASCII texts can never become equal under
    // NFC.
    if (lhs == rhs) {
        return true;
    }
    if (isASCII(lhs) && isASCII(rhs)) {
        return false;
    }
    return nfc(lhs) == nfc(rhs);
}

void appendUTF8(std::string& text, char32_t scalar)
{
    // The byte count follows the bits the value needs: 0xE9 takes the two-byte branch and appends
    // C3 A9.
    if (scalar < 0x80) {
        text += static_cast<char>(scalar);
    } else if (scalar < 0x800) {
        text += static_cast<char>(0xC0 | (scalar >> 6));
        text += static_cast<char>(0x80 | (scalar & 0x3F));
    } else if (scalar < 0x10000) {
        text += static_cast<char>(0xE0 | (scalar >> 12));
        text += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (scalar & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (scalar >> 18));
        text += static_cast<char>(0x80 | ((scalar >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((scalar >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (scalar & 0x3F));
    }
}

} // namespace pallowmere::UnicodeText
