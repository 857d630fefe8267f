#include "specs/Decimal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <system_error>
#include <utility>

namespace pallowmere {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Far beyond any representable exponent, small enough that sums of it stay inside 64 bits.
constexpr long long exponentSaturation = 1'000'000'000'000LL;

// A JSON number token as written: sign, every coefficient digit (fraction included) and the power of
// ten they are multiplied by. Nothing is normalised yet.
struct NumberToken
{
    bool negative = false;
    std::string digits;
    long long exponent = 0;

    // None unless the whole text is one token: optional "-", "0" or digits not starting with 0,
    // optional "." and digits, optional "e" or "E", sign and digits.
    static std::optional<NumberToken> scan(std::string_view text)
    {
        NumberToken token;
        token.negative = take(text, '-');
        if (!token.scanIntegerPart(text) || !token.scanFraction(text) || !token.scanExponent(text) ||
            !text.empty()) {
            return std::nullopt;
        }
        return token;
    }

private:
    static bool take(std::string_view& text, char c)
    {
        if (!text.empty() && text.front() == c) {
            text.remove_prefix(1);
            return true;
        }
        return false;
    }

    static bool startsWithDigit(std::string_view text) { return !text.empty() && isDigit(text.front()); }

    // Moves the leading digits of text into the coefficient; how many there were.
    std::size_t takeDigits(std::string_view& text)
    {
        std::size_t count = 0;
        while (startsWithDigit(text)) {
            digits.push_back(text.front());
            text.remove_prefix(1);
            ++count;
        }
        return count;
    }

    bool scanIntegerPart(std::string_view& text) { return take(text, '0') || takeDigits(text) > 0; }

    bool scanFraction(std::string_view& text)
    {
        if (!take(text, '.')) {
            return true;
        }
        const std::size_t count = takeDigits(text);
        exponent -= static_cast<long long>(count);
        return count > 0;
    }

    bool scanExponent(std::string_view& text)
    {
        if (!take(text, 'e') && !take(text, 'E')) {
            return true;
        }
        const bool negativeExponent = take(text, '-');
        if (!negativeExponent) {
            take(text, '+');
        }
        if (!startsWithDigit(text)) {
            return false;
        }
        long long written = 0;
        while (startsWithDigit(text)) {
            written = std::min(written * 10 + (text.front() - '0'), exponentSaturation);
            text.remove_prefix(1);
        }
        exponent += negativeExponent ? -written : written;
        return true;
    }
};

} // namespace

Decimal::Decimal(bool negative, std::string digits, int exponent)
    : negative_(negative)
    , digits_(std::move(digits))
    , exponent_(exponent)
{}

Decimal Decimal::fromInt64(std::int64_t value)
{
    if (value == 0) {
        return Decimal();
    }
    // The magnitude in unsigned arithmetic, so that the most negative value does not overflow.
    std::uint64_t magnitude = static_cast<std::uint64_t>(value);
    if (value < 0) {
        magnitude = ~magnitude + 1;
    }
    std::string digits = std::to_string(magnitude);
    int exponent = 0;
    while (digits.back() == '0') {
        digits.pop_back();
        ++exponent;
    }
    return Decimal(value < 0, std::move(digits), exponent);
}

std::optional<Decimal> Decimal::fromDouble(double value)
{
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    std::array<char, 64> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    if (result.ec != std::errc()) {
        return std::nullopt;
    }
    return fromString(std::string_view(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data())));
}

std::optional<Decimal> Decimal::fromString(std::string_view text)
{
    std::optional<NumberToken> token = NumberToken::scan(text);
    if (!token) {
        return std::nullopt;
    }
    const bool negative = token->negative;
    std::string digits = std::move(token->digits);
    long long exponent = token->exponent;

    const std::size_t firstNonZero = digits.find_first_not_of('0');
    if (firstNonZero == std::string::npos) {
        return Decimal();
    }
    digits.erase(0, firstNonZero);
    const std::size_t lastNonZero = digits.find_last_not_of('0');
    exponent += static_cast<long long>(digits.size() - 1 - lastNonZero);
    digits.erase(lastNonZero + 1);

    // The coefficient may take trailing zeros back to bring a large exponent into range.
    const auto length = static_cast<long long>(digits.size());
    if (length > maxDigits || exponent < minExponent || exponent - (maxDigits - length) > maxExponent) {
        return std::nullopt;
    }
    return Decimal(negative, std::move(digits), static_cast<int>(exponent));
}

std::optional<std::int64_t> Decimal::int64Value() const
{
    if (!isInteger()) {
        return std::nullopt;
    }
    if (digits_.size() + static_cast<std::size_t>(exponent_) > 19) {
        return std::nullopt;
    }
    // Up to 19 digits always fit the unsigned 64-bit range.
    std::uint64_t magnitude = 0;
    for (char digit : digits_) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(digit - '0');
    }
    for (int k = 0; k < exponent_; ++k) {
        magnitude *= 10;
    }
    constexpr auto maxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative_) {
        if (magnitude > maxPositive) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > maxPositive + 1) {
        return std::nullopt;
    }
    if (magnitude == maxPositive + 1) {
        return std::numeric_limits<std::int64_t>::min();
    }
    return -static_cast<std::int64_t>(magnitude);
}

double Decimal::doubleValue() const
{
    if (isZero()) {
        return 0.0;
    }
    std::string text = negative_ ? "-" : "";
    text += digits_;
    text += 'e';
    text += std::to_string(exponent_);
    double value = 0.0;
    // Every decimal lies well inside the double range, so the only failure left is none at all.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc()) {
        return negative_ ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    return value;
}

std::string Decimal::plainString() const
{
    if (isZero()) {
        return "0";
    }
    std::string text = negative_ ? "-" : "";
    if (exponent_ >= 0) {
        text += digits_;
        text.append(static_cast<std::size_t>(exponent_), '0');
        return text;
    }
    const long long integerDigits = static_cast<long long>(digits_.size()) + exponent_;
    if (integerDigits > 0) {
        const auto split = static_cast<std::size_t>(integerDigits);
        text += digits_.substr(0, split);
        text += '.';
        text += digits_.substr(split);
    } else {
        text += "0.";
        text.append(static_cast<std::size_t>(-integerDigits), '0');
        text += digits_;
    }
    return text;
}

} // namespace pallowmere
