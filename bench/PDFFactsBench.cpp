// Pages per second of the whole fact gathering of one PDF, next to pdftotext on the same file.
// The file is $PALLOWMERE_BENCH_PDF, else the gnuplot manual of gnuplot-doc when installed; a
// generated 2000-page file is always measured too.

#include "PDFFixtureBuilder.h"
#include "checking/pdf/PDFDocument.h"

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Passed to posix_spawnp so that pdftotext runs with this process's environment.
extern char** environ;

namespace {

using namespace pallowmere;

struct Gathered
{
    int pages = 0;
    long long characters = 0;
};

// Opens the file and, for each obtainable page, reads its metrics, image flag and annotation
// types, plus the document's attributes and fonts; DoNotOptimize keeps these calls from being
// dropped as unused. A file that does not open gives zero pages and zero characters.
Gathered gatherFacts(const std::filesystem::path& file, bool withText)
{
    Gathered gathered;
    auto opened = openPDF(file);
    if (!opened.document) {
        return gathered;
    }
    const PDFDocument& document = *opened.document;
    for (int i = 0; i < document.obtainablePageCount(); ++i) {
        // A page that cannot be had is not counted, but its annotation types are still read.
        if (auto page = document.page(i)) {
            benchmark::DoNotOptimize(page->metrics(i + 1));
            benchmark::DoNotOptimize(page->hasImage());
            if (withText) {
                // Only the full gathering pays for character counting; the structure-only run
                // skips it.
                gathered.characters += page->characterCount();
            }
            ++gathered.pages;
        }
        benchmark::DoNotOptimize(document.annotationTypes(i));
    }
    benchmark::DoNotOptimize(document.attributes());
    benchmark::DoNotOptimize(document.scanFonts({}));
    return gathered;
}

// kIsRate divides by the measured time: 2000 pages over 10 iterations taking 4 s gives 5000
// pages/s.
void setPageRate(benchmark::State& state, int pages)
{
    state.counters["pages/s"] = benchmark::Counter(
        static_cast<double>(pages) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["pages"] = pages;
}

void gatherAll(benchmark::State& state, const std::filesystem::path& file)
{
    int pages = 0;
    for (auto _ : state) {
        // Every iteration reads the same file, so the last count stands for all of them.
        pages = gatherFacts(file, true).pages;
    }
    setPageRate(state, pages);
}

void gatherStructure(benchmark::State& state, const std::filesystem::path& file)
{
    int pages = 0;
    for (auto _ : state) {
        pages = gatherFacts(file, false).pages;
    }
    setPageRate(state, pages);
}

void pdftotext(benchmark::State& state, const std::filesystem::path& file)
{
    // pdftotext reports no page count, so the structure-only count is taken once, outside the
    // timed loop, for the rate.
    const int pages = gatherFacts(file, false).pages;
    std::string program = "pdftotext";
    std::string input = file.string();
    std::string output = "/dev/null";
    // The pointers point into the strings above, which outlive the loop; the null ends the
    // argument list.
    std::vector<char*> arguments = {program.data(), input.data(), output.data(), nullptr};
    for (auto _ : state) {
        pid_t child = 0;
        if (posix_spawnp(&child, "pdftotext", nullptr, nullptr, arguments.data(), environ) != 0) {
            state.SkipWithError("pdftotext is not installed");
            return;
        }
        int status = 0;
        // Waiting for the child makes each iteration time a whole pdftotext run.
        waitpid(child, &status, 0);
    }
    setPageRate(state, pages);
}

std::unique_ptr<testing::PDFFixtureFile> syntheticFile()
{
    testing::PDFFixtureBuilder builder;
    testing::PDFFixturePage page;
    page.text = {"Synthetic page for measuring fact gathering.", "A second line of text on the page."};
    page.images = 1;
    page.annotations = {testing::PDFFixtureAnnotation{"Link", "", ""}};
    builder.addPages(2000, page);
    // Held in main until the benchmarks have run, because they read the file through its path.
    return std::make_unique<testing::PDFFixtureFile>(builder.build(), "synthetic.pdf");
}

void registerFile(const std::string& name, const std::filesystem::path& file)
{
    // Each file gets three benchmarks under one prefix, so the three figures for that file appear
    // side by side.
    benchmark::RegisterBenchmark((name + "/facts").c_str(), gatherAll, file)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((name + "/structure-only").c_str(), gatherStructure, file)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark((name + "/pdftotext").c_str(), pdftotext, file)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

} // namespace

int main(int argc, char** argv)
{
    const auto synthetic = syntheticFile();
    registerFile("synthetic-2000", synthetic->path());
    std::filesystem::path real = "/usr/share/doc/gnuplot/gnuplot.pdf";
    // The environment variable replaces the default path; when neither path exists, only the
    // synthetic file is measured.
    if (const char* chosen = std::getenv("PALLOWMERE_BENCH_PDF")) {
        real = chosen;
    }
    if (std::filesystem::exists(real)) {
        registerFile(real.filename().string(), real);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Skipped benchmarks do not change the exit status.
    return 0;
}
