/*
 * Exercises ReceiptText's drawing, wrapping and truncation helpers on a RecordingCanvas whose
 * width function makes every character exactly one font size wide, so expected cuts can be counted
 * by hand. drawText and drawSectionLabel are checked for baseline and style, drawWrapped for the
 * lines it draws and the height it returns, and truncated for keeping whole characters before an
 * ellipsis.
 */
#include "receipts/ReceiptText.h"

#include "RecordingCanvas.h"
#include "base/UnicodeText.h"

#include <gtest/gtest.h>

namespace pallowmere {
namespace {

using testing::RecordingCanvas;

// Every user-perceived character is as wide as the font size, so 54 fit the column at size 10.
RecordingCanvas fixedWidthCanvas()
{
    return RecordingCanvas([](std::string_view text, ReceiptFont, double size) {
        // characterEnds gives one end per character, so a combining accent adds no width.
        return static_cast<double>(UnicodeText::characterEnds(text).size()) * size;
    });
}

std::string repeated(char character, std::size_t count)
{
    return std::string(count, character);
}

const std::string ellipsis = "\u2026";

std::vector<std::string> drawnTexts(const RecordingCanvas& canvas)
{
    std::vector<std::string> result;
    for (const auto& text : canvas.texts) {
        result.push_back(text.text);
    }
    return result;
}

TEST(ReceiptTextTest, DrawTextPlacesBaselineByNamedAscent)
{
    auto canvas = fixedWidthCanvas();
    ReceiptText::drawText(canvas, "Title", ReceiptFont::bold, 0, 36, 34, 15);
    // Empty text records nothing, so only the title and the label follow.
    ReceiptText::drawText(canvas, "", ReceiptFont::regular, 0, 36, 50, 9);
    // Only text and top are passed; bold, size 7.5 and grey 0.35 come from the helper itself.
    ReceiptText::drawSectionLabel(canvas, "SPEC", 105);

    ASSERT_EQ(canvas.texts.size(), 2U);
    EXPECT_EQ(canvas.texts[0].x, 36);
    EXPECT_DOUBLE_EQ(canvas.texts[0].baselineY, 792 - 34 - 0.77 * 15);
    EXPECT_EQ(canvas.texts[0].font, ReceiptFont::bold);
    const auto& label = canvas.texts[1];
    EXPECT_EQ(label.text, "SPEC");
    EXPECT_EQ(label.font, ReceiptFont::bold);
    EXPECT_EQ(label.size, 7.5);
    EXPECT_EQ(label.grey, 0.35);
    EXPECT_DOUBLE_EQ(label.baselineY, 792 - 105 - 0.77 * 7.5);
}

TEST(ReceiptTextTest, WrappingDrawsNothingForEmptyTextOrNoLines)
{
    auto canvas = fixedWidthCanvas();
    // Empty text, zero maxLines and negative maxLines all return height 0 and draw nothing.
    EXPECT_EQ(ReceiptText::drawWrapped(canvas, "", ReceiptFont::regular, 2, 0, 100, 10), 0);
    EXPECT_EQ(ReceiptText::drawWrapped(canvas, "text", ReceiptFont::regular, 0, 0, 100, 10), 0);
    EXPECT_EQ(ReceiptText::drawWrapped(canvas, "text", ReceiptFont::regular, -3, 0, 100, 10), 0);
    EXPECT_TRUE(canvas.texts.empty());
}

TEST(ReceiptTextTest, FittingTextTakesOneLine)
{
    auto canvas = fixedWidthCanvas();
    // Line height is the size plus 1.5: 9 at size 7.5 here, 11.5 at size 10 below. Text starts at
    // the 36-point left margin.
    EXPECT_EQ(ReceiptText::drawWrapped(canvas, "Fits easily.", ReceiptFont::regular, 2, 0.35, 100, 7.5), 9);
    ASSERT_EQ(canvas.texts.size(), 1U);
    EXPECT_EQ(canvas.texts[0].x, 36);
    EXPECT_EQ(canvas.texts[0].grey, 0.35);
    EXPECT_DOUBLE_EQ(canvas.texts[0].top(), 100);
}

TEST(ReceiptTextTest, WrappingCases)
{
    struct Case
    {
        std::string name;
        std::string text;
        int maxLines;
        std::vector<std::string> lines;
    };
    // At size 10 the 540-point column holds 54 characters, and a cut last line keeps 53 plus the
    // ellipsis: 20 a's, a space and 32 b's. A word longer than a line is split at 53 characters,
    // and a newline counts as an ordinary character.
    const std::vector<Case> cases{
        {"one line cuts inside a word",
         repeated('a', 20) + " " + repeated('b', 40),
         1,
         {repeated('a', 20) + " " + repeated('b', 32) + ellipsis}},
        {"second line starts with the next word",
         repeated('a', 50) + " " + repeated('b', 10) + " " + repeated('c', 60),
         2,
         {repeated('a', 50), repeated('b', 10) + " " + repeated('c', 42) + ellipsis}},
        {"rest fits on the second line",
         repeated('a', 40) + " " + repeated('b', 30),
         2,
         {repeated('a', 40), repeated('b', 30)}},
        {"long word breaks inside on every line but the last",
         repeated('x', 120),
         3,
         {repeated('x', 53), repeated('x', 53), repeated('x', 14)}},
        {"a line break is no break point",
         repeated('a', 30) + "\n" + repeated('b', 30),
         2,
         {repeated('a', 30) + "\n" + repeated('b', 22), repeated('b', 8)}},
        {"spaces, tabs and no-break spaces are trimmed",
         repeated('a', 50) + " \t\u00A0" + repeated('b', 10) + " \t",
         2,
         {repeated('a', 50), repeated('b', 10)}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        auto canvas = fixedWidthCanvas();
        const double height =
            ReceiptText::drawWrapped(canvas, item.text, ReceiptFont::regular, item.maxLines, 0, 200, 10);
        EXPECT_EQ(drawnTexts(canvas), item.lines);
        // The returned height is 11.5 times the number of lines drawn.
        EXPECT_DOUBLE_EQ(height, 11.5 * static_cast<double>(item.lines.size()));
        for (std::size_t line = 0; line < canvas.texts.size(); ++line) {
            EXPECT_DOUBLE_EQ(canvas.texts[line].top(), 200 + 11.5 * static_cast<double>(line));
            // Every drawn line fits the 540-point column.
            EXPECT_LE(canvas.width(canvas.texts[line].text, ReceiptFont::regular, 10), 540);
        }
    }
}

TEST(ReceiptTextTest, TruncationKeepsWholeCharacters)
{
    auto canvas = fixedWidthCanvas();
    // Regular 6.8: four characters take 27.2 points.
    EXPECT_EQ(ReceiptText::truncated(canvas, "R01", 28), "R01");
    EXPECT_EQ(ReceiptText::truncated(canvas, "R01 R03 R05", 28), "R01" + ellipsis);
    // 5 points is narrower than one 6.8 character, yet the ellipsis alone is returned rather than
    // empty text.
    EXPECT_EQ(ReceiptText::truncated(canvas, "R01 R03 R05", 5), ellipsis);
    // A base letter with a combining accent is one character and is never split.
    const std::string accented = "e\u0301";
    // Five accented characters take 34 points, and 21 points fit three, so two accented characters
    // plus the ellipsis remain.
    EXPECT_EQ(ReceiptText::truncated(canvas, accented + accented + accented + accented + accented, 21),
              accented + accented + ellipsis);
}

} // namespace
} // namespace pallowmere
