// Whether the application model keeps the main thread free while a batch runs: the real model, engine
// and timer check a folder of generated PDFs while a 1 ms timer probes the event loop. Prints the
// longest gap between two probes (the longest stall) and how often results were published.
//
//     model_bench [--files N] [--pages N]

#include "AppModelTestSupport.h"
#include "CountArguments.h"
#include "PDFFixtureBuilder.h"
#include "TemporaryFolder.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace pallowmere {
namespace {

using Clock = std::chrono::steady_clock;

struct Options
{
    int files = 500;
    int pages = 3;
};

std::string decimal(double value, int digits)
{
    char buffer[64];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits).ptr;
    return std::string(buffer, end);
}

std::optional<Options> parse(int argc, char** argv)
{
    Options options;
    if (!readCounts(argc, argv, {{"--files", &options.files}, {"--pages", &options.pages}})) {
        return std::nullopt;
    }
    return options;
}

void writeFilings(const std::filesystem::path& folder, const Options& options)
{
    testing::PDFFixturePage page;
    page.text = {"UNITED STATES DISTRICT COURT", "Plaintiff's motion for summary judgment."};
    page.fonts = {testing::PDFFixtureFont{}};
    const std::string bytes = testing::PDFFixtureBuilder().addPages(options.pages, page).build();
    for (int index = 0; index < options.files; ++index) {
        testing::writeWholeFile(folder / ("filing-" + std::to_string(index) + ".pdf"), bytes);
    }
}

int run(const Options& options)
{
    const testing::TemporaryFolder folder;
    writeFilings(folder.path(), options);

    AppModelFixture fixture;
    AppModel model(fixture.productionRunDependencies());
    model.addItems({folder.path()});
    if (static_cast<int>(model.files().size()) != options.files) {
        std::fprintf(stderr, "the model listed %zu files\n", model.files().size());
        return 1;
    }

    int publications = 0;
    QObject::connect(&model, &AppModel::resultsChanged, [&] { ++publications; });
    Clock::duration longestStall{};
    Clock::time_point lastProbe = Clock::now();
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        longestStall = std::max(longestStall, now - lastProbe);
        lastProbe = now;
    });
    QEventLoop loop;
    QObject::connect(&model, &AppModel::changed, [&] {
        if (!model.isRunning()) {
            loop.quit();
        }
    });

    const auto started = Clock::now();
    probe.start();
    lastProbe = Clock::now();
    model.runCheck();
    loop.exec();
    probe.stop();
    const std::chrono::duration<double> elapsed = Clock::now() - started;

    const std::chrono::duration<double, std::milli> stall = longestStall;
    std::printf("files %d, pages per file %d, batch %s s, publications %d, longest stall %s ms\n",
                options.files, options.pages, decimal(elapsed.count(), 2).c_str(), publications,
                decimal(stall.count(), 1).c_str());
    std::printf("%s\n", model.progressText().toStdString().c_str());
    // A batch whose files could not be checked (no worker found, workers failing) measures nothing.
    const auto summary = model.summary();
    if (!summary || summary->passedCount() + summary->failedCount() != options.files) {
        std::fprintf(stderr, "model_bench: %d of %d files were not checked; the figures are void\n",
                     summary ? options.files - summary->passedCount() - summary->failedCount()
                             : options.files,
                     options.files);
        return 1;
    }
    return 0;
}

} // namespace
} // namespace pallowmere

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // The model starts the worker built beside this program, as the application starts its own.
    setenv("PALLOWMERE_CHECK_WORKER", PALLOWMERE_CHECK_WORKER, 1);
    const auto options = pallowmere::parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: model_bench [--files N] [--pages N]\n");
        return 2;
    }
    return pallowmere::run(*options);
}
