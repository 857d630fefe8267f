/*
 * Formats numbers with std::to_chars, which never consults the locale, so the text is the same
 * under any user setting; byteSize builds on fixed.
 */
#include "base/NumberText.h"

#include <array>
#include <charconv>

namespace pallowmere::NumberText {

std::string integer(std::int64_t value)
{
    // 24 characters hold the longest int64, "-9223372036854775808", which has 20.
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::string fixed(double value, int decimals)
{
    // Room for the widest double in fixed notation: sign, 309 digits, point and the decimals.
    std::string text(static_cast<std::size_t>(312 + decimals), '\0');
    const auto result =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    text.resize(static_cast<std::size_t>(result.ptr - text.data()));
    return text;
}

std::string oneDecimal(double value)
{
    return fixed(value, 1);
}

std::string byteSize(std::int64_t bytes)
{
    const auto value = static_cast<double>(bytes);
    // 999,999 bytes is 999.999 KB, which rounds to "1000 KB"; 1,500,000 bytes gives "1.5 MB".
    return bytes < 1'000'000 ? fixed(value / 1000, 0) + " KB" : oneDecimal(value / 1'000'000) + " MB";
}

} // namespace pallowmere::NumberText
