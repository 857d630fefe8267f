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

std::string drawable(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (const UnicodeText::CodePoint& codePoint : UnicodeText::decode(text)) {
        const auto category = u_charType(static_cast<UChar32>(codePoint.value));
        const bool breaking =
            category == U_CONTROL_CHAR || category == U_LINE_SEPARATOR || category == U_PARAGRAPH_SEPARATOR;
        UnicodeText::appendUTF8(result, breaking ? U' ' : codePoint.value);
    }
    return result;
}

} // namespace pallowmere::UserCharacters
