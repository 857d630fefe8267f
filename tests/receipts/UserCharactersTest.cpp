/*
 * Checks two UserCharacters functions: drawable, which turns control and line-separator characters
 * into spaces and malformed UTF-8 into U+FFFD, and ends, which returns the byte offset just past
 * each grapheme cluster.
 */
#include "receipts/UserCharacters.h"

#include <gtest/gtest.h>

namespace pallowmere {
namespace {

TEST(UserCharactersTest, DrawableTextReplacesWhatCannotBeDrawn)
{
    struct Case
    {
        std::string input;
        std::string expected;
    };
    for (const Case& item : {
             // Each malformed byte becomes its own U+FFFD: the cut-off two-byte sequence gives
             // two, the overlong, surrogate and above-U+10FFFF sequences give one per byte, while
             // a valid four-byte emoji passes through unchanged.
             Case{"plain \u00E9\u8D77", "plain \u00E9\u8D77"},
             Case{"line\nbreak\ttab\x7F", "line break tab "},
             Case{"para\u2029graph\u2028", "para graph "},
             Case{"bad\xFF", "bad\uFFFD"},
             Case{"cut \xE2\x80", "cut \uFFFD\uFFFD"},
             Case{"overlong \xC0\xAF", "overlong \uFFFD\uFFFD"},
             Case{"surrogate \xED\xA0\x80", "surrogate \uFFFD\uFFFD\uFFFD"},
             Case{"beyond \xF4\x90\x80\x80", "beyond \uFFFD\uFFFD\uFFFD\uFFFD"},
             Case{"astral \xF0\x9F\x98\x80", "astral \xF0\x9F\x98\x80"},
         }) {
        EXPECT_EQ(UserCharacters::drawable(item.input), item.expected) << item.input;
    }
}

TEST(UserCharactersTest, CharactersAreGraphemeClusters)
{
    // e + combining acute, a flag of two regional indicators, then a plain letter.
    const std::string text = "e\u0301\U0001F1E9\U0001F1EAx";
    // Byte offsets: "e" (1) plus U+0301 (2 bytes) ends at 3; the two regional indicators take 4
    // bytes each and end at 11; "x" ends at 12.
    EXPECT_EQ(UserCharacters::ends(text), (std::vector<std::size_t>{3, 11, 12}));
    EXPECT_TRUE(UserCharacters::ends("").empty());
}

} // namespace
} // namespace pallowmere
