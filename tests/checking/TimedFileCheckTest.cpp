/*
 * Checks TimedFileCheck, which starts a file's work and hands out exactly one result: the work's
 * result if it arrives in time, a timeout result at the deadline, or a skipped result when the
 * batch was already stopped. takeResult is given a time point; before the deadline it gives
 * nothing while the work is still running, and after one result is taken every later call gives
 * nothing. FakeWork decides by file name whether its work returns at once or hangs until told to
 * stop. The last constructor argument is called when the work returns, and StartedCheck turns that
 * call into a future.
 */
#include "checking/TimedFileCheck.h"

#include "EngineTestSupport.h"
#include "checking/WorkerThread.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <memory>
#include <string>

namespace pallowmere {
namespace {

using namespace std::chrono_literals;
using Clock = TimedFileCheck::Clock;

// Builds a spec with one enabled, blocking pages rule. A fresh copy is made on each call, so the
// timeout result can be compared by value against it.
std::shared_ptr<const Spec> spec()
{
    Spec spec = testing::engineTestSpec();
    SpecRule rule;
    rule.id = RuleID::pages;
    rule.enabled = true;
    rule.severity = Severity::blocking;
    rule.params = PagesParams{};
    spec.rules = {rule};
    return std::make_shared<const Spec>(std::move(spec));
}

// A file's check whose test can wait until its work has returned.
struct StartedCheck
{
    // The callback's lambda holds its own copy of this shared pointer, so the promise stays alive
    // even if the work returns after StartedCheck is gone.
    std::shared_ptr<std::promise<void>> returned = std::make_shared<std::promise<void>>();
    std::future<void> workReturned = returned->get_future();
    // Declared last so that the promise and its future exist before the constructor starts the
    // work that fulfils them.
    std::unique_ptr<TimedFileCheck> check;

    StartedCheck(const std::filesystem::path& path, std::chrono::duration<double> timeout,
                 const StopCheck& batchStop, const FileCheckFunction& work)
        : check(std::make_unique<TimedFileCheck>(path, spec(), timeout, batchStop, work,
                                                 [returned = returned] { returned->set_value(); }))
    {}
};

class TimedFileCheckTest : public ::testing::Test
{
protected:
    // Waits for worker threads that timed-out checks left running, so hanging work does not
    // outlive its test.
    void TearDown() override { WorkerThread::waitForAbandoned(); }
};

TEST_F(TimedFileCheckTest, AQuickResultWinsAndIsTakenOnce)
{
    auto work = testing::FakeWork::create();
    work->immediate = {"quick.pdf"};
    StartedCheck started("/q/quick.pdf", 60s, StopCheck(), work->function());
    started.workReturned.wait();
    const std::optional<FileCheckResult> result = started.check->takeResult(Clock::now());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->conclusion, FileConclusion::passesThisSpec);
    // The result can be taken only once: even at the deadline, a second call gives nothing.
    EXPECT_FALSE(started.check->takeResult(started.check->deadline()));
    EXPECT_FALSE(started.check->isWorkRunning());
}

TEST_F(TimedFileCheckTest, HangingWorkTimesOutWithTheTimeoutResultAndIsStopped)
{
    auto work = testing::FakeWork::create();
    StartedCheck started("/q/hang.pdf", 0.01s, StopCheck(), work->function());
    // One millisecond before the deadline the hanging work has delivered nothing; at the deadline
    // the timeout result is produced.
    EXPECT_FALSE(started.check->takeResult(started.check->deadline() - 1ms));
    const std::optional<FileCheckResult> result = started.check->takeResult(started.check->deadline());
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, timeoutResult("/q/hang.pdf", *spec(), 0.01s));
    // Nothing but the time-out asks the work to stop; its skipped result is never delivered.
    work->waitForStop("hang.pdf");
    started.workReturned.wait();
    EXPECT_FALSE(started.check->takeResult(Clock::now()));
}

// With a zero time-out the work and the time-out race; exactly one of them delivers, every time.
TEST_F(TimedFileCheckTest, AZeroTimeoutRacesTheWorkAndDeliversExactlyOnce)
{
    auto work = testing::FakeWork::create();
    work->immediate = {"quick.pdf"};
    // Three hundred rounds give the race many chances to deliver twice or not at all.
    for (int round = 0; round < 300; ++round) {
        StartedCheck started("/q/quick.pdf", 0s, StopCheck(), work->function());
        // A zero time-out puts now at or past the deadline, so some result must come back at once,
        // from either the work or the time-out.
        const std::optional<FileCheckResult> result = started.check->takeResult(Clock::now());
        ASSERT_TRUE(result);
        EXPECT_TRUE(result->conclusion == FileConclusion::passesThisSpec ||
                    result->conclusion == FileConclusion::couldNotBeDetermined);
        started.workReturned.wait();
        EXPECT_FALSE(started.check->takeResult(Clock::now()));
    }
}

TEST_F(TimedFileCheckTest, ACancelledBatchStopsTheFileBeforeItsTimeout)
{
    auto work = testing::FakeWork::create();
    StopCheck batch;
    // The batch is stopped before the check is built, so the file's work starts already asked to
    // stop.
    batch.requestStop();
    StartedCheck started("/q/gated.pdf", 60s, batch, work->function());
    started.workReturned.wait();
    EXPECT_EQ(started.check->takeResult(Clock::now()), skippedResult("/q/gated.pdf"));
    // The batch stop reached the work through the file's check, and the work saw it as a stop for
    // gated.pdf.
    EXPECT_EQ(work->stopped(), std::set<std::string>{"gated.pdf"});
}

TEST_F(TimedFileCheckTest, TimeoutsThatAreNoNumberOrHugeAreClamped)
{
    auto work = testing::FakeWork::create();
    work->immediate = {"a.pdf"};
    const auto before = Clock::now();
    // A NaN time-out gives a deadline no later than now, as a zero time-out would. A 1e300-second
    // time-out is held to a deadline still more than 9 × 365 days ahead, instead of overflowing
    // the clock.
    StartedCheck notANumber("/q/a.pdf", std::chrono::duration<double>(std::nan("")), StopCheck(),
                            work->function());
    EXPECT_LE(notANumber.check->deadline(), Clock::now());
    StartedCheck huge("/q/a.pdf", std::chrono::duration<double>(1e300), StopCheck(), work->function());
    EXPECT_GT(huge.check->deadline(), before + std::chrono::hours(9 * 365 * 24));
    // Waits for both works to return before the checks are destroyed.
    notANumber.workReturned.wait();
    huge.workReturned.wait();
}

} // namespace
} // namespace pallowmere
