// How quickly the results area shows a finished batch and applies a rule filter: the real model with the
// app tests' fakes at its edges finishes a batch of N results, and the area reloads its list and paints
// (show); then a rule filter is set and cleared again, each until painted (filter, clear), and the
// second file is selected and the first again, each until its details are painted (select). With
// --evidence N the first file's text-layer outcome lists N blank pages (1). Offscreen; prints the median and
// the slowest of each over the runs.
//
//     results_area_bench [--files N] [--runs N] [--evidence N]

#include "AppModelTestSupport.h"
#include "CountArguments.h"
#include "ui/ResultsArea.h"

#include <QApplication>
#include <QStyleFactory>

#include <algorithm>
#include <cstdio>
#include <string>

namespace pallowmere {
namespace {

using Clock = std::chrono::steady_clock;

struct Options
{
    int files = 500;
    int runs = 20;
    int evidence = 1;
};

std::optional<Options> parse(int argc, char** argv)
{
    Options options;
    if (!readCounts(
            argc, argv,
            {{"--files", &options.files}, {"--runs", &options.runs}, {"--evidence", &options.evidence}})) {
        return std::nullopt;
    }
    return options;
}

// Every rule has an outcome; about one file in seven fails the page rule, one in five warns on fonts.
std::vector<FileCheckResult> batchOf(int files)
{
    std::vector<FileCheckResult> results;
    for (int index = 0; index < files; ++index) {
        FileCheckResult result;
        result.fileName = "filing-" + std::to_string(index) + ".pdf";
        result.path = "/filings/" + result.fileName;
        result.byteSize = 40'000 + index * 1'000;
        result.pageCount = 1 + index % 30;
        bool failed = false;
        for (int rule = 0; rule <= static_cast<int>(RuleID::pages); ++rule) {
            const auto id = static_cast<RuleID>(rule);
            RuleStatus status = RuleStatus::pass;
            if (id == RuleID::pageGeometry && index % 7 == 0) {
                status = RuleStatus::fail;
                failed = true;
            } else if (id == RuleID::fonts && index % 5 == 0) {
                status = RuleStatus::warning;
            }
            result.outcomes.push_back(
                RuleOutcome{id,
                            Severity::blocking,
                            status,
                            {RuleEvidence{EvidenceKind::page, 1, std::nullopt, "612 × 792 pt", std::nullopt}},
                            std::nullopt});
        }
        result.conclusion = failed ? FileConclusion::doesNotMatchThisSpec : FileConclusion::passesThisSpec;
        results.push_back(std::move(result));
    }
    return results;
}

double milliseconds(Clock::duration elapsed)
{
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

// Runs the step, then delivers what it queued and paints the area, and gives the time of all that.
template <typename Step>
double timed(ResultsArea& area, Step&& step)
{
    const auto start = Clock::now();
    step();
    QCoreApplication::sendPostedEvents();
    area.repaint();
    return milliseconds(Clock::now() - start);
}

void report(const char* what, std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    std::printf("%-7s median %7.2f ms   slowest %7.2f ms\n", what, times[times.size() / 2], times.back());
}

} // namespace
} // namespace pallowmere

int main(int argc, char** argv)
{
    using namespace pallowmere;
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: results_area_bench [--files N] [--runs N] [--evidence N]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    AppModelFixture fixture;
    const std::unique_ptr<AppModel> model = fixture.makeModel();
    std::vector<FileCheckResult> results = batchOf(std::max(options->files, 2));
    std::vector<RuleEvidence>& blankPages =
        results.front().outcomes[static_cast<std::size_t>(RuleID::textLayer)].evidence;
    blankPages.clear();
    for (int page = 1; page <= options->evidence; ++page) {
        blankPages.push_back(RuleEvidence{EvidenceKind::page, page, std::nullopt,
                                          "Blank page with no text and no image", std::nullopt});
    }
    std::vector<std::filesystem::path> paths;
    for (const FileCheckResult& result : results) {
        paths.push_back(result.path);
    }
    // Listed as the user lists files; the fixture's probe takes them as present.
    fixture.listedFiles->insert(paths.begin(), paths.end());
    model->addItems(paths);
    ResultsArea area(*model);
    area.resize(1000, 680);
    area.show();

    std::vector<double> shows;
    std::vector<double> filters;
    std::vector<double> clears;
    std::vector<double> selections;
    for (int run = 0; run < options->runs; ++run) {
        model->runCheck();
        fixture.engine->send(CheckEvent::started(options->files), fixture.engine->runs.size() - 1);
        QCoreApplication::sendPostedEvents();
        BatchResult batch;
        batch.files = results;
        shows.push_back(timed(area, [&] {
            fixture.engine->send(CheckEvent::finished(std::move(batch)), fixture.engine->runs.size() - 1);
        }));
        filters.push_back(timed(area, [&] { model->setRuleFilter(RuleID::pageGeometry); }));
        clears.push_back(timed(area, [&] { model->setRuleFilter(std::nullopt); }));
        selections.push_back(timed(area, [&] { model->setSelectedResultID(results[1].path); }));
        selections.push_back(timed(area, [&] { model->setSelectedResultID(results[0].path); }));
        model->startOver();
    }
    std::printf("%zu results, %d runs, %d evidence items\n", results.size(), options->runs,
                options->evidence);
    report("show", shows);
    report("filter", filters);
    report("clear", clears);
    report("select", selections);
    return 0;
}
