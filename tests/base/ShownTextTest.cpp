#include "base/ShownText.h"

#include <gtest/gtest.h>

#include <string>

namespace pallowmere {
namespace {

// Evidence names each explicit direction control it quotes and nothing else; the rest reads as a line.
TEST(ShownText, EvidenceNamesTheDirectionControlsItQuotes)
{
    struct Case
    {
        std::string evidence;
        std::string shown;
    };
    for (const Case& item : {
             Case{"Character \"\u202E\" at index 7 is outside ascii",
                  "Character \"U+202E\" at index 7 is outside ascii"},
             Case{"\u202A\u202B\u202C\u202D", "U+202AU+202BU+202CU+202D"},
             Case{"a\u2066b\u2067c\u2068d\u2069", "aU+2066bU+2067cU+2068dU+2069"},
             // Marks are letters' business; line breaks and bad bytes read as they do in a line.
             Case{"\u05D0\u200F title\nnext\xFF", "\u05D0\u200F title next\uFFFD"},
             Case{"\u2065\u206A", "\u2065\u206A"},
         }) {
        EXPECT_EQ(ShownText::evidence(item.evidence), item.shown) << item.evidence;
    }
    EXPECT_EQ(ShownText::line("invoice30\u202Eexe.pdf"), "invoice30 exe.pdf");
}

} // namespace
} // namespace pallowmere
