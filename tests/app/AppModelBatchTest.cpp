/*
 * Tests how AppModel runs a batch check against the fixture's fake engine, deferred call and
 * clock. The tests cover when starting is refused, the run state before any event, and how
 * finished results are published: in groups, at once after 100 ms, or through a single deferred
 * call. They also cover the final summary and selection, cancelling, and starting over. Other
 * tests check that nothing from a cancelled run, or from a destroyed model, is handled later.
 * Engine events are sent first and reach the model only when posted events are delivered.
 */
#include "AppModelTestSupport.h"
#include "TemporaryFolder.h"

#include <QSignalSpy>

namespace pallowmere {
namespace {

using namespace std::chrono_literals;

std::filesystem::path batchPath(const std::string& name)
{
    // These paths need not exist; only the cancel test writes real files.
    return std::filesystem::path("/batch") / name;
}

// The conclusion defaults to a pass, and path and fileName both come from name.
FileCheckResult result(const std::string& name, FileConclusion conclusion = FileConclusion::passesThisSpec)
{
    FileCheckResult file;
    file.path = batchPath(name);
    file.fileName = name;
    file.conclusion = conclusion;
    return file;
}

BatchResult batchOf(std::vector<FileCheckResult> files, double seconds = 0)
{
    BatchResult batch;
    batch.files = std::move(files);
    batch.duration = std::chrono::duration<double>(seconds);
    return batch;
}

// The production timer, with a record of its calls and of its end that outlives it.
class ProbedTimerCall final : public DeferredCall
{
public:
    // Held through a shared pointer, so the test can still read it after the timer is destroyed.
    struct Record
    {
        int calls = 0;
        bool destroyed = false;
    };

    explicit ProbedTimerCall(std::shared_ptr<Record> record)
        : record_(std::move(record))
    {}
    ~ProbedTimerCall() override { record_->destroyed = true; }

    void start(std::chrono::milliseconds delay, std::function<void()> call) override
    {
        // The lambda captures the record, not this, and counts each firing before it runs the
        // call.
        timer_.start(delay, [record = record_, call = std::move(call)] {
            ++record->calls;
            call();
        });
    }
    void stop() override { timer_.stop(); }
    bool isPending() const override { return timer_.isPending(); }

private:
    std::shared_ptr<Record> record_;
    // The real timer, which the probe wraps.
    TimerDeferredCall timer_;
};

std::vector<std::string> namesOf(const std::vector<FileCheckResult>& results)
{
    std::vector<std::string> names;
    for (const FileCheckResult& file : results) {
        names.push_back(file.fileName);
    }
    return names;
}

std::vector<std::filesystem::path> numberedPaths(int count)
{
    std::vector<std::filesystem::path> paths;
    for (int index = 1; index <= count; ++index) {
        paths.push_back(batchPath("f" + std::to_string(index) + ".pdf"));
    }
    return paths;
}

// The events the engine has sent reach the model in the event loop.
void deliverEvents()
{
    // Only events that are already posted are delivered; timers are not run.
    QCoreApplication::sendPostedEvents();
}

class AppModelBatchTest : public ::testing::Test
{
protected:
    // Tests that loop replace this model with a fresh one from the same fixture.
    AppModelBatchTest() { model = fixture.makeModel(); }

    void startRun(std::vector<std::filesystem::path> files)
    {
        fixture.listFiles(*model, files);
        model->runCheck();
        // A failed ASSERT here returns only from startRun; the calling test keeps running.
        ASSERT_TRUE(model->isRunning());
    }

    // Sends the named results as finished, all at the clock's current time, and delivers them.
    void finish(const std::vector<std::string>& names, std::size_t run = 0)
    {
        for (const auto& name : names) {
            // run is an index into the engine's runs, and 0 is the first run.
            fixture.engine->send(CheckEvent::fileFinished(result(name)), run);
        }
        deliverEvents();
    }

    void fireDeferredPublication()
    {
        ASSERT_TRUE(fixture.deferred->call);
        // The stored call is cleared before it runs, so a call that schedules itself again leaves
        // a new one behind.
        std::exchange(fixture.deferred->call, {})();
    }

    AppModelFixture fixture;
    std::unique_ptr<AppModel> model;
};

TEST_F(AppModelBatchTest, RunCheckIsRefusedWithoutSpecOrFilesAndWhileBusy)
{
    const auto idleWithFiles = [&] {
        model = fixture.makeModel();
        fixture.listFiles(*model, {batchPath("a.pdf")});
    };
    // Each arrange step leaves the model in a state where runCheck must start nothing and change
    // nothing.
    const std::vector<std::pair<std::string, std::function<void()>>> refusals{
        {"no files", [&] { model = fixture.makeModel(); }},
        {"unknown spec",
         [&] {
             idleWithFiles();
             model->showSpecDetail("no-such-spec");
         }},
        {"running",
         [&] {
             idleWithFiles();
             model->runCheck();
             // Runs are cleared so that the check afterwards sees only a run started by the
             // refused call.
             fixture.engine->runs.clear();
         }},
        {"results shown",
         [&] {
             idleWithFiles();
             model->runCheck();
             model->cancelRun();
             fixture.engine->runs.clear();
         }},
    };
    for (const auto& [name, arrange] : refusals) {
        arrange();
        // The spy is made after arranging, so only the refused runCheck is counted.
        const QSignalSpy changes(model.get(), &AppModel::changed);
        model->runCheck();
        EXPECT_TRUE(fixture.engine->runs.empty()) << name;
        EXPECT_EQ(changes.count(), 0) << name;
    }
}

TEST_F(AppModelBatchTest, StartingSetsTheRunStateBeforeAnyEvent)
{
    for (const auto& [count, text] : std::vector<std::pair<int, QString>>{
             {1, QStringLiteral("Checking 0 of 1 — 1 file left")},
             {12, QStringLiteral("Checking 0 of 12 — 12 files left")},
         }) {
        model = fixture.makeModel();
        // The shown spec detail must close when the run starts, and that spec is the one the run
        // uses.
        const std::string specID = model->specs().back().id;
        model->showSpecDetail(specID);
        startRun(numberedPaths(count));

        EXPECT_EQ(model->specDetailID(), std::nullopt);
        EXPECT_EQ(model->runTotal(), count);
        EXPECT_EQ(model->runCompleted(), 0);
        EXPECT_EQ(model->progressText(), text);
        EXPECT_EQ(model->currentFileName(), QString());
        ASSERT_FALSE(fixture.engine->runs.empty());
        EXPECT_EQ(fixture.engine->runs.back()->spec.id, specID);
        EXPECT_EQ(fixture.engine->runs.back()->files, numberedPaths(count));
    }
}

TEST_F(AppModelBatchTest, StartedTakesTheEnginesTotal)
{
    startRun(numberedPaths(3));
    fixture.engine->send(CheckEvent::started(3));
    deliverEvents();

    EXPECT_EQ(model->runTotal(), 3);
    EXPECT_EQ(model->progressText(), QStringLiteral("Checking 0 of 3 — 3 files left"));
}

TEST_F(AppModelBatchTest, ABurstIsPublishedInGroupsOfTenAndTheRestLater)
{
    // Every result is sent at the same clock time, so no publication is due on time alone.
    startRun(numberedPaths(30));
    const QSignalSpy resultChanges(model.get(), &AppModel::resultsChanged);
    std::vector<std::string> names;
    for (int index = 1; index <= 25; ++index) {
        names.push_back("f" + std::to_string(index) + ".pdf");
    }
    finish(names);

    // Two groups of ten are published, and f21 to f25 wait.
    EXPECT_EQ(resultChanges.count(), 2);
    EXPECT_EQ(model->results().size(), 20U);
    EXPECT_EQ(model->runCompleted(), 20);
    EXPECT_EQ(model->currentFileName(), QStringLiteral("f20.pdf"));
    EXPECT_EQ(model->progressText(), QStringLiteral("Checking 20 of 30 — 10 files left"));
    // One deferred publication after each group's first waiting result, never two at once.
    EXPECT_EQ(fixture.deferred->starts, 3);
    EXPECT_EQ(fixture.deferred->delay, 100ms);

    fixture.clock->advance(100ms);
    fireDeferredPublication();
    EXPECT_EQ(resultChanges.count(), 3);
    EXPECT_EQ(namesOf(model->results()), names);
    EXPECT_EQ(model->currentFileName(), QStringLiteral("f25.pdf"));
    EXPECT_EQ(model->progressText(), QStringLiteral("Checking 25 of 30 — 5 files left"));
}

TEST_F(AppModelBatchTest, AResultLongAfterTheLastPublicationIsPublishedAtOnce)
{
    startRun(numberedPaths(5));
    finish({"f1.pdf"});
    EXPECT_TRUE(model->results().empty());
    EXPECT_TRUE(fixture.deferred->call);

    // 99 ms after f1, nothing has yet been published.
    fixture.clock->advance(99ms);
    finish({"f2.pdf"});
    EXPECT_TRUE(model->results().empty()) << "0.099 s is not yet time";

    // This brings the wait to 100 ms, so f3 publishes all three at once.
    fixture.clock->advance(1ms);
    finish({"f3.pdf"});
    EXPECT_EQ(namesOf(model->results()), (std::vector<std::string>{"f1.pdf", "f2.pdf", "f3.pdf"}));
    EXPECT_EQ(model->currentFileName(), QStringLiteral("f3.pdf"));
    EXPECT_FALSE(fixture.deferred->call) << "a publication cancels the deferred one";

    // Measured from the last publication, not from the previous result.
    fixture.clock->advance(60ms);
    finish({"f4.pdf"});
    fixture.clock->advance(60ms);
    finish({"f5.pdf"});
    // f5 comes 120 ms after f3's publication, so it is published at once; measured from f4 it
    // would be only 60 ms.
    EXPECT_EQ(model->results().size(), 5U);
}

TEST_F(AppModelBatchTest, FinishedShowsTheBatchInInputOrderWithItsSummary)
{
    startRun(
        {batchPath("a.pdf"), batchPath("b.pdf"), batchPath("c.pdf"), batchPath("d.pdf"), batchPath("e.pdf")});
    // Results delivered out of order do not change the final order, which follows the batch.
    finish({"c.pdf", "a.pdf"});
    const BatchResult batch =
        batchOf({result("a.pdf"), result("b.pdf", FileConclusion::skipped), result("c.pdf"), result("d.pdf"),
                 result("e.pdf", FileConclusion::skipped)},
                7.38);
    fixture.engine->send(CheckEvent::finished(batch));
    deliverEvents();

    EXPECT_FALSE(model->isRunning());
    EXPECT_EQ(model->summary(), batch);
    EXPECT_EQ(model->results(), batch.files);
    EXPECT_EQ(model->runTotal(), 5);
    EXPECT_EQ(model->runCompleted(), 5);
    EXPECT_EQ(model->currentFileName(), QString());
    // The two skipped files are not counted; 7.38 s is shown as 7.4.
    EXPECT_EQ(model->progressText(), QStringLiteral("Done in 7.4 s — 3 pass, 0 fail, 0 undetermined"));
    EXPECT_EQ(model->selectedResultID(), batchPath("a.pdf"));
    EXPECT_TRUE(fixture.engine->isEnded());
}

// The results shown are the batch's own, also where a result delivered earlier says otherwise.
TEST_F(AppModelBatchTest, FinishedShowsTheBatchsResultsOverThoseDeliveredBefore)
{
    startRun({batchPath("a.pdf"), batchPath("b.pdf")});
    finish({"b.pdf", "a.pdf"});
    const BatchResult batch =
        batchOf({result("a.pdf"), result("b.pdf", FileConclusion::doesNotMatchThisSpec)});
    fixture.engine->send(CheckEvent::finished(batch));
    deliverEvents();

    EXPECT_EQ(model->results(), batch.files);
}

TEST_F(AppModelBatchTest, TheSummaryLineCountsEachConclusionAndRoundsLikePrintf)
{
    const BatchResult batch =
        batchOf({result("a.pdf", FileConclusion::doesNotMatchThisSpec),
                 result("b.pdf", FileConclusion::couldNotBeDetermined), result("c.pdf")},
                7.25);
    // 7.25 s is shown as 7.2, as printf's "%.1f" gives it, not 7.3.
    EXPECT_EQ(AppModel::summaryLine(batch), QStringLiteral("Done in 7.2 s — 1 pass, 1 fail, 1 undetermined"));
}

TEST_F(AppModelBatchTest, TheFirstFileThatDoesNotMatchIsSelectedElseTheFirst)
{
    // A file that does not match wins over an undetermined file before it; with no such file the
    // first is selected; an empty batch selects nothing.
    const std::vector<std::pair<std::vector<FileCheckResult>, std::optional<std::filesystem::path>>> cases{
        {{result("a.pdf", FileConclusion::couldNotBeDetermined),
          result("b.pdf", FileConclusion::doesNotMatchThisSpec),
          result("c.pdf", FileConclusion::doesNotMatchThisSpec)},
         batchPath("b.pdf")},
        {{result("a.pdf", FileConclusion::skipped), result("b.pdf")}, batchPath("a.pdf")},
        {{}, std::nullopt},
    };
    for (const auto& [files, selected] : cases) {
        model = fixture.makeModel();
        startRun({batchPath("a.pdf")});
        // Each fresh model starts a new run in the same engine, so the event goes to the latest
        // run.
        fixture.engine->send(CheckEvent::finished(batchOf(files)), fixture.engine->runs.size() - 1);
        deliverEvents();
        EXPECT_EQ(model->selectedResultID(), selected);
    }
}

TEST_F(AppModelBatchTest, CancelKeepsTheFinishedFilesInRunOrderAndSkipsTheRest)
{
    const testing::TemporaryFolder folder;
    const auto a = folder.path() / "a.pdf";
    const auto b = folder.path() / "b.pdf";
    const auto gone = folder.path() / "gone.pdf";
    // a is 5 bytes and b is 3 bytes; gone is never written.
    testing::writeWholeFile(a, "12345");
    testing::writeWholeFile(b, "123");
    const std::vector<std::pair<std::vector<std::filesystem::path>, QString>> cases{
        {{}, QStringLiteral("Cancelled.")},
        {{b}, QStringLiteral("Cancelled. 1 finished file kept.")},
        {{b, a}, QStringLiteral("Cancelled. 2 finished files kept.")},
    };
    for (const auto& [finished, message] : cases) {
        model = fixture.makeModel();
        startRun({a, b, gone});
        const std::size_t run = fixture.engine->runs.size() - 1;
        for (const auto& path : finished) {
            FileCheckResult done = result(path.filename().string(), FileConclusion::doesNotMatchThisSpec);
            done.path = path;
            fixture.engine->send(CheckEvent::fileFinished(done), run);
        }
        deliverEvents();
        model->cancelRun();

        EXPECT_FALSE(model->isRunning());
        EXPECT_TRUE(fixture.engine->isEnded(run));
        EXPECT_EQ(model->progressText(), message);
        ASSERT_TRUE(model->summary());
        EXPECT_EQ(model->summary()->specID, model->selectedSpecID());
        EXPECT_EQ(model->results(), model->summary()->files);
        ASSERT_EQ(model->results().size(), 3U);
        const auto& [first, second, third] =
            std::tie(model->results()[0], model->results()[1], model->results()[2]);
        EXPECT_EQ(first.path, a);
        EXPECT_EQ(second.path, b);
        EXPECT_EQ(third.path, gone);
        EXPECT_EQ(third.conclusion, FileConclusion::skipped);
        EXPECT_EQ(third.byteSize, std::nullopt) << "a file that cannot be read has no size";
        if (finished.empty()) {
            EXPECT_EQ(first.byteSize, 5);
            EXPECT_TRUE(first.outcomes.empty());
            EXPECT_EQ(model->selectedResultID(), a);
        } else {
            EXPECT_EQ(second.conclusion, FileConclusion::doesNotMatchThisSpec);
            // The first file in run order that does not match is selected: a when both finished,
            // otherwise b.
            EXPECT_EQ(model->selectedResultID(), finished.size() == 2 ? a : b);
        }
    }
}

TEST_F(AppModelBatchTest, NothingOfACancelledRunArrivesLater)
{
    startRun(numberedPaths(3));
    finish({"f1.pdf"});
    ASSERT_TRUE(fixture.deferred->call);
    // Sent before the cancel, still waiting in the event loop.
    fixture.engine->send(CheckEvent::fileFinished(result("f2.pdf")));
    model->cancelRun();
    EXPECT_FALSE(fixture.deferred->call) << "the pending publication is dropped";
    EXPECT_EQ(namesOf(model->results()), (std::vector<std::string>{"f1.pdf", "f2.pdf", "f3.pdf"}));
    // The result sent for f2 is discarded; f2 is listed as skipped.
    EXPECT_EQ(model->results()[1].conclusion, FileConclusion::skipped);

    // A new run of the same files: the old run's queued event must not read the new run's events.
    model->startOver();
    model->runCheck();
    ASSERT_EQ(fixture.engine->runs.size(), 2U);
    // Put into the new run's queue without being announced, so only the old run's queued notice
    // could take it.
    fixture.engine->runs[1]->waiting.push_back(CheckEvent::fileFinished(result("f3.pdf")));
    const QSignalSpy changes(model.get(), &AppModel::changed);
    deliverEvents();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(model->results().empty());
    // The event is still waiting, so the old notice read nothing.
    EXPECT_EQ(fixture.engine->runs[1]->waiting.size(), 1U);
}

TEST_F(AppModelBatchTest, NothingArrivesAfterTheModelIsGone)
{
    auto dependencies = fixture.dependencies();
    // The production timer: it must die with the model.
    const auto timer = std::make_shared<ProbedTimerCall::Record>();
    dependencies.deferredPublication = std::make_unique<ProbedTimerCall>(timer);
    dependencies.clock = {};
    model = std::make_unique<AppModel>(std::move(dependencies));
    startRun(numberedPaths(3));
    finish({"f1.pdf"});
    // Tells the model that an event waits; the call it queues for itself is still in the event queue.
    fixture.engine->send(CheckEvent::fileFinished(result("f2.pdf")));
    const int callsBefore = timer->calls;

    // Destroying the model must end the run and destroy the timer it owns.
    model.reset();
    EXPECT_TRUE(fixture.engine->isEnded());
    EXPECT_TRUE(timer->destroyed);
    // Delivers posted events and handles any other pending events, in case the queued call or the
    // timer were still alive.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(fixture.engine->runs[0]->waiting.size(), 1U) << "no one took the event that was announced";
    // The timer did not fire again after the model was gone.
    EXPECT_EQ(timer->calls, callsBefore);
}

TEST_F(AppModelBatchTest, CancelAndStartOverDoNothingWhenTheyDoNotApply)
{
    fixture.listFiles(*model, {batchPath("a.pdf")});
    const QSignalSpy changes(model.get(), &AppModel::changed);
    model->cancelRun();
    // No run is active, so cancelling changes nothing.
    EXPECT_EQ(changes.count(), 0) << "cancel with no run";

    model->runCheck();
    model->startOver();
    // Starting over during a run is ignored, and the run goes on.
    EXPECT_TRUE(model->isRunning()) << "start over while running";
}

TEST_F(AppModelBatchTest, StartOverReturnsToTheFileListWithItsStatusLine)
{
    startRun({batchPath("a.pdf"), batchPath("b.pdf")});
    fixture.engine->send(CheckEvent::finished(batchOf({result("a.pdf"), result("b.pdf")})));
    deliverEvents();
    ASSERT_TRUE(model->hasResults());

    model->startOver();
    EXPECT_FALSE(model->hasResults());
    EXPECT_TRUE(model->results().empty());
    EXPECT_EQ(model->selectedResultID(), std::nullopt);
    EXPECT_EQ(model->runTotal(), 0);
    // The file list survives starting over; only the run state and results are cleared.
    EXPECT_EQ(model->files(), (std::vector<std::filesystem::path>{batchPath("a.pdf"), batchPath("b.pdf")}));
    EXPECT_EQ(model->progressText(), QStringLiteral("2 PDF files"));
    EXPECT_TRUE(model->canRunCheck());
}

} // namespace
} // namespace pallowmere
