/*
 * Exercises CheckEngine, which checks a list of paths concurrently through a work function and
 * reports an event stream. A completed run gives one Started carrying the total, one FileFinished
 * per input entry in completion order, and a final Finished whose BatchResult lists the files in
 * input order. FakeWork supplies the work function: a file can be held until released, finished at
 * once, or set to ignore stop requests, and the fake records starts, stops and the peak number
 * running. The tests cover the concurrency limit and how it is resolved, the ready callback,
 * cancellation, and time-outs that race the work. They also check the pure helpers workerBudget
 * and pageReadersForStartingFile.
 */
#include "checking/CheckEngine.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace pallowmere {
namespace {

using testing::FakeWork;
using namespace std::chrono_literals;

// Prefixes each name with /batch/, the form FileCheckResult.path is compared against.
std::vector<std::filesystem::path> paths(const std::vector<std::string>& names)
{
    std::vector<std::filesystem::path> result;
    for (const std::string& name : names) {
        result.emplace_back("/batch/" + name);
    }
    return result;
}

std::vector<std::filesystem::path> numberedPaths(int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back("f" + std::to_string(i) + ".pdf");
    }
    return paths(names);
}

// Same naming as numberedPaths, so a file can be matched to its index.
std::string name(int i)
{
    return "f" + std::to_string(i) + ".pdf";
}

// std::get throws if the event is not a FileFinished, which fails the test rather than reading the
// wrong payload.
const FileCheckResult& finishedFile(const CheckEvent& event)
{
    return std::get<CheckEvent::FileFinished>(event.payload).result;
}

// Reads events until the stream ends.
std::vector<CheckEvent> drain(CheckEventStream& stream)
{
    std::vector<CheckEvent> events;
    // next returns an empty optional once the stream has ended, which ends the loop.
    while (auto event = stream.next()) {
        events.push_back(std::move(*event));
    }
    return events;
}

// Each test's engine runs its fake work on threads of the test; ending a stream joins them all.
class CheckEngineTest : public ::testing::Test
{};

TEST_F(CheckEngineTest, EmptyListStartsAndFinishesWithTheSpecIdentity)
{
    auto work = FakeWork::create();
    CheckEngine engine(testing::engineTestSpec(),
                       {.concurrency = 2, .fileTimeout = 5s, .work = work->function()});
    auto stream = engine.run({});
    const auto events = drain(*stream);
    // Even with no files, the stream yields exactly Started and Finished.
    ASSERT_EQ(events.size(), 2U);
    EXPECT_EQ(std::get<CheckEvent::Started>(events[0].payload).total, 0);
    const BatchResult& batch = std::get<CheckEvent::Finished>(events[1].payload).batch;
    EXPECT_TRUE(batch.files.empty());
    EXPECT_EQ(batch.specID, "test-spec");
    EXPECT_EQ(batch.specName, "Test Spec");
    EXPECT_EQ(batch.specVersion, "2.1");
    EXPECT_EQ(batch.contentHash, std::string(64, 'a'));
    // Duration is measured, so it may be zero but never negative.
    EXPECT_GE(batch.duration.count(), 0.0);
    // After Finished, next keeps returning nothing.
    EXPECT_FALSE(stream->next());
}

TEST_F(CheckEngineTest, FilesFinishInCompletionOrderAndTheBatchListsThemInInputOrder)
{
    auto work = FakeWork::create();
    CheckEngine engine(testing::engineTestSpec(),
                       {.concurrency = 3, .fileTimeout = 60s, .work = work->function()});
    auto stream = engine.run(paths({"a.pdf", "b.pdf", "c.pdf"}));
    ASSERT_EQ(std::get<CheckEvent::Started>(stream->next()->payload).total, 3);

    // With concurrency 3, all three files are running before any release, so the release order
    // alone decides the completion order.
    work->waitForStarts(3);
    std::vector<std::string> finishedNames;
    // Each release is followed by reading one event, so the events arrive in the order c, a, b.
    for (const char* file : {"c.pdf", "a.pdf", "b.pdf"}) {
        work->release(file);
        finishedNames.push_back(finishedFile(*stream->next()).fileName);
    }
    EXPECT_EQ(finishedNames, (std::vector<std::string>{"c.pdf", "a.pdf", "b.pdf"}));

    const auto rest = drain(*stream);
    ASSERT_EQ(rest.size(), 1U);
    const BatchResult& batch = std::get<CheckEvent::Finished>(rest[0].payload).batch;
    ASSERT_EQ(batch.files.size(), 3U);
    EXPECT_EQ(batch.files[0].fileName, "a.pdf");
    EXPECT_EQ(batch.files[1].fileName, "b.pdf");
    EXPECT_EQ(batch.files[2].fileName, "c.pdf");
    EXPECT_EQ(batch.passedCount(), 3);
}

TEST_F(CheckEngineTest, DuplicatePathsAreCheckedOncePerIndex)
{
    auto work = FakeWork::create();
    work->immediate = {"same.pdf", "other.pdf"};
    CheckEngine engine(testing::engineTestSpec(),
                       {.concurrency = 2, .fileTimeout = 60s, .work = work->function()});
    auto stream = engine.run(paths({"same.pdf", "other.pdf", "same.pdf"}));
    const auto events = drain(*stream);
    // Started, three FileFinished and Finished make five events.
    ASSERT_EQ(events.size(), 5U);
    const BatchResult& batch = std::get<CheckEvent::Finished>(events.back().payload).batch;
    ASSERT_EQ(batch.files.size(), 3U);
    EXPECT_EQ(batch.files[0].path, "/batch/same.pdf");
    EXPECT_EQ(batch.files[2].path, "/batch/same.pdf");
    EXPECT_EQ(batch.files[0].conclusion, FileConclusion::passesThisSpec);
    EXPECT_EQ(batch.files[2].conclusion, FileConclusion::passesThisSpec);
    // The repeated path is checked again rather than reused: three starts for two distinct paths.
    EXPECT_EQ(work->started().size(), 3U);
}

TEST_F(CheckEngineTest, ConcurrencyIsResolvedOnce)
{
    // Only the concurrency is given; the other options take their defaults, including the 120 s
    // time-out checked below.
    const auto given = [](std::optional<int> value) {
        return CheckEngine(testing::engineTestSpec(), {.concurrency = value}).concurrency();
    };
    // Zero and negative counts become 1. nullopt picks min(active processors, 4), so a machine
    // with 2 processors gets 2.
    EXPECT_EQ(given(0), 1);
    EXPECT_EQ(given(-3), 1);
    EXPECT_EQ(given(1), 1);
    EXPECT_EQ(given(16), 16);
    EXPECT_EQ(given(std::nullopt), std::min(CheckEngine::activeProcessorCount(), 4));
    EXPECT_GE(CheckEngine::activeProcessorCount(), 1);
    EXPECT_EQ(CheckEngine(testing::engineTestSpec()).fileTimeout(), 120s);
}

// Files start in input order, at most `concurrency` at once, and each completion makes room for
// exactly one more.
TEST_F(CheckEngineTest, KeepsAtMostConcurrencyFilesInProgress)
{
    for (const int concurrency : {1, 4, 16}) {
        SCOPED_TRACE(concurrency);
        auto work = FakeWork::create();
        // With 16 lanes, 16 files fill every lane once. With 1 or 4 lanes, 10 files leave the rest
        // to start as earlier ones finish.
        const int total = concurrency == 16 ? 16 : 10;
        CheckEngine engine(testing::engineTestSpec(),
                           {.concurrency = concurrency, .fileTimeout = 60s, .work = work->function()});
        auto stream = engine.run(numberedPaths(total));
        stream->next(); // started

        const auto firstFiles = [](int count) {
            std::set<std::string> names;
            for (int i = 0; i < count; ++i) {
                names.insert(name(i));
            }
            return names;
        };
        // For example, with 4 lanes and 10 files, f0 to f3 start first; each release of f<i> lets
        // f<i+4> start, until all 10 have started.
        int expectedStarts = std::min(concurrency, total);
        work->waitForStarts(expectedStarts);
        for (int i = 0; i < total; ++i) {
            // At each step the started set is exactly the first expectedStarts files, which shows
            // input order and that no extra file started.
            EXPECT_EQ(work->startedSet(), firstFiles(expectedStarts));
            work->release(name(i));
            // Files are released in input order, so the next FileFinished must be that file.
            EXPECT_EQ(finishedFile(*stream->next()).fileName, name(i));
            expectedStarts = std::min(expectedStarts + 1, total);
            work->waitForStarts(expectedStarts);
        }
        // The peak equals the concurrency: the cap was reached and never exceeded.
        EXPECT_EQ(work->maxLive(), concurrency);
        // Only Finished remains.
        EXPECT_EQ(drain(*stream).size(), 1U);
    }
}

TEST_F(CheckEngineTest, TheReadyCallbackAnnouncesEveryEvent)
{
    auto work = FakeWork::create();
    work->immediate = {name(0), name(1), name(2)};
    std::atomic<int> announced{0};
    CheckEngine engine(testing::engineTestSpec(),
                       {.concurrency = 2, .fileTimeout = 60s, .work = work->function()});
    // The callback runs once per event: Started, three FileFinished and Finished make 5.
    auto stream = engine.run(numberedPaths(3), [&announced] { ++announced; });
    const auto events = drain(*stream);
    EXPECT_EQ(events.size(), 5U);
    EXPECT_EQ(announced.load(), 5);
}

// The reader may free what the callback uses as soon as the stream is ended: ending it waits for a
// callback that is running on the batch's thread, and no callback follows.
TEST_F(CheckEngineTest, EndingTheStreamWaitsForARunningReadyCallback)
{
    auto work = FakeWork::create();
    work->immediate = {name(0)};
    // Lets the test park the callback inside its second call and see whether it has left.
    struct Gate
    {
        std::mutex mutex;
        std::condition_variable changed;
        int calls = 0;
        bool release = false;
        bool leftCallback = false;
    };
    auto gate = std::make_shared<Gate>();
    CheckEngine engine(testing::engineTestSpec(),
                       {.concurrency = 2, .fileTimeout = 60s, .work = work->function()});
    auto stream = engine.run(numberedPaths(3), [gate] {
        std::unique_lock lock(gate->mutex);
        if (++gate->calls == 2) { // the first fileFinished; the second file is still running
            gate->changed.notify_all();
            // Blocks here, on the batch's thread, until the test sets release.
            gate->changed.wait(lock, [&] { return gate->release; });
            gate->leftCallback = true;
        }
    });
    {
        std::unique_lock lock(gate->mutex);
        // Waits until the callback is parked in its second call.
        gate->changed.wait(lock, [&] { return gate->calls == 2; });
    }

    bool leftBeforeCancelReturned = false;
    // cancel runs on another thread because it blocks until the parked callback returns, and the
    // test itself must set release to let it out.
    std::thread reader([&] {
        stream->cancel();
        std::lock_guard lock(gate->mutex);
        // Read under the gate's mutex right after cancel returns; true only if the callback had
        // already left.
        leftBeforeCancelReturned = gate->leftCallback;
    });
    work->waitForStop(name(1)); // the reader has set the batch flag and goes on to close the stream
    {
        std::lock_guard lock(gate->mutex);
        gate->release = true;
        gate->changed.notify_all();
    }
    reader.join();
    EXPECT_TRUE(leftBeforeCancelReturned);
    stream.reset();
    // No third call came, even though files remained when the stream was cancelled.
    EXPECT_EQ(gate->calls, 2);
}

TEST_F(CheckEngineTest, CancellingBeforeAnyFileFinishedStartsNothingNewAndStopsRunningWork)
{
    auto work = FakeWork::create();
    std::atomic<int> announced{0};
    CheckEngine engine(testing::engineTestSpec(),
                       {.concurrency = 2, .fileTimeout = 60s, .work = work->function()});
    auto stream = engine.run(numberedPaths(6), [&announced] { ++announced; });
    work->waitForStarts(2);
    stream->cancel();
    const int announcedAtCancel = announced.load();
    // next ends at once after cancel; the Started event that was never read is not returned.
    EXPECT_FALSE(stream->next());
    stream.reset();

    // Only the first two files started; the four waiting ones never did.
    EXPECT_EQ(work->startedSet(), (std::set<std::string>{name(0), name(1)}));
    // Both running files were asked to stop.
    EXPECT_EQ(work->stopped(), (std::set<std::string>{name(0), name(1)}));
    // Nothing was announced after the cancel.
    EXPECT_EQ(announced.load(), announcedAtCancel);
}

TEST_F(CheckEngineTest, CancellingDuringARunKeepsDeliveredFilesAndDropsLaterResults)
{
    auto work = FakeWork::create();
    work->stubborn = {name(1), name(2)}; // finish normally even after the cancel
    std::atomic<int> announced{0};
    CheckEngine engine(testing::engineTestSpec(),
                       {.concurrency = 2, .fileTimeout = 60s, .work = work->function()});
    auto stream = engine.run(numberedPaths(6), [&announced] { ++announced; });
    EXPECT_EQ(std::get<CheckEvent::Started>(stream->next()->payload).total, 6);
    work->waitForStarts(2);
    work->release(name(0));
    EXPECT_EQ(finishedFile(*stream->next()).fileName, name(0));
    // Releasing f0 lets f2 start, so f1 and f2 are running when the stream is cancelled.
    work->waitForStarts(3);

    stream->cancel();
    const int announcedAtCancel = announced.load();
    work->releaseAll(); // their results arrive after the cancel
    // Their late results are dropped: the stream ends with neither their FileFinished events nor
    // Finished.
    EXPECT_FALSE(stream->next());
    stream.reset();

    // f3 and later never started.
    EXPECT_EQ(work->startedSet(), (std::set<std::string>{name(0), name(1), name(2)}));
    EXPECT_EQ(announced.load(), announcedAtCancel);
}

TEST_F(CheckEngineTest, AFileThatTimesOutArrivesAsItsTimeoutResultAndItsWorkStops)
{
    auto work = FakeWork::create();
    // A single enabled blocking rule gives the time-out result exactly one outcome to mark as
    // undetermined.
    Spec spec = testing::engineTestSpec();
    SpecRule rule;
    rule.id = RuleID::pages;
    rule.enabled = true;
    rule.severity = Severity::blocking;
    rule.params = PagesParams{};
    spec.rules = {rule};
    // The file is never released, so the 0.01 s time-out is what finishes it.
    CheckEngine engine(spec, {.concurrency = 2, .fileTimeout = 0.01s, .work = work->function()});
    auto stream = engine.run(numberedPaths(1));
    const auto events = drain(*stream);
    ASSERT_EQ(events.size(), 3U);
    const FileCheckResult& timedOut = finishedFile(events[1]);
    EXPECT_EQ(timedOut.conclusion, FileConclusion::couldNotBeDetermined);
    EXPECT_EQ(timedOut.fileName, name(0));
    ASSERT_EQ(timedOut.outcomes.size(), 1U);
    EXPECT_EQ(timedOut.outcomes[0].status, RuleStatus::undetermined);
    EXPECT_EQ(timedOut.outcomes[0].reason,
              "The file took longer than 0 seconds to check. It may be too large or damaged.");
    // Finished holds the same result that was delivered for the file.
    EXPECT_EQ(std::get<CheckEvent::Finished>(events[2].payload).batch.files, std::vector{timedOut});
    // Nothing else asks the work to stop while the stream lives, so the time-out stopped it.
    work->waitForStop(name(0));
    stream.reset();
    // Only f0 was asked to stop.
    EXPECT_EQ(work->stopped(), std::set<std::string>{name(0)});
}

// A time-out that is no number fires at once and races the work; a huge one never fires.
TEST_F(CheckEngineTest, TimeoutsThatAreNoNumberOrHugeAreClamped)
{
    auto work = FakeWork::create();
    work->immediate = {name(0)};
    const auto conclusion = [&](std::chrono::duration<double> timeout) {
        CheckEngine engine(testing::engineTestSpec(),
                           {.concurrency = 1, .fileTimeout = timeout, .work = work->function()});
        auto stream = engine.run(numberedPaths(1));
        const auto events = drain(*stream);
        EXPECT_EQ(events.size(), 3U);
        return finishedFile(events.at(1)).conclusion;
    };
    const FileConclusion raced = conclusion(std::chrono::duration<double>(std::nan("")));
    // Either conclusion is accepted, since the race has no fixed winner.
    EXPECT_TRUE(raced == FileConclusion::passesThisSpec || raced == FileConclusion::couldNotBeDetermined);
    // 1e300 seconds is far beyond any reachable time, so the time-out never fires and the
    // immediate work passes.
    EXPECT_EQ(conclusion(std::chrono::duration<double>(1e300)), FileConclusion::passesThisSpec);
}

// The work and the time-out race for the same file; exactly one of them delivers, every time.
TEST_F(CheckEngineTest, ExactlyOneDeliveryPerFileWhenWorkAndTimeOutRace)
{
    auto work = FakeWork::create();
    for (int i = 0; i < 4; ++i) {
        work->immediate.insert(name(i));
    }
    CheckEngine engine(testing::engineTestSpec(),
                       {.concurrency = 4, .fileTimeout = 0s, .work = work->function()});
    // Repeated runs of the same engine make many interleavings of the race likely.
    for (int round = 0; round < 200; ++round) {
        auto stream = engine.run(numberedPaths(4));
        const auto events = drain(*stream);
        // Exactly six events means no file was delivered twice or left out.
        ASSERT_EQ(events.size(), 6U);
        std::set<std::string> delivered;
        for (std::size_t i = 1; i + 1 < events.size(); ++i) {
            const FileCheckResult& file = finishedFile(events[i]);
            EXPECT_TRUE(file.conclusion == FileConclusion::passesThisSpec ||
                        file.conclusion == FileConclusion::couldNotBeDetermined);
            delivered.insert(file.fileName);
        }
        // Four distinct names confirm that each file was delivered once.
        EXPECT_EQ(delivered.size(), 4U);
    }
}

TEST(WorkerBudgetTest, TheWorkersLimitsStayWithinHalfTheMemoryFewerLanesFirst)
{
    constexpr std::uint64_t GiB = std::uint64_t{1} << 30;
    constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
    struct Case
    {
        // Lanes asked for, each worker's memory limit, machine memory, and the expected lanes and
        // limit.
        std::size_t lanes;
        std::uint64_t limit, memory;
        WorkerBudget budget;
    };
    for (const Case& c : {
             // Half the machine's memory is shared out. 12 GiB gives 6 GiB, room for three 2 GiB
             // lanes. With 3 GiB, one lane gets the whole half, 1.5 GiB. The limit is not cut
             // below 512 MiB, and a given limit already under that floor, such as 300 MiB, is
             // kept.
             Case{4, 2 * GiB, 64 * GiB, {4, 2 * GiB}},      // room for every lane
             Case{4, 2 * GiB, 16 * GiB, {4, 2 * GiB}},      // exactly half
             Case{4, 2 * GiB, 12 * GiB, {3, 2 * GiB}},      // fewer lanes
             Case{8, 2 * GiB, 8 * GiB, {2, 2 * GiB}},       //
             Case{4, 2 * GiB, 4 * GiB, {1, 2 * GiB}},       // one lane at its full limit
             Case{4, 2 * GiB, 3 * GiB, {1, 1536 * MiB}},    // then a smaller limit
             Case{4, 2 * GiB, 1 * GiB, {1, 512 * MiB}},     // down to the floor
             Case{4, 2 * GiB, 256 * MiB, {1, 512 * MiB}},   // and never below it
             Case{2, 300 * MiB, 256 * MiB, {1, 300 * MiB}}, // a limit below the floor stays
             Case{0, 2 * GiB, 64 * GiB, {1, 2 * GiB}},      // at least one lane
         }) {
        EXPECT_EQ(workerBudget(c.lanes, c.limit, c.memory), c.budget)
            << c.lanes << " lanes of " << c.limit / MiB << " MiB in " << c.memory / MiB << " MiB";
    }
}

TEST(PageReadersTest, IdleShareGoesToTheLastFilesAndSharesNeverExceedTheConcurrency)
{
    struct Case
    {
        // Lanes, readers already held by running files, files still waiting after the one
        // starting, and the readers it should get.
        std::size_t concurrency, held, waiting;
        int readers;
    };
    // With nothing held and nothing waiting, the file takes every lane. With one file waiting it
    // takes 3 of 4, and with one reader held it also gets 3. With 3 held or 9 waiting it gets 1,
    // and even when more than the concurrency is held it still gets at least 1.
    for (const Case& c : {Case{4, 0, 0, 4}, Case{8, 0, 0, 8}, Case{1, 0, 0, 1}, Case{4, 0, 1, 3},
                          Case{4, 3, 0, 1}, Case{4, 1, 0, 3}, Case{4, 0, 9, 1}, Case{4, 5, 0, 1}}) {
        EXPECT_EQ(pageReadersForStartingFile(c.concurrency, c.held, c.waiting), c.readers)
            << c.concurrency << " " << c.held << " " << c.waiting;
    }
    // Batches run as the engine runs them: every idle lane takes the next file; the oldest file ends.
    for (std::size_t concurrency = 1; concurrency <= 8; ++concurrency) {
        for (std::size_t files = 1; files <= 12; ++files) {
            // Reader counts of running files, oldest first; popping the front models the oldest
            // file ending.
            std::deque<int> running;
            std::size_t next = 0;
            int total = 0;
            while (next < files || !running.empty()) {
                // Idle lanes take the next file, passing the number of files still waiting after
                // it.
                while (next < files && running.size() < std::min(concurrency, files)) {
                    const int readers = pageReadersForStartingFile(
                        concurrency, static_cast<std::size_t>(total), files - next - 1);
                    running.push_back(readers);
                    total += readers;
                    ++next;
                    // The readers held never exceed the concurrency at any start.
                    EXPECT_LE(static_cast<std::size_t>(total), concurrency) << concurrency << " " << files;
                }
                total -= running.front();
                running.pop_front();
            }
        }
    }
}

} // namespace
} // namespace pallowmere
