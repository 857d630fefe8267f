#include "checking/pdf/PDFDocument.h"

#include "RuleFakes.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace pallowmere {
namespace {

// The shared page loop: which pages it visits, how often it polls and whether it reports a stop.
TEST(PDFDocumentTest, ForEachPageVisitsTheObtainablePagesAndPollsBetweenThem)
{
    struct Case
    {
        const char* name;
        int claimed;
        int objects;
        int stopAtPoll;  // the first poll that asks to stop; 0: none does
        int lastToVisit; // the visitor answers false on this page; 0: never
        std::vector<int> visited;
        int polls;
        bool finished;
    };
    const std::vector<Case> cases{
        {"no pages, no polls", 0, 0, 1, 0, {}, 0, true},
        {"before each page but not after the last", 3, 3, 0, 0, {1, 2, 3}, 3, true},
        {"an inflated count is not looped over", INT_MAX, 2, 0, 0, {1, 2}, 3, true},
        {"missing pages end in one poll", 5, 0, 0, 0, {}, 2, true},
        {"a single missing page is the last", 1, 0, 0, 0, {}, 1, true},
        {"a stop before the first page", 3, 3, 1, 0, {}, 1, false},
        {"a stop between pages", 3, 3, 2, 0, {1}, 2, false},
        {"a stop after the last page the file holds", INT_MAX, 2, 3, 0, {1, 2}, 3, false},
        {"a stop standing for the missing pages", 5, 0, 2, 0, {}, 2, false},
        {"the visitor ends the loop without a poll", 3, 3, 0, 2, {1, 2}, 2, true},
    };
    for (const Case& c : cases) {
        testing::FakePDFDocument document;
        document.reportedPageCount = c.claimed;
        document.pageObjects = c.objects;
        int polls = 0;
        const StopCheck stop([&polls, &c] { return ++polls == c.stopAtPoll; });
        std::vector<int> visited;
        const bool finished = document.forEachPage(stop, [&visited, &c](int number) {
            visited.push_back(number);
            return number != c.lastToVisit;
        });
        EXPECT_EQ(visited, c.visited) << c.name;
        EXPECT_EQ(polls, c.polls) << c.name;
        EXPECT_EQ(finished, c.finished) << c.name;
    }
}

} // namespace
} // namespace pallowmere
