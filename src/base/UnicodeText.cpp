/*
 * Reads any bytes as UTF-8 through one decoder, sequenceAt, which validation, decoding, repair,
 * splitting and trimming all step through, so each of them counts the same bad bytes as the same
 * number of U+FFFD. Work that needs Unicode data (normalization, grapheme breaks, case mapping,
 * general categories) goes to ICU, through a UnicodeString or a UTF-8 UText. Most such functions
 * first try an ASCII shortcut that leaves ICU and its data untouched. characters and plainLine
 * build their output from repaired text or decoded scalars, so what they return is valid UTF-8
 * whatever came in.
 */
#include "base/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <stdexcept>

namespace pallowmere::UnicodeText {

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

// The defaults, one byte that stands for U+FFFD and is not well-formed, are what a byte that
// cannot start a sequence yields; Sequence{index} keeps them but takes index bytes.
struct Sequence
{
    std::size_t length = 1; // bytes taken: the whole sequence, or its maximal ill-formed prefix
    char32_t value = replacementCharacter;
    bool wellFormed = false;
};

// The sequence at the offset. The second byte's range excludes overlong forms, surrogates and values
// above U+10FFFF, so an ill-formed sequence ends at the first byte that could not continue it.
Sequence sequenceAt(std::string_view text, std::size_t offset)
{
    // The offset must be below text.size(); every caller's loop guarantees it.
    const auto lead = static_cast<std::uint8_t>(text[offset]);
    if (lead < 0x80) {
        return Sequence{1, lead, true};
    }
    std::size_t length = 0;
    char32_t value = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    // C0 and C1 are left out because they could only start overlong two-byte forms; continuation
    // bytes and F5 to FF fall to the last branch as lone bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
        // E0 needs A0 or above to exclude overlong three-byte forms, ED needs 9F or below to
        // exclude the surrogates D800 to DFFF, F0 needs 90 or above to exclude overlong four-byte
        // forms, and F4 needs 8F or below to stay within U+10FFFF.
        if (lead == 0xE0) {
            low = 0xA0;
        } else if (lead == 0xED) {
            high = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;
        }
    } else {
        return Sequence{};
    }
    for (std::size_t index = 1; index < length; ++index) {
        // A sequence cut off by the end of the text is one ill-formed unit: "E2 82" at the end
        // takes 2 bytes and gives one U+FFFD.
        if (offset + index >= text.size()) {
            return Sequence{index};
        }
        const auto byte = static_cast<std::uint8_t>(text[offset + index]);
        // Only the bytes before the bad one are taken. "E0 80" stops at index 1 with length 1, and
        // 80 is then read as a lone byte, giving two U+FFFD; "E2 82 41" takes 2 bytes, then reads
        // 41 as 'A'.
        if (byte < (index == 1 ? low : 0x80) || byte > (index == 1 ? high : 0xBF)) {
            return Sequence{index};
        }
        // Six bits per continuation byte: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        value = (value << 6) | (byte & 0x3Fu);
    }
    return Sequence{length, value, true};
}

template <typename Visit>
void forEachSequence(std::string_view text, Visit visit)
{
    // Each sequence takes at least one byte, so the loop always ends.
    for (std::size_t offset = 0; offset < text.size();) {
        const Sequence sequence = sequenceAt(text, offset);
        visit(sequence, offset);
        offset += sequence.length;
    }
}

// ICU lengths are int32_t; longer text throws rather than being cut short.
icu::UnicodeString unicodeString(std::string_view text)
{
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) {
        throw std::length_error("text too long for ICU");
    }
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
}

std::string utf8(const icu::UnicodeString& text)
{
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace

// Empty text counts as ASCII, so empty input takes every ASCII shortcut.
bool isASCII(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<std::uint8_t>(c) < 0x80; });
}

bool isValidUTF8(std::string_view text)
{
    for (std::size_t offset = 0; offset < text.size();) {
        const Sequence sequence = sequenceAt(text, offset);
        if (!sequence.wellFormed) {
            return false;
        }
        offset += sequence.length;
    }
    return true;
}

std::vector<CodePoint> decode(std::string_view text)
{
    std::vector<CodePoint> result;
    // A scalar takes at least one byte, so text.size() is an upper bound and the vector never
    // grows.
    result.reserve(text.size());
    forEachSequence(text, [&](const Sequence& sequence, std::size_t offset) {
        result.push_back(CodePoint{sequence.value, offset, offset + sequence.length});
    });
    return result;
}

std::u32string scalars(std::string_view text)
{
    std::u32string result;
    result.reserve(text.size());
    forEachSequence(text, [&](const Sequence& sequence, std::size_t) { result.push_back(sequence.value); });
    return result;
}

std::string repaired(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    // Well-formed sequences are copied byte for byte, and each ill-formed unit becomes the three
    // bytes EF BF BD, so the result may be up to three times the input.
    forEachSequence(bytes, [&](const Sequence& sequence, std::size_t offset) {
        if (sequence.wellFormed) {
            text.append(bytes.substr(offset, sequence.length));
        } else {
            appendUTF8(text, replacementCharacter);
        }
    });
    return text;
}

// The length follows the scalar's magnitude: U+00E9 gives C3 A9, its top bits after C0 and its low
// six after 80.
void appendUTF8(std::string& text, char32_t scalar)
{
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

std::string nfc(std::string_view text)
{
    // ASCII text is already in NFC.
    if (isASCII(text)) {
        return std::string(text);
    }
    const icu::UnicodeString source = unicodeString(text);
    UErrorCode status = U_ZERO_ERROR;
    // The instance belongs to ICU and is not deleted here.
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) {
        throw std::runtime_error("Unicode normalization is not available");
    }
    const icu::UnicodeString normalized = normalizer->normalize(source, status);
    if (U_FAILURE(status)) {
        throw std::runtime_error("Unicode normalization failed");
    }
    return utf8(normalized);
}

bool canonicallyEquivalent(std::string_view lhs, std::string_view rhs)
{
    // Equal bytes need no normalizing; two different ASCII texts are both already NFC, so they
    // cannot be equivalent.
    if (lhs == rhs) {
        return true;
    }
    if (isASCII(lhs) && isASCII(rhs)) {
        return false;
    }
    return nfc(lhs) == nfc(rhs);
}

std::vector<std::size_t> characterEnds(std::string_view text)
{
    std::vector<std::size_t> result;
    if (text.empty()) {
        return result;
    }
    // In ASCII every character stands alone but a CR followed by an LF: ICU's rules and their data
    // are left unloaded for the common case.
    if (isASCII(text)) {
        // "a\r\nb" gives 1, 3, 4: the end after the CR is skipped when an LF follows, so CR-LF is
        // one character.
        for (std::size_t end = 1; end <= text.size(); ++end) {
            if (!(text[end - 1] == '\r' && end < text.size() && text[end] == '\n')) {
                result.push_back(end);
            }
        }
        return result;
    }
    UErrorCode status = U_ZERO_ERROR;
    // One iterator per thread: making one costs far more than the short texts it splits.
    thread_local std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    // The UText reads the caller's bytes in place, so its indexes, and the boundaries below, are
    // byte offsets into text.
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status) || !iterator) {
        utext_close(utext);
        // Without ICU's rules every scalar stands alone; never reached with a working ICU.
        forEachSequence(text, [&](const Sequence& sequence, std::size_t offset) {
            result.push_back(offset + sequence.length);
        });
        return result;
    }
    iterator->setText(utext, status);
    // After setText the iterator sits at 0, so 0 is never pushed and the last end pushed is
    // text.size().
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; end = iterator->next()) {
        result.push_back(static_cast<std::size_t>(end));
    }
    // Detach the iterator from the text before the text goes away.
    iterator->setText(icu::UnicodeString());
    utext_close(utext);
    return result;
}

std::vector<std::string> characters(std::string_view text)
{
    // Repair first, so the offsets that characterEnds returns index the same string that is
    // sliced.
    const std::string valid = repaired(text);
    std::vector<std::string> result;
    std::size_t start = 0;
    for (const std::size_t end : characterEnds(valid)) {
        // The ends rise, so the slices cover the repaired text without gaps or overlap.
        result.push_back(valid.substr(start, end - start));
        start = end;
    }
    return result;
}

bool isWhiteSpace(char32_t scalar, WhiteSpace set)
{
    // The space is the only space separator in ASCII; page text is mostly ASCII, and ICU's tables
    // are then never touched.
    const bool separator =
        scalar < 0x80 ? scalar == U' ' : u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
    if (scalar == U'\t' || separator) {
        return true;
    }
    if (set == WhiteSpace::spacesAndTab) {
        return false;
    }
    // U+000A to U+000D are LF, VT, FF and CR.
    return (scalar >= U'\n' && scalar <= U'\r') || scalar == U'\u0085' || scalar == U'\u2028' ||
           scalar == U'\u2029';
}

std::string_view trimmed(std::string_view text, WhiteSpace set)
{
    // Decoding lets trimming step by scalar; an ill-formed unit decodes to U+FFFD, which is not
    // white space, so it stops the trim.
    const std::vector<CodePoint> codePoints = decode(text);
    auto trimmable = [set](const CodePoint& codePoint) { return isWhiteSpace(codePoint.value, set); };
    std::size_t first = 0;
    std::size_t last = codePoints.size();
    while (first < last && trimmable(codePoints[first])) {
        ++first;
    }
    while (last > first && trimmable(codePoints[last - 1])) {
        --last;
    }
    if (first == last) {
        // Empty or all white space gives an empty view that does not point into text.
        return {};
    }
    // The result is a view into text, which must outlive it: "  a\t" with spacesAndTab keeps bytes
    // 2 to 3, "a".
    return text.substr(codePoints[first].start, codePoints[last - 1].end - codePoints[first].start);
}

bool isExplicitDirectionControl(char32_t scalar)
{
    // U+202A to U+202E are the embeddings, pops and overrides; U+2066 to U+2069 are the isolates.
    return (scalar >= 0x202A && scalar <= 0x202E) || (scalar >= 0x2066 && scalar <= 0x2069);
}

std::string plainLine(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    // scalars yields U+FFFD for bad bytes, and U+FFFD is kept, so the output is valid UTF-8;
    // "a\tb" becomes "a b", since tab is a control character.
    for (const char32_t scalar : scalars(text)) {
        const auto category = u_charType(static_cast<UChar32>(scalar));
        const bool replaced = category == U_CONTROL_CHAR || category == U_LINE_SEPARATOR ||
                              category == U_PARAGRAPH_SEPARATOR || isExplicitDirectionControl(scalar);
        appendUTF8(result, replaced ? U' ' : scalar);
    }
    return result;
}

std::string lowercased(std::string_view text)
{
    // ASCII letters map to ASCII letters and nothing else changes, without loading ICU's case data.
    if (isASCII(text)) {
        std::string result(text);
        std::transform(result.begin(), result.end(), result.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        return result;
    }
    icu::UnicodeString source = unicodeString(text);
    // The root locale keeps the mapping the same for every user, so 'I' becomes 'i' even where
    // Turkish rules would not; a full mapping can change length, as U+0130 becomes 'i' followed by
    // U+0307.
    source.toLower(icu::Locale::getRoot());
    return utf8(source);
}

} // namespace pallowmere::UnicodeText
