/*
 * Checks how a stop request spreads between StopCheck objects. Copies share one stop state; a
 * child sees its parent's stop, but a child's own stop reaches neither its parent nor its
 * siblings. A StopCheck built from a poll function calls it on each stopRequested, whether asked
 * of the check itself or of its children.
 */
#include "checking/pdf/StopCheck.h"

#include <gtest/gtest.h>

namespace pallowmere {
namespace {

TEST(StopCheckTest, ARequestReachesEveryCopyAndEveryChild)
{
    const StopCheck batch;
    const StopCheck copy = batch;
    const StopCheck file = batch.child();
    EXPECT_FALSE(file.stopRequested());
    copy.requestStop();
    EXPECT_TRUE(batch.stopRequested());
    EXPECT_TRUE(file.stopRequested());
    EXPECT_TRUE(file.child().stopRequested());
}

TEST(StopCheckTest, AChildStopsWithoutItsParentOrItsSiblings)
{
    const StopCheck batch;
    const StopCheck timedOut = batch.child();
    const StopCheck sibling = batch.child();
    timedOut.requestStop();
    EXPECT_TRUE(timedOut.stopRequested());
    EXPECT_FALSE(batch.stopRequested());
    EXPECT_FALSE(sibling.stopRequested());
}

TEST(StopCheckTest, APollIsAskedAtEveryPollOfTheCheckAndItsChildren)
{
    int polls = 0;
    const StopCheck scripted([&polls] { return ++polls > 2; });
    const StopCheck child = scripted.child();
    EXPECT_FALSE(scripted.stopRequested());
    EXPECT_FALSE(child.stopRequested());
    EXPECT_TRUE(child.stopRequested());
    // Each stopRequested, through the parent or the child, polls once. The third poll sees 3 > 2
    // and reports a stop.
    EXPECT_EQ(polls, 3);
}

} // namespace
} // namespace pallowmere
