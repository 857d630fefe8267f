#include "base/NumberText.h"

#include <array>
#include <charconv>

namespace pallowmere::NumberText {

std::string integer(std::int64_t value)
{
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::string oneDecimal(double value)
{
    // Large enough for the widest double in fixed notation (309 digits, sign, point, one decimal).
    std::array<char, 328> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 1);
    return std::string(buffer.data(), result.ptr);
}

} // namespace pallowmere::NumberText
