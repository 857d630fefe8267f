#include "receipts/UserCharacters.h"

#include "specs/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <memory>

namespace pallowmere::UserCharacters {

std::vector<std::size_t> ends(std::string_view text)
{
    std::vector<std::size_t> result;
    if (text.empty()) {
        return result;
    }
    UErrorCode status = U_ZERO_ERROR;
    // One iterator per thread: making one costs far more than the short texts it splits.
    thread_local std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status) || !iterator) {
        utext_close(utext);
        // Without ICU's rules every byte stands alone; never reached with a working ICU.
        for (std::size_t end = 1; end <= text.size(); ++end) {
            result.push_back(end);
        }
        return result;
    }
    iterator->setText(utext, status);
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; end = iterator->next()) {
        result.push_back(static_cast<std::size_t>(end));
    }
    // Detach the iterator from the text before the text goes away.
    iterator->setText(icu::UnicodeString());
    utext_close(utext);
    return result;
}

std::vector<CodePoint> decode(std::string_view text)
{
    std::vector<CodePoint> result;
    result.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto lead = static_cast<unsigned char>(text[offset]);
        std::size_t length = 0;
        char32_t value = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            length = 1;
            value = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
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
        }
        bool valid = length > 0 && offset + length <= text.size();
        for (std::size_t index = 1; valid && index < length; ++index) {
            const auto continuation = static_cast<unsigned char>(text[offset + index]);
            valid = (continuation & 0xC0u) == 0x80u;
            value = (value << 6) | (continuation & 0x3Fu);
        }
        valid = valid && value >= minimum && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
        if (!valid) {
            result.push_back(CodePoint{0xFFFD, offset, offset + 1});
            ++offset;
            continue;
        }
        result.push_back(CodePoint{value, offset, offset + length});
        offset += length;
    }
    return result;
}

std::string drawable(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (const CodePoint& codePoint : decode(text)) {
        const auto category = u_charType(static_cast<UChar32>(codePoint.value));
        const bool breaking =
            category == U_CONTROL_CHAR || category == U_LINE_SEPARATOR || category == U_PARAGRAPH_SEPARATOR;
        UnicodeText::appendUTF8(result, breaking ? U' ' : codePoint.value);
    }
    return result;
}

} // namespace pallowmere::UserCharacters
