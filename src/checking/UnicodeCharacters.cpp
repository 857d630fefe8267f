/*
 * Text helpers built on ICU: most of them decode UTF-8 into an ICU string, work on it, and encode
 * the result back to UTF-8. composed normalizes through UnicodeText::nfc and falls back to a plain
 * re-encode. characters splits text into user-perceived characters with the root locale's
 * character break iterator. scalars, trimmed and isWhitespaceOrNewline work one scalar at a time,
 * and lowercased uses root-locale case mapping.
 */
#include "checking/UnicodeCharacters.h"

#include "specs/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>
#include <stdexcept>

namespace pallowmere::UnicodeCharacters {

namespace {

icu::UnicodeString fromUTF8(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUTF8(const icu::UnicodeString& text)
{
    std::string result;
    text.toUTF8String(result);
    return result;
}

std::string encodeScalars(const std::u32string& scalarValues, std::size_t begin, std::size_t end)
{
    icu::UnicodeString text;
    for (std::size_t i = begin; i < end; ++i) {
        // Scalars above U+FFFF are appended as surrogate pairs.
        text.append(static_cast<UChar32>(scalarValues[i]));
    }
    return toUTF8(text);
}

} // namespace

std::string composed(std::string_view text)
{
    try {
        return UnicodeText::nfc(text);
    } catch (const std::runtime_error&) {
        // Rules never fail on a name: without normalization data the text is read as it is.
        return toUTF8(fromUTF8(text));
    }
}

std::vector<std::string> characters(std::string_view text)
{
    const icu::UnicodeString source = fromUTF8(text);
    std::vector<std::string> result;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !breaks) {
        // Without break data every scalar stands alone; ICU ships its data, so this does not happen.
        for (int32_t i = 0; i < source.length(); i = source.moveIndex32(i, 1)) {
            result.push_back(toUTF8(source.tempSubStringBetween(i, source.moveIndex32(i, 1))));
        }
        return result;
    }
    breaks->setText(source);
    int32_t start = breaks->first();
    // Each consecutive pair of boundaries gives one character. For empty text, next() returns DONE
    // at once and the result is empty. "e" followed by U+0301 comes out as a single element.
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next()) {
        result.push_back(toUTF8(source.tempSubStringBetween(start, end)));
    }
    return result;
}

std::u32string scalars(std::string_view text)
{
    const icu::UnicodeString source = fromUTF8(text);
    std::u32string result;
    result.reserve(static_cast<std::size_t>(source.length()));
    // The index counts UTF-16 units, so the reserved size is an upper bound on the number of
    // scalars.
    for (int32_t i = 0; i < source.length();) {
        const UChar32 scalar = source.char32At(i);
        result.push_back(static_cast<char32_t>(scalar));
        i = source.moveIndex32(i, 1);
    }
    return result;
}

bool isWhitespaceOrNewline(char32_t scalar)
{
    // NEL, LINE SEPARATOR and PARAGRAPH SEPARATOR.
    if (scalar == U'\u0085' || scalar == U'\u2028' || scalar == U'\u2029') {
        return true;
    }
    // Tab through carriage return, U+0009 to U+000D.
    if (scalar >= U'\t' && scalar <= U'\r') {
        return true;
    }
    // The Zs category, which covers U+0020 and U+00A0 among others.
    return u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
}

std::string trimmed(std::string_view text)
{
    const std::u32string values = scalars(text);
    std::size_t begin = 0;
    std::size_t end = values.size();
    // Text made only of such scalars leaves begin equal to end and returns an empty string.
    while (begin < end && isWhitespaceOrNewline(values[begin])) {
        ++begin;
    }
    while (end > begin && isWhitespaceOrNewline(values[end - 1])) {
        --end;
    }
    return encodeScalars(values, begin, end);
}

std::string lowercased(std::string_view text)
{
    icu::UnicodeString source = fromUTF8(text);
    source.toLower(icu::Locale::getRoot());
    return toUTF8(source);
}

} // namespace pallowmere::UnicodeCharacters
