#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pallowmere {

// An exact base-10 number: up to 38 significant digits times a power of ten whose exponent lies in
// -128...127. Held normalized (no trailing zero digits in the coefficient), so equal values have equal
// representations and compare equal (1.50 == 1.5, 36.0 == 36, -0 == 0).
class Decimal
{
public:
    static constexpr int maxDigits = 38;
    static constexpr int minExponent = -128;
    static constexpr int maxExponent = 127;

    Decimal() = default; // zero

    static Decimal fromInt64(std::int64_t value);
    template <std::floating_point T>
    static Decimal fromInt64(T value) = delete;
    // The shortest text that reads back to the same double; none for NaN, infinities and values outside
    // the decimal's range.
    static std::optional<Decimal> fromDouble(double value);
    // Reads a JSON number token exactly as written (optional "-", digits, optional fraction, optional
    // exponent). None when the text is not such a token or the value does not fit the decimal.
    static std::optional<Decimal> fromString(std::string_view text);

    bool isZero() const { return digits_.empty(); }
    bool isNegative() const { return negative_; }
    bool isInteger() const { return exponent_ >= 0; }
    // The exact value when it is an integer within the signed 64-bit range.
    std::optional<std::int64_t> int64Value() const;
    // The nearest double (infinity when beyond the double range).
    double doubleValue() const;

    // Plain notation without exponent or grouping: "0", "-2", "0.0000001", "100".
    std::string plainString() const;

    friend bool operator==(const Decimal&, const Decimal&) = default;

private:
    Decimal(bool negative, std::string digits, int exponent);

    bool negative_ = false;
    std::string digits_; // coefficient digits, no leading or trailing zeros; empty for zero
    int exponent_ = 0;   // value = coefficient * 10^exponent_
};

} // namespace pallowmere
