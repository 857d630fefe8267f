// Throughput of the whole check (engine, PDF reading, rules) over generated PDFs, and a folder mode that
// checks real files with a spec and prints files/s, pages/s, peak memory and, on request, one line per
// file for comparison with other tools and between versions.
//
//     batch_bench                                   Google Benchmark over generated PDFs
//     batch_bench --folder DIR [--spec ID|FILE] [--concurrency N] [--per-file]

#include "PDFFixtureBuilder.h"
#include "checking/CheckEngine.h"
#include "specs/SpecLoader.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

namespace pallowmere {
namespace {

constexpr std::string_view defaultSpecID = "baseline-generic";

std::string decimal(double value, int digits)
{
    char buffer[64];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits).ptr;
    return std::string(buffer, end);
}

std::string integer(long long value)
{
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

double peakMemoryMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in kilobytes
}

// Checks the files and returns the batch; the events are read as the application reads them.
BatchResult checkAll(const CheckEngine& engine, std::vector<std::filesystem::path> files)
{
    auto stream = engine.run(std::move(files));
    std::optional<BatchResult> batch;
    while (auto event = stream->next()) {
        if (auto* finished = std::get_if<CheckEvent::Finished>(&event->payload)) {
            batch = std::move(finished->batch);
        }
    }
    return batch ? std::move(*batch) : BatchResult{};
}

// A folder of generated filings: text pages with a font, a few with an image, some metadata.
class GeneratedFolder
{
public:
    GeneratedFolder(int files, int pagesPerFile)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pallowmere-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        folder_ = pattern;
        testing::PDFFixturePage text;
        text.text = {"UNITED STATES DISTRICT COURT", "CENTRAL DISTRICT OF CALIFORNIA",
                     "Plaintiff's motion for summary judgment, memorandum of points and authorities."};
        text.fonts = {testing::PDFFixtureFont{}};
        testing::PDFFixturePage exhibit = text;
        exhibit.images = 1;
        testing::PDFFixtureBuilder builder;
        for (int page = 0; page < pagesPerFile; ++page) {
            builder.addPage(page % 10 == 9 ? exhibit : text);
        }
        builder.info("Title", "Motion").info("Author", "Counsel");
        const std::string bytes = builder.build();
        for (int i = 0; i < files; ++i) {
            const auto path = folder_ / ("filing-" + integer(i) + ".pdf");
            std::FILE* out = std::fopen(path.c_str(), "wb");
            if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
                throw std::runtime_error("cannot write " + path.string());
            }
            std::fclose(out);
            files_.push_back(path);
        }
    }
    ~GeneratedFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    GeneratedFolder(const GeneratedFolder&) = delete;
    GeneratedFolder& operator=(const GeneratedFolder&) = delete;

    const std::vector<std::filesystem::path>& files() const { return files_; }

private:
    std::filesystem::path folder_;
    std::vector<std::filesystem::path> files_;
};

void reportRates(benchmark::State& state, const BatchResult& batch)
{
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["files/s"] =
        benchmark::Counter(static_cast<double>(batch.files.size()) * iterations, benchmark::Counter::kIsRate);
    state.counters["pages/s"] =
        benchmark::Counter(static_cast<double>(batch.totalPages()) * iterations, benchmark::Counter::kIsRate);
    state.counters["peakMB"] = peakMemoryMB();
}

// Checks the folder's files with the default spec once per iteration.
void checkRepeatedly(benchmark::State& state, const GeneratedFolder& folder)
{
    const CheckEngine engine(SpecLoader::loadBuiltIn(defaultSpecID));
    BatchResult batch;
    for (auto _ : state) {
        batch = checkAll(engine, folder.files());
        benchmark::DoNotOptimize(batch);
    }
    reportRates(state, batch);
}

// A batch of many small filings at the application's parallelism.
void BM_Batch(benchmark::State& state)
{
    checkRepeatedly(state,
                    GeneratedFolder(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
}
BENCHMARK(BM_Batch)->Args({100, 10})->Args({20, 100})->Unit(benchmark::kMillisecond)->UseRealTime();

// One large file: its pages are read one after another on one thread.
void BM_LargeFile(benchmark::State& state)
{
    checkRepeatedly(state, GeneratedFolder(1, static_cast<int>(state.range(0))));
}
BENCHMARK(BM_LargeFile)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

bool isPDF(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".pdf";
}

std::vector<std::filesystem::path> pdfsIn(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_regular_file(folder)) {
        files.push_back(folder);
        return files;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             folder, std::filesystem::directory_options::skip_permission_denied)) {
        if (entry.is_regular_file() && isPDF(entry.path())) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

Spec specNamed(const std::string& idOrFile)
{
    if (std::filesystem::exists(idOrFile)) {
        return SpecLoader::load(idOrFile);
    }
    return SpecLoader::loadBuiltIn(idOrFile);
}

void printFields(std::initializer_list<std::string_view> fields)
{
    for (std::string_view field : fields) {
        std::fwrite(field.data(), 1, field.size(), stdout);
    }
}

// Written field by field: the figures are for tools that compare runs, so no locale may touch them.
void printLine(std::string_view first, std::initializer_list<std::string_view> rest)
{
    printFields({first});
    printFields(rest);
    std::fputc('\n', stdout);
}

int runFolder(const std::filesystem::path& folder, const std::string& spec, std::optional<int> concurrency,
              bool perFile)
{
    const std::vector<std::filesystem::path> files = pdfsIn(folder);
    const CheckEngine engine(specNamed(spec), {.concurrency = concurrency});
    const auto started = std::chrono::steady_clock::now();
    const BatchResult batch = checkAll(engine, files);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    if (perFile) {
        for (const FileCheckResult& file : batch.files) {
            printFields({file.path.string(), "\t", textOf(file.conclusion)});
            for (const RuleOutcome& outcome : file.outcomes) {
                printFields({"\t", shortCode(outcome.rule), "=", textOf(outcome.status)});
            }
            printLine("", {});
        }
    }
    const auto fileCount = static_cast<double>(batch.files.size());
    const auto pageCount = static_cast<double>(batch.totalPages());
    printLine("files ",
              {integer(static_cast<long long>(batch.files.size())), " pages ", integer(batch.totalPages()),
               " concurrency ", integer(engine.concurrency()), " seconds ", decimal(seconds, 3), " files/s ",
               decimal(fileCount / seconds, 1), " pages/s ", decimal(pageCount / seconds, 1), " peak-MB ",
               decimal(peakMemoryMB(), 1)});
    printLine("pass ",
              {integer(batch.passedCount()), " fail ", integer(batch.failedCount()), " undetermined ",
               integer(batch.undeterminedCount()), " skipped ", integer(batch.skippedCount())});
    return 0;
}

} // namespace
} // namespace pallowmere

int main(int argc, char** argv)
{
    std::optional<std::string> folder;
    std::string spec(pallowmere::defaultSpecID);
    std::optional<int> concurrency;
    bool perFile = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--folder" && hasValue) {
            folder = argv[++i];
        } else if (argument == "--spec" && hasValue) {
            spec = argv[++i];
        } else if (argument == "--concurrency" && hasValue) {
            concurrency = std::atoi(argv[++i]);
        } else if (argument == "--per-file") {
            perFile = true;
        }
    }
    if (folder) {
        try {
            return pallowmere::runFolder(*folder, spec, concurrency, perFile);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "batch_bench: %s\n", error.what());
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
