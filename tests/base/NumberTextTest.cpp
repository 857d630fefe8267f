/*
 * Checks that NumberText::fixed formats doubles exactly as printf's "%.*f" does, including the
 * widest finite values and infinity, and that TextJoin::joined puts the glue only between
 * neighbouring parts.
 */
#include "base/NumberText.h"

#include "base/TextJoin.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace pallowmere {
namespace {

TEST(NumberText, FixedMatchesPrintfInTheCLocale)
{
    for (const double value :
         {0.0, -0.0, 0.25, 0.35, 2.5, 999.96, 1'000'001 / 1e6, -12.3456, 1e15 + 0.5, 1e-7}) {
        for (int decimals = 0; decimals <= 4; ++decimals) {
            // 64 bytes is well above the longest result here, 1e15 + 0.5 at four decimals (16
            // digits, a point and four decimals).
            std::vector<char> expected(64);
            std::snprintf(expected.data(), expected.size(), "%.*f", decimals, value);
            EXPECT_EQ(NumberText::fixed(value, decimals), expected.data()) << value << " " << decimals;
        }
    }
}

TEST(NumberText, FixedHoldsTheWidestValues)
{
    // -DBL_MAX prints as a sign, 309 integer digits, a point and three decimals: 314 characters.
    EXPECT_EQ(NumberText::fixed(-DBL_MAX, 3).size(), 1 + 309 + 1 + 3u);
    EXPECT_EQ(NumberText::fixed(DBL_MAX, 0).size(), 309u);
    EXPECT_EQ(NumberText::fixed(INFINITY, 1), "inf");
    EXPECT_EQ(NumberText::oneDecimal(0.25), "0.2");
}

TEST(TextJoin, GlueGoesBetweenEachTwoParts)
{
    using Parts = std::vector<std::string>;
    EXPECT_EQ(TextJoin::joined(Parts{}, ", "), "");
    EXPECT_EQ(TextJoin::joined(Parts{"a"}, ", "), "a");
    EXPECT_EQ(TextJoin::joined(Parts{"a", "b", "c"}, " \u00B7 "), "a \u00B7 b \u00B7 c");
    EXPECT_EQ(TextJoin::joined(Parts{"", "a", ""}, ","), ",a,");
}

} // namespace
} // namespace pallowmere
