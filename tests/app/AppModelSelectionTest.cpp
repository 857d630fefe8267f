/*
 * Tests AppModel's selection state: when a check may run, the rule filter over results, the
 * selected result and spec, and the spec detail screen. It also covers progress fraction and label
 * arithmetic, the order and number of change signals, and threshold edits made from the detail
 * screen. The fixture saves one user spec, "user-spec", in the fake store before building the
 * model. firstID is the first spec listed, which is the selected one until a test changes it. The
 * helpers build synthetic results and filter them through AppModel::isListed the way the results
 * list does.
 */
#include "AppModelTestSupport.h"
#include "specs/SpecCustomizationStoreError.h"

#include <QSignalSpy>

#include <algorithm>
#include <iterator>

namespace pallowmere {
namespace {

// Every result with a status carries a failing fileSize outcome beside its pages outcome, so a
// pages filter can only be decided by the pages status. Passing no status yields a skipped result
// with no outcomes.
FileCheckResult resultWithPagesStatus(const std::string& name, std::optional<RuleStatus> pagesStatus)
{
    FileCheckResult result;
    result.path = std::filesystem::path("/batch") / name;
    result.fileName = name;
    result.conclusion = FileConclusion::passesThisSpec;
    if (pagesStatus) {
        result.outcomes = {RuleOutcome{RuleID::fileSize, std::nullopt, RuleStatus::fail, {}, std::nullopt},
                           RuleOutcome{RuleID::pages, std::nullopt, *pagesStatus, {}, std::nullopt}};
    } else {
        result.conclusion = FileConclusion::skipped;
    }
    return result;
}

std::vector<std::string> namesOf(const std::vector<FileCheckResult>& results)
{
    std::vector<std::string> names;
    for (const FileCheckResult& result : results) {
        names.push_back(result.fileName);
    }
    return names;
}

// The results the results list shows under the model's rule filter.
std::vector<FileCheckResult> listed(const AppModel& model)
{
    std::vector<FileCheckResult> shown;
    std::copy_if(
        model.results().begin(), model.results().end(), std::back_inserter(shown),
        [&](const FileCheckResult& result) { return AppModel::isListed(result, model.ruleFilter()); });
    return shown;
}

class AppModelSelectionTest : public testing::Test
{
protected:
    AppModelSelectionTest()
    {
        fixture.specStore->saved = {userSpecDocument("user-spec")};
        model = fixture.makeModel();
        firstID = model->specs().front().id;
    }

    AppModelFixture fixture;
    std::unique_ptr<AppModel> model;
    std::string firstID;
};

TEST_F(AppModelSelectionTest, RunCheckNeedsAnIdleModelAKnownSpecAndFiles)
{
    // Running needs files, an idle model, no shown results and a spec that resolves.
    EXPECT_FALSE(model->canRunCheck()) << "no files";
    fixture.listFiles(*model, {"/batch/a.pdf"});
    EXPECT_TRUE(model->canRunCheck());

    model->runCheck();
    EXPECT_FALSE(model->canRunCheck()) << "running";
    model->cancelRun();
    // After a cancel, the results are on screen, and a new run must wait for startOver.
    EXPECT_FALSE(model->canRunCheck()) << "results shown";
    EXPECT_TRUE(model->hasResults());
    model->startOver();
    EXPECT_TRUE(model->canRunCheck());

    // An unknown id is still stored as the selection, but it resolves to no spec and no detail,
    // which blocks the run.
    model->showSpecDetail("no-such-spec");
    EXPECT_EQ(model->selectedSpecID(), "no-such-spec");
    EXPECT_EQ(model->selectedSpec(), std::nullopt);
    EXPECT_EQ(model->detailSpec(), std::nullopt);
    EXPECT_FALSE(model->canRunCheck()) << "unknown spec";
}

TEST_F(AppModelSelectionTest, RuleFilterKeepsFailuresWarningsAndUndeterminedOutcomesOfThatRule)
{
    fixture.finishBatch(*model, {resultWithPagesStatus("pass.pdf", RuleStatus::pass),
                                 resultWithPagesStatus("warning.pdf", RuleStatus::warning),
                                 resultWithPagesStatus("skipped.pdf", std::nullopt),
                                 resultWithPagesStatus("fail.pdf", RuleStatus::fail),
                                 resultWithPagesStatus("not-applicable.pdf", RuleStatus::notApplicable),
                                 resultWithPagesStatus("undetermined.pdf", RuleStatus::undetermined),
                                 resultWithPagesStatus("not-executed.pdf", RuleStatus::notExecuted)});
    // Without a filter, every result is listed, including the skipped one.
    EXPECT_EQ(listed(*model), model->results());

    model->setRuleFilter(RuleID::pages);
    // Only warning, fail and undetermined pages outcomes stay. Pass, notApplicable and notExecuted
    // drop out, as does the skipped file with no pages outcome. The failing fileSize shared by all
    // results does not count.
    EXPECT_EQ(namesOf(listed(*model)),
              (std::vector<std::string>{"warning.pdf", "fail.pdf", "undetermined.pdf"}));

    // The selection is found among all results, also when the filter hides it.
    model->setSelectedResultID("/batch/pass.pdf");
    ASSERT_TRUE(model->selectedResult().has_value());
    EXPECT_EQ(model->selectedResult()->fileName, "pass.pdf");
    model->setSelectedResultID("/batch/unknown.pdf");
    EXPECT_EQ(model->selectedResult(), std::nullopt);
}

TEST(AppModelProgress, FractionIsZeroWithoutATotalAndNeverAboveOne)
{
    AppModelFixture fixture;
    const auto model = fixture.makeModel();
    EXPECT_EQ(model->progressFraction(), 0.0);

    struct Case
    {
        int completed;
        int total;
        double fraction;
    };
    // A zero or negative total gives 0. Three of twelve gives 0.25, and fifteen of twelve is
    // clamped to 1.
    for (const Case& c : {Case{3, 0, 0.0}, Case{3, -4, 0.0}, Case{3, 12, 0.25}, Case{15, 12, 1.0}}) {
        EXPECT_EQ(AppModel::progressFraction(c.completed, c.total), c.fraction)
            << c.completed << " of " << c.total;
    }
    // The label clamps too: fifteen of twelve reads as twelve of twelve with none left.
    EXPECT_EQ(AppModel::progressLabel(15, 12), "Checking 12 of 12 — 0 files left");
}

TEST(AppModelProgress, LabelCountsTheFilesLeft)
{
    struct Case
    {
        int completed;
        int total;
        const char* label;
    };
    for (const Case& c : {
             // Completed is clamped into zero to total, and the files left are total minus that,
             // never below zero. So {12, 10} reads "10 of 10 — 0 left", {-2, 5} reads "0 of 5 — 5
             // left", and {4, -3} keeps the negative total with 0 completed and 0 left. A single
             // remaining file takes the singular "file".
             Case{0, 1, "Checking 0 of 1 — 1 file left"},
             Case{3, 10, "Checking 3 of 10 — 7 files left"},
             Case{9, 10, "Checking 9 of 10 — 1 file left"},
             Case{10, 10, "Checking 10 of 10 — 0 files left"},
             Case{12, 10, "Checking 10 of 10 — 0 files left"},
             Case{-2, 5, "Checking 0 of 5 — 5 files left"},
             Case{4, -3, "Checking 0 of -3 — 0 files left"},
             Case{0, 0, "Checking 0 of 0 — 0 files left"},
             Case{0, 12345, "Checking 0 of 12345 — 12345 files left"},
         }) {
        EXPECT_EQ(AppModel::progressLabel(c.completed, c.total), QString::fromUtf8(c.label));
    }
}

TEST_F(AppModelSelectionTest, TappingTheSelectedSpecOpensItsDetailAndKeepsTheStatusLine)
{
    fixture.listFiles(*model, {"/batch/a.pdf", "/batch/b.pdf"});
    const QString statusLine = model->progressText();
    ASSERT_FALSE(statusLine.isEmpty());
    model->setSelectedResultID("/batch/a.pdf");
    model->setRuleFilter(RuleID::pages);

    // Opening the already selected spec only sets the detail id. It leaves the status line,
    // selected result and rule filter as they were.
    model->showSpecDetail(firstID);
    EXPECT_EQ(model->specDetailID(), firstID);
    EXPECT_EQ(model->detailSpec()->id, firstID);
    EXPECT_EQ(model->progressText(), statusLine);
    EXPECT_EQ(model->selectedResultID(), "/batch/a.pdf");
    EXPECT_EQ(model->ruleFilter(), RuleID::pages);

    model->closeSpecDetail();
    EXPECT_EQ(model->specDetailID(), std::nullopt);
    EXPECT_EQ(model->selectedSpecID(), firstID);
}

TEST_F(AppModelSelectionTest, TappingAnotherSpecSelectsItAndClearsTheLastBatch)
{
    fixture.listFiles(*model, {"/batch/a.pdf"});
    ASSERT_FALSE(model->progressText().isEmpty());
    model->setSelectedResultID("/batch/a.pdf");
    model->setRuleFilter(RuleID::pages);
    model->setErrorMessage(QStringLiteral("An earlier error."));

    // Picking a different spec selects it, opens its detail and clears the batch's results,
    // receipt, counters and status.
    model->showSpecDetail("user-spec");

    EXPECT_EQ(model->selectedSpecID(), "user-spec");
    EXPECT_EQ(model->specDetailID(), "user-spec");
    EXPECT_TRUE(model->results().empty());
    EXPECT_EQ(model->selectedResultID(), std::nullopt);
    EXPECT_EQ(model->ruleFilter(), std::nullopt);
    EXPECT_EQ(model->lastReceiptPath(), std::nullopt);
    EXPECT_EQ(model->runTotal(), 0);
    EXPECT_EQ(model->runCompleted(), 0);
    EXPECT_EQ(model->progressText(), "");
    EXPECT_EQ(model->currentFileName(), "");
    // The file list and the alert stay.
    EXPECT_EQ(model->files(), std::vector<std::filesystem::path>{"/batch/a.pdf"});
    EXPECT_EQ(model->errorMessage(), "An earlier error.");
}

TEST_F(AppModelSelectionTest, SpecCardsDoNothingWhileRunningOrShowingResults)
{
    fixture.listFiles(*model, {"/batch/a.pdf"});
    model->runCheck();
    // Both taps are ignored: the first because a run is active, the second because cancelling left
    // results on screen.
    model->showSpecDetail("user-spec");
    model->cancelRun();
    model->showSpecDetail("user-spec");

    EXPECT_EQ(model->selectedSpecID(), firstID);
    EXPECT_EQ(model->specDetailID(), std::nullopt);
}

TEST_F(AppModelSelectionTest, ObserversHearOfAChangeOnlyOnceTheModelIsConsistent)
{
    fixture.listFiles(*model, {"/batch/a.pdf"});
    std::vector<std::string> heard;
    // name is captured by value, because each lambda outlives the call to listen. Each handler
    // checks that the whole operation has already been applied, whichever signal fires first.
    const auto listen = [&](auto signal, std::string name) {
        QObject::connect(model.get(), signal, [&, name] {
            heard.push_back(name);
            // Whatever signal comes first, the whole operation has already happened.
            EXPECT_TRUE(model->results().empty());
            EXPECT_EQ(model->specDetailID(), "user-spec");
        });
    };
    listen(&AppModel::selectedSpecIDChanged, "selectedSpecID");
    listen(&AppModel::resultsChanged, "results");
    listen(&AppModel::runTotalChanged, "runTotal");
    listen(&AppModel::progressTextChanged, "progressText");
    listen(&AppModel::specDetailIDChanged, "specDetailID");
    listen(&AppModel::changed, "changed");

    model->showSpecDetail("user-spec");
    // The expected sequence fixes the order of the signals, with changed always last.
    EXPECT_EQ(heard, (std::vector<std::string>{"selectedSpecID", "results", "progressText", "runTotal",
                                               "specDetailID", "changed"}));
}

TEST_F(AppModelSelectionTest, EveryAssignmentIsAnnouncedEvenWithoutANewValue)
{
    QSignalSpy results(model.get(), &AppModel::resultsChanged);
    QSignalSpy changed(model.get(), &AppModel::changed);
    QSignalSpy filter(model.get(), &AppModel::ruleFilterChanged);

    // Setting the filter to the value it already has still emits ruleFilterChanged. Closing a
    // detail screen that is not open still emits changed, so changed counts one per call.
    model->setRuleFilter(std::nullopt);
    model->closeSpecDetail();
    EXPECT_EQ(filter.count(), 1);
    EXPECT_EQ(results.count(), 0);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(AppModelSelectionTest, ThresholdEditReplacesTheSpecInTheDetailScreen)
{
    model->showSpecDetail("user-spec");
    const std::vector<Spec> before = model->specs();

    // The edit replaces user-spec in place: the count is the same, it stays last, and the rule is
    // marked userModified. restoreRule then brings the list back to its earlier state.
    model->updateThreshold(RuleID::fileSize, FileSizeParams{12'000'000});
    ASSERT_EQ(model->specs().size(), before.size());
    EXPECT_EQ(model->specs().back().id, "user-spec");
    EXPECT_EQ(model->detailSpec()->rule(RuleID::fileSize)->params, RuleParams(FileSizeParams{12'000'000}));
    EXPECT_TRUE(model->detailSpec()->rule(RuleID::fileSize)->userModified);
    EXPECT_EQ(model->selectedSpecID(), "user-spec");
    EXPECT_EQ(model->specDetailID(), "user-spec");

    model->restoreRule(RuleID::fileSize);
    EXPECT_EQ(model->specs(), before);
}

TEST_F(AppModelSelectionTest, AFailedEditReachesTheCallerAndChangesNothing)
{
    model->showSpecDetail("user-spec");
    const std::vector<Spec> before = model->specs();
    // failSaves makes the fake store throw on save.
    fixture.specStore->failSaves = true;
    QSignalSpy changed(model.get(), &AppModel::changed);

    // The store error is thrown out of the model rather than turned into an error message, and
    // neither the specs nor the signals change.
    EXPECT_THROW(model->updateThreshold(RuleID::fileSize, FileSizeParams{12'000'000}),
                 SpecCustomizationStoreError);
    EXPECT_THROW(model->restoreRule(RuleID::fileSize), SpecCustomizationStoreError);
    EXPECT_EQ(model->specs(), before);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(AppModelSelectionTest, EditsWithTheDetailScreenClosedDoNothing)
{
    const std::vector<Spec> before = model->specs();
    fixture.specStore->failSaves = true;
    // With no detail screen open, both calls return without saving, so failSaves never gets to
    // throw.
    EXPECT_NO_THROW(model->updateThreshold(RuleID::fileSize, FileSizeParams{12'000'000}));
    EXPECT_NO_THROW(model->restoreRule(RuleID::fileSize));
    EXPECT_EQ(model->specs(), before);
}

} // namespace
} // namespace pallowmere
