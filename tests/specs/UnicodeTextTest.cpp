/*
 * Checks the static UnicodeText helpers against expected bytes: UTF-8 validation at the edges of
 * each encoded length, NFC and canonical equivalence, decoding into code points with byte offsets,
 * and encoding a scalar back to UTF-8. The tests share no state, so they run in any order. Strings
 * holding a NUL are built with an explicit length so the bytes after it are kept.
 */
#include "specs/UnicodeText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pallowmere {
namespace {

TEST(UnicodeText, ValidUTF8AtTheBoundaries)
{
    for (const std::string text : {"", "plain", "\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF",
                                   "\xEE\x80\x80", "\xEF\xBF\xBF", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF"}) {
        EXPECT_TRUE(UnicodeText::isValidUTF8(text)) << text;
    }
    // The length 3 keeps the NUL and the b, so a NUL byte must pass like any other ASCII byte.
    EXPECT_TRUE(UnicodeText::isValidUTF8(std::string("a\0b", 3)));
    for (const std::string text : {"\x80", "\xBF", "\xC0\x80", "\xC1\xBF", "\xC2", "\xC2\x41", "\xE0\x9F\xBF",
                                   "\xED\xA0\x80", "\xED\xBF\xBF", "\xEF\xBF", "\xF0\x8F\xBF\xBF",
                                   "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF", "a\xF0\x9F\x98"}) {
        EXPECT_FALSE(UnicodeText::isValidUTF8(text)) << text;
    }
}

TEST(UnicodeText, CanonicalEquivalence)
{
    EXPECT_EQ(UnicodeText::nfc("e\xCC\x81"), "\xC3\xA9");
    EXPECT_EQ(UnicodeText::nfc("\xE2\x84\xAA"), "K"); // Kelvin sign
    EXPECT_EQ(UnicodeText::nfc(std::string("a\0b", 3)), std::string("a\0b", 3));
    EXPECT_TRUE(UnicodeText::canonicallyEquivalent("caf\xC3\xA9", "cafe\xCC\x81"));
    EXPECT_FALSE(UnicodeText::canonicallyEquivalent("cafe", "caf\xC3\xA9"));
    // Compatibility forms are not canonical ones: the ligature fi and the full-width A stay apart.
    EXPECT_FALSE(UnicodeText::canonicallyEquivalent("\xEF\xAC\x81", "fi"));
    EXPECT_FALSE(UnicodeText::canonicallyEquivalent("\xEF\xBC\xA1", "A"));
    EXPECT_FALSE(UnicodeText::canonicallyEquivalent("a", "A"));
}

TEST(UnicodeText, NFCReplacesEachIllFormedSequenceOnce)
{
    // The truncated two-byte tail becomes one replacement character here, while decode below gives
    // one per byte.
    EXPECT_EQ(UnicodeText::nfc("e\xCC\x81\xE2\x82"), "\xC3\xA9\xEF\xBF\xBD");
    EXPECT_EQ(UnicodeText::nfc("a\xFF"
                               "b"),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(UnicodeText, DecodeReplacesEachIllFormedByteAndKeepsOffsets)
{
    using CP = UnicodeText::CodePoint;
    // Each code point carries its byte range, so the two leftover bytes give ranges 1-2 and 2-3,
    // and the four-byte scalar spans 3-7.
    EXPECT_EQ(UnicodeText::decode("a\xE2\x82\xF0\x9F\x98\x80\xED\xA0\x80"),
              (std::vector<CP>{CP{U'a', 0, 1}, CP{0xFFFD, 1, 2}, CP{0xFFFD, 2, 3}, CP{0x1F600, 3, 7},
                               CP{0xFFFD, 7, 8}, CP{0xFFFD, 8, 9}, CP{0xFFFD, 9, 10}}));
    EXPECT_TRUE(UnicodeText::decode("").empty());
}

TEST(UnicodeText, AppendUTF8AtTheLengthBoundaries)
{
    const std::vector<std::pair<char32_t, std::string>> cases = {
        {U'\0', std::string(1, '\0')},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& [scalar, expected] : cases) {
        // Starting from "x" shows that appendUTF8 adds after existing bytes instead of replacing
        // them.
        std::string text = "x";
        UnicodeText::appendUTF8(text, scalar);
        EXPECT_EQ(text, "x" + expected) << static_cast<std::uint32_t>(scalar);
    }
}

} // namespace
} // namespace pallowmere
