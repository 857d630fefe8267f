/*
 * Tests UnicodeText's UTF-8 validation and repair, decoding with byte offsets, NFC, UTF-8
 * encoding, grapheme clusters, white-space sets, trimming, line flattening and root-locale
 * lowercasing. Repair is expected to yield one U+FFFD for each maximal ill-formed subsequence,
 * matching ICU's own conversion. The same rule is then checked through nfc, through scalars
 * followed by appendUTF8, and through plainLine. For ASCII, each single character and each ordered
 * pair is compared with ICU's break iterator and lowercasing, so UnicodeText's path for plain
 * ASCII cannot drift from ICU.
 */
#include "base/UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pallowmere {
namespace {

using UnicodeText::WhiteSpace;

// U+FFFD in UTF-8; expectations build runs of it with repeated.
const std::string replacement = "\xEF\xBF\xBD";

// Concatenates count copies of text; a count of zero or less gives an empty string.
std::string repeated(const std::string& text, int count)
{
    std::string result;
    for (int i = 0; i < count; ++i) {
        result += text;
    }
    return result;
}

// ICU's own reading of the bytes, the policy every layer follows.
std::string readByICU(const std::string& bytes)
{
    std::string result;
    // Round-trips through UTF-16, so whatever fromUTF8 substitutes for bad bytes is the reference
    // each repair case is compared with.
    icu::UnicodeString::fromUTF8(bytes).toUTF8String(result);
    return result;
}

TEST(UnicodeText, ValidUTF8AtTheBoundaries)
{
    // Boundary encodings, several of which reappear as appendUTF8 results below; each must be
    // accepted and left unchanged by repaired.
    for (const std::string text : {"", "plain", "\xC2\x80", "\xDF\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF",
                                   "\xEE\x80\x80", "\xEF\xBF\xBF", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF"}) {
        EXPECT_TRUE(UnicodeText::isValidUTF8(text)) << text;
        EXPECT_EQ(UnicodeText::repaired(text), text);
    }
    // An embedded NUL is a valid scalar, so neither validation nor repair may stop at it; the
    // explicit length keeps the NUL in the string.
    EXPECT_TRUE(UnicodeText::isValidUTF8(std::string("a\0b", 3)));
    EXPECT_EQ(UnicodeText::repaired(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(UnicodeText, EachMaximalIllFormedSubsequenceBecomesOneReplacement)
{
    // A lead byte followed by a correct but incomplete tail counts as one unit. A lead that
    // rejects the byte after it stands alone, and so does each rejected continuation byte, which
    // is why overlong forms, surrogates and out-of-range leads give one replacement per byte.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\x80", replacement},                              // stray continuation byte
        {"\xBF", replacement},                              // stray continuation byte
        {"\x80\xBF", repeated(replacement, 2)},             // each stray byte on its own
        {"\xC2", replacement},                              // truncated two-byte sequence
        {"\xC2\x41", replacement + "A"},                    // cut short by an ASCII byte
        {"\xE2\x82", replacement},                          // truncated three-byte sequence
        {"\xEF\xBF", replacement},                          // truncated three-byte sequence
        {"\xF0\x9F\x98", replacement},                      // truncated four-byte sequence
        {"a\xF0\x9F\x98", "a" + replacement},               // truncated at the end
        {"\xF0\x9F\x98x", replacement + "x"},               // ... followed by more text
        {"\xC0\xAF", repeated(replacement, 2)},             // overlong "/": C0 never leads
        {"\xC1\xBF", repeated(replacement, 2)},             // overlong
        {"\xE0\x80\xAF", repeated(replacement, 3)},         // overlong three-byte form
        {"\xE0\x9F\xBF", repeated(replacement, 3)},         // overlong U+07FF
        {"\xF0\x8F\xBF\xBF", repeated(replacement, 4)},     // overlong four-byte form
        {"\xED\xA0\x80", repeated(replacement, 3)},         // encoded surrogate
        {"\xED\xBF\xBF", repeated(replacement, 3)},         // encoded surrogate
        {"\xF4\x90\x80\x80", repeated(replacement, 4)},     // above U+10FFFF
        {"\xF5\x80\x80\x80", repeated(replacement, 4)},     // lead byte beyond Unicode
        {"\xF8\x88\x80\x80\x80", repeated(replacement, 5)}, // old five-byte form
        {"\xFF", replacement},                              // never in UTF-8
        {"\xE1\x80\xE2\xF0\x91\x92\xF1\xBF\x41", repeated(replacement, 4) + "A"}, // four cut sequences
        {"a\xE2\x82\xF0\x9F\x98\x80", "a" + replacement + "\xF0\x9F\x98\x80"},
    };
    for (const auto& [input, expected] : cases) {
        // Prints the input escaped, since the raw bytes would not show readably in a failure
        // message.
        SCOPED_TRACE(testing::PrintToString(input));
        EXPECT_FALSE(UnicodeText::isValidUTF8(input));
        EXPECT_EQ(UnicodeText::repaired(input), expected);
        EXPECT_EQ(UnicodeText::repaired(input), readByICU(input));
        // nfc repairs before normalising; the expected texts hold only replacements, ASCII and one
        // scalar NFC leaves as it is, so they also match nfc's result.
        EXPECT_EQ(UnicodeText::nfc(input), expected);
        std::string encoded;
        // scalars yields U+FFFD for each bad unit, so re-encoding them one by one must give the
        // same bytes as repaired.
        for (const char32_t scalar : UnicodeText::scalars(input)) {
            UnicodeText::appendUTF8(encoded, scalar);
        }
        EXPECT_EQ(encoded, expected);
    }
}

TEST(UnicodeText, DecodeKeepsTheOffsetsOfEachScalar)
{
    using CP = UnicodeText::CodePoint;
    // Each CodePoint holds the scalar and the start and end byte offsets of its source. The cut E2
    // 82 becomes one scalar over bytes 1 to 3, the four-byte scalar spans 3 to 7, and the encoded
    // surrogate at 7 to 10 becomes three one-byte replacements.
    EXPECT_EQ(UnicodeText::decode("a\xE2\x82\xF0\x9F\x98\x80\xED\xA0\x80"),
              (std::vector<CP>{CP{U'a', 0, 1}, CP{0xFFFD, 1, 3}, CP{0x1F600, 3, 7}, CP{0xFFFD, 7, 8},
                               CP{0xFFFD, 8, 9}, CP{0xFFFD, 9, 10}}));
    EXPECT_TRUE(UnicodeText::decode("").empty());
}

TEST(UnicodeText, CanonicalEquivalence)
{
    // e followed by a combining acute composes into a single precomposed scalar.
    EXPECT_EQ(UnicodeText::nfc("e\xCC\x81"), "\xC3\xA9");
    EXPECT_EQ(UnicodeText::nfc("\xE2\x84\xAA"), "K"); // Kelvin sign
    EXPECT_EQ(UnicodeText::nfc(std::string("a\0b", 3)), std::string("a\0b", 3));
    // The cut tail is repaired before composition, giving the composed letter followed by one
    // replacement.
    EXPECT_EQ(UnicodeText::nfc("e\xCC\x81\xE2\x82"), "\xC3\xA9" + replacement);
    EXPECT_TRUE(UnicodeText::canonicallyEquivalent("caf\xC3\xA9", "cafe\xCC\x81"));
    EXPECT_FALSE(UnicodeText::canonicallyEquivalent("cafe", "caf\xC3\xA9"));
    // Compatibility forms are not canonical ones: the ligature fi and the full-width A stay apart.
    EXPECT_FALSE(UnicodeText::canonicallyEquivalent("\xEF\xAC\x81", "fi"));
    EXPECT_FALSE(UnicodeText::canonicallyEquivalent("\xEF\xBC\xA1", "A"));
    // Case is not folded; only canonical forms are compared.
    EXPECT_FALSE(UnicodeText::canonicallyEquivalent("a", "A"));
}

TEST(UnicodeText, AppendUTF8AtTheLengthBoundaries)
{
    // One case at each end of the one-, two-, three- and four-byte encodings.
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
        // The leading x checks that appendUTF8 adds to the text rather than replacing it.
        std::string text = "x";
        UnicodeText::appendUTF8(text, scalar);
        // The cast makes the failure message print the scalar as a number.
        EXPECT_EQ(text, "x" + expected) << static_cast<std::uint32_t>(scalar);
    }
}

TEST(UnicodeText, CharactersAreGraphemeClusters)
{
    // e + combining acute, a flag of two regional indicators, then a plain letter.
    const std::string text = "e\u0301\U0001F1E9\U0001F1EAx";
    // Ends are byte offsets just past each cluster, with 0 as the implied first start. e plus
    // U+0301 takes 1 + 2 = 3 bytes, the two four-byte regional indicators end at 3 + 8 = 11, and x
    // ends at 12.
    EXPECT_EQ(UnicodeText::characterEnds(text), (std::vector<std::size_t>{3, 11, 12}));
    EXPECT_EQ(UnicodeText::characters(text),
              (std::vector<std::string>{"e\u0301", "\U0001F1E9\U0001F1EA", "x"}));
    // The literal is split so that b is not read as part of the \x98 escape. The cut sequence
    // becomes its own cluster holding the replacement, not the raw bytes.
    EXPECT_EQ(UnicodeText::characters("a\xF0\x9F\x98"
                                      "b"),
              (std::vector<std::string>{"a", replacement, "b"}));
    EXPECT_TRUE(UnicodeText::characterEnds("").empty());
    EXPECT_TRUE(UnicodeText::characters("").empty());
}

TEST(UnicodeText, WhiteSpaceSets)
{
    // For one scalar, whether it belongs to the spacesAndTab set and whether it belongs to the
    // spacesAndLineBreaks set.
    struct Case
    {
        char32_t scalar;
        bool spaceOrTab;
        bool spaceOrLineBreak;
    };
    for (const Case& item : {
             // Tab and the space separators are in both sets. LF, VT, FF, CR, U+0085, U+2028 and
             // U+2029 are only in the line-break set. The remaining scalars are in neither.
             Case{U'\t', true, true},    Case{U' ', true, true},     Case{0x00A0, true, true},
             Case{0x1680, true, true},   Case{0x2000, true, true},   Case{0x200A, true, true},
             Case{0x202F, true, true},   Case{0x205F, true, true},   Case{0x3000, true, true},
             Case{U'\n', false, true},   Case{U'\v', false, true},   Case{U'\f', false, true},
             Case{U'\r', false, true},   Case{0x0085, false, true},  Case{0x2028, false, true},
             Case{0x2029, false, true},  Case{0x200B, false, false}, Case{0x180E, false, false},
             Case{0xFEFF, false, false}, Case{0x001F, false, false}, Case{0xFFFD, false, false},
             Case{U'a', false, false},
         }) {
        SCOPED_TRACE(static_cast<std::uint32_t>(item.scalar));
        EXPECT_EQ(UnicodeText::isWhiteSpace(item.scalar, WhiteSpace::spacesAndTab), item.spaceOrTab);
        EXPECT_EQ(UnicodeText::isWhiteSpace(item.scalar, WhiteSpace::spacesAndLineBreaks),
                  item.spaceOrLineBreak);
    }
}

TEST(UnicodeText, TrimmedRemovesTheSetAtBothEndsOnly)
{
    // The text opens with a line feed and ends with CR LF, so the spaces-and-tab set finds nothing
    // to trim at either end. The wider set strips both runs but keeps the inner space and no-break
    // space.
    const std::string text = "\n \t\u3000a \u00A0b\u2002\r\n";
    EXPECT_EQ(UnicodeText::trimmed(text, WhiteSpace::spacesAndTab), text);
    EXPECT_EQ(UnicodeText::trimmed(text, WhiteSpace::spacesAndLineBreaks), "a \u00A0b");
    EXPECT_EQ(UnicodeText::trimmed(" \t\u3000a b\u00A0\n", WhiteSpace::spacesAndTab), "a b\u00A0\n");
    // A bad byte is not white space, so it stops the trim, and the result keeps it raw rather than
    // repaired.
    EXPECT_EQ(UnicodeText::trimmed(" \xFF\t", WhiteSpace::spacesAndTab), "\xFF");
    // A cut sequence at the end likewise stays as raw bytes.
    EXPECT_EQ(UnicodeText::trimmed(" \xE2\x80", WhiteSpace::spacesAndTab), "\xE2\x80");
    EXPECT_EQ(UnicodeText::trimmed("\u2028 \t", WhiteSpace::spacesAndLineBreaks), "");
    EXPECT_EQ(UnicodeText::trimmed("", WhiteSpace::spacesAndTab), "");
    // The result is a view of the given text, not a copy.
    const std::string_view inner = UnicodeText::trimmed(text, WhiteSpace::spacesAndLineBreaks);
    // Pointer equality proves the view starts at the a inside text itself.
    EXPECT_EQ(inner.data(), text.data() + text.find('a'));
}

TEST(UnicodeText, PlainLineReplacesWhatWouldBreakOrReorderTheLine)
{
    struct Case
    {
        std::string input;
        std::string expected;
    };
    // Bad bytes read as they do on screen: one U+FFFD for each maximal ill-formed subsequence.
    for (const Case& item : {
             Case{"plain \u00E9\u8D77", "plain \u00E9\u8D77"},
             Case{"line\nbreak\ttab\x7F", "line break tab "},
             Case{"para\u2029graph\u2028", "para graph "},
             Case{"bad\xFF", "bad\uFFFD"},
             Case{"cut \xE2\x80", "cut \uFFFD"},
             Case{"cut \xF0\x9F\x98 short", "cut \uFFFD short"},
             Case{"overlong \xC0\xAF", "overlong \uFFFD\uFFFD"},
             Case{"surrogate \xED\xA0\x80", "surrogate \uFFFD\uFFFD\uFFFD"},
             Case{"beyond \xF4\x90\x80\x80", "beyond \uFFFD\uFFFD\uFFFD\uFFFD"},
             Case{"astral \xF0\x9F\x98\x80", "astral \xF0\x9F\x98\x80"},
             // Embeddings, overrides and isolates, and the two characters that end them.
             Case{"\u202Efdp.exe", " fdp.exe"},
             Case{"a\u202Ab\u202Bc\u202Cd\u202De", "a b c d e"},
             Case{"\u2066x\u2069\u2067y\u2069\u2068z\u2069", " x  y  z "},
             // Marks and joiners are letters' business, not reordering: they stay.
             Case{"\u05D0\u200F.pdf\u200E\u200D", "\u05D0\u200F.pdf\u200E\u200D"},
             Case{"\u2029\u202F\u2065\u206A", " \u202F\u2065\u206A"},
         }) {
        EXPECT_EQ(UnicodeText::plainLine(item.input), item.expected) << item.input;
    }
}

// ASCII text is split, lowercased and told apart from white space without ICU; ICU must agree on every
// character and every pair (a boundary in ASCII depends only on the two characters beside it).
TEST(UnicodeText, ASCIIIsReadAsICUReadsIt)
{
    // Root-locale character iterator; the ASSERT stops the test before a failed creation is used.
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    ASSERT_TRUE(U_SUCCESS(status));
    const auto icuEnds = [&](const std::string& text) {
        const icu::UnicodeString source = icu::UnicodeString::fromUTF8(text);
        iterator->setText(source);
        std::vector<std::size_t> ends;
        // The first next() returns the first boundary after offset 0, so ends has the same shape
        // as characterEnds: one end per cluster.
        for (std::int32_t end = iterator->next(); end != icu::BreakIterator::DONE; end = iterator->next()) {
            ends.push_back(static_cast<std::size_t>(end)); // one UTF-16 unit per ASCII byte
        }
        // Leaves the iterator on an empty text when the lambda returns.
        iterator->setText(icu::UnicodeString());
        return ends;
    };
    const auto icuLowercased = [](const std::string& text) {
        icu::UnicodeString source = icu::UnicodeString::fromUTF8(text);
        std::string result;
        // toLower with the root locale, the mapping lowercased is expected to use.
        source.toLower(icu::Locale::getRoot()).toUTF8String(result);
        return result;
    };
    // texts starts as one string that collects all 128 ASCII characters in order, then gets every
    // ordered pair appended: 1 + 128 × 128 = 16385 texts.
    std::vector<std::string> texts(1);
    for (int first = 0; first < 0x80; ++first) {
        texts.front().push_back(static_cast<char>(first));
        for (int second = 0; second < 0x80; ++second) {
            texts.push_back({static_cast<char>(first), static_cast<char>(second)});
        }
    }
    for (const std::string& text : texts) {
        // ASSERT stops at the first disagreement instead of reporting thousands; the message shows
        // the text's first byte.
        ASSERT_EQ(UnicodeText::characterEnds(text), icuEnds(text)) << static_cast<int>(text[0]);
        ASSERT_EQ(UnicodeText::lowercased(text), icuLowercased(text)) << static_cast<int>(text[0]);
    }
    for (char32_t scalar = 0; scalar < 0x80; ++scalar) {
        // In ASCII, only the space is a space separator, so this expects exactly tab and space to
        // be in the set.
        const bool spaceOrTab =
            scalar == U'\t' || u_charType(static_cast<UChar32>(scalar)) == U_SPACE_SEPARATOR;
        EXPECT_EQ(UnicodeText::isWhiteSpace(scalar, WhiteSpace::spacesAndTab), spaceOrTab)
            << static_cast<std::uint32_t>(scalar);
    }
}

TEST(UnicodeText, LowercasedIgnoresTheUserLocale)
{
    // Non-ASCII capitals are lowered too, not just ASCII letters.
    EXPECT_EQ(UnicodeText::lowercased("\u00C0BC"), "\u00E0bc");
    // Turkish would map the dotted capital I to a plain i; the root mapping keeps the dot.
    EXPECT_EQ(UnicodeText::lowercased("\u0130"), "i\u0307");
    // The bad byte is repaired to a replacement before lowering.
    EXPECT_EQ(UnicodeText::lowercased("A\xFF"), "a" + replacement);
}

} // namespace
} // namespace pallowmere
