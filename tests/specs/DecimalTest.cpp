/*
 * Tests Decimal. fromString reads only strict JSON number text and returns an empty result on
 * refusal. Values beyond the range, or with more digits than the type can hold, are refused rather
 * than rounded. Equality compares numeric value, not spelling. fromInt64 and int64Value stay
 * exact, and fromDouble goes through the double's shortest decimal text.
 */
#include "specs/Decimal.h"

#include "WrittenNumbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace pallowmere {
namespace {

TEST(Decimal, PlainTextOfWrittenNumbers)
{
    // Each entry of the shared writtenNumbers table pairs a written form with the plain digits
    // that plainString must produce for it.
    for (const auto& c : spectest::writtenNumbers) {
        const auto value = Decimal::fromString(c.written);
        ASSERT_TRUE(value) << c.written;
        EXPECT_EQ(value->plainString(), c.plain) << c.written;
    }
}

TEST(Decimal, RangeLimitsAreRefusedNotRounded)
{
    // Largest magnitude: 38 nines times 10^127; smallest: 10^-128.
    EXPECT_TRUE(Decimal::fromString("1e-128"));
    EXPECT_FALSE(Decimal::fromString("1e-129"));
    // 1.5e-128 needs a digit at 10^-129, below the smallest step, so it is refused instead of
    // being rounded to 1e-128 or 2e-128.
    EXPECT_FALSE(Decimal::fromString("1.5e-128"));
    // 1e164 is below the largest magnitude, which lies just under 10^165; 1e166 is above it.
    EXPECT_TRUE(Decimal::fromString("1e164"));
    EXPECT_FALSE(Decimal::fromString("1e166"));
    EXPECT_TRUE(Decimal::fromString("99999999999999999999999999999999999999e127"));
    // Thirty-nine nines is far below the largest magnitude, but it needs 39 significant digits
    // where 38 are the most allowed, so it is refused.
    EXPECT_FALSE(Decimal::fromString("999999999999999999999999999999999999999"));
    EXPECT_FALSE(Decimal::fromString("1e-200"));
    EXPECT_FALSE(Decimal::fromString("1e300"));
    // An exponent too large for any integer type is refused, not wrapped around; with a zero
    // mantissa (next line) the value is simply zero.
    EXPECT_FALSE(Decimal::fromString("1e99999999999999999999999"));
    EXPECT_TRUE(Decimal::fromString("0e99999999999999999999999"));
    EXPECT_EQ(Decimal::fromString("1e164")->plainString(), "1" + std::string(164, '0'));
}

TEST(Decimal, RefusesTextThatIsNotAJSONNumber)
{
    // Follows the JSON number grammar: no leading plus, no bare or trailing dot, no leading zero,
    // no empty exponent, no surrounding spaces, no named values, no hex or digit separators.
    for (const char* text : {"", "-", "+1", ".5", "1.", "01", "1e", "1e+", "NaN", "Infinity", "-Infinity",
                             "1 ", " 1", "0x10", "1,5", "1_000"}) {
        EXPECT_FALSE(Decimal::fromString(text)) << text;
    }
}

TEST(Decimal, EqualityIsByValue)
{
    EXPECT_EQ(*Decimal::fromString("1.5"), *Decimal::fromString("1.50"));
    EXPECT_EQ(*Decimal::fromString("2"), *Decimal::fromString("2.0"));
    EXPECT_EQ(*Decimal::fromString("100"), *Decimal::fromString("1E2"));
    // Negative zero equals the default-constructed Decimal, so zero carries no sign.
    EXPECT_EQ(*Decimal::fromString("-0"), Decimal());
    EXPECT_NE(*Decimal::fromString("1.5"), *Decimal::fromString("-1.5"));
    EXPECT_NE(*Decimal::fromString("0.1"), *Decimal::fromString("1"));
}

TEST(Decimal, IntegersStayExact)
{
    constexpr auto minimum = std::numeric_limits<std::int64_t>::min();
    constexpr auto maximum = std::numeric_limits<std::int64_t>::max();
    // Includes both int64 limits, so the round trip through plainString and fromString must be
    // exact at the ends of the range.
    for (std::int64_t value :
         {std::int64_t{0}, std::int64_t{-1}, std::int64_t{2097152}, std::int64_t{1000}, minimum, maximum}) {
        const Decimal decimal = Decimal::fromInt64(value);
        EXPECT_TRUE(decimal.isInteger());
        EXPECT_EQ(decimal.int64Value(), value);
        EXPECT_EQ(decimal.plainString(), std::to_string(value));
        EXPECT_EQ(Decimal::fromString(std::to_string(value)), decimal);
    }
    // An exponent or a trailing ".0" still gives an integer whose int64Value is available.
    EXPECT_EQ(Decimal::fromString("1e3")->int64Value(), 1000);
    EXPECT_EQ(Decimal::fromString("36.0")->int64Value(), 36);
    EXPECT_FALSE(Decimal::fromString("1.5")->isInteger());
    EXPECT_FALSE(Decimal::fromString("1.5")->int64Value());
    // 9223372036854775808 is 2^63, one above the int64 maximum: it counts as an integer, but
    // int64Value is empty; the same holds one below the minimum and for 1e19.
    EXPECT_TRUE(Decimal::fromString("9223372036854775808")->isInteger());
    EXPECT_FALSE(Decimal::fromString("9223372036854775808")->int64Value());
    EXPECT_FALSE(Decimal::fromString("-9223372036854775809")->int64Value());
    EXPECT_FALSE(Decimal::fromString("1e19")->int64Value());
}

TEST(Decimal, DoublesGoThroughTheirShortestText)
{
    // fromDouble uses the shortest text that reads back as the same double, so 0.1 becomes "0.1"
    // and not its long binary expansion.
    EXPECT_EQ(Decimal::fromDouble(0.1)->plainString(), "0.1");
    EXPECT_EQ(Decimal::fromDouble(0.3)->plainString(), "0.3");
    EXPECT_EQ(Decimal::fromDouble(595.28)->plainString(), "595.28");
    EXPECT_EQ(Decimal::fromDouble(-0.0)->plainString(), "0");
    EXPECT_EQ(Decimal::fromDouble(1e-7)->plainString(), "0.0000001");
    EXPECT_EQ(Decimal::fromDouble(36.0), Decimal::fromInt64(36));
    // NaN and infinity have no decimal value; 1e300 lies above the range and denorm_min lies below
    // 10^-128, so all four are refused.
    EXPECT_FALSE(Decimal::fromDouble(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(Decimal::fromDouble(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(Decimal::fromDouble(1e300));
    EXPECT_FALSE(Decimal::fromDouble(std::numeric_limits<double>::denorm_min()));

    // doubleValue returns the exact original double; 0.30000000000000004 differs from 0.3 by one
    // bit, and that bit must survive.
    for (double value : {0.1, 0.25, 595.28, 1e-7, -2.5, 1.7e100, 0.30000000000000004}) {
        EXPECT_EQ(Decimal::fromDouble(value)->doubleValue(), value);
    }
    EXPECT_EQ(Decimal::fromString("0.25")->doubleValue(), 0.25);
    EXPECT_EQ(Decimal().doubleValue(), 0.0);
    EXPECT_EQ(Decimal::fromString("-1e-128")->doubleValue(), -1e-128);
}

} // namespace
} // namespace pallowmere
