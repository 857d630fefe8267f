// Throughput of the whole check (engine, PDF reading, rules) over generated PDFs; a folder mode that
// checks real files with a spec in worker processes (and on request also in this process, in the same
// run) and prints files/s, pages/s, peak memory and, on request, one line per file for comparison with
// other tools and between versions; and a mode that measures a generated batch with hanging files.
// Every mode fails when a batch has undetermined files it did not expect: its figures would be void.
//
//     batch_bench                                   Google Benchmark over generated PDFs
//     batch_bench --folder DIR [--spec ID|FILE] [--concurrency N] [--per-file] [--compare-in-process]
//                 [--undetermined N]                N files of DIR are known to be undetermined (0)
//     batch_bench --hanging N [--files M] [--timeout S] [--concurrency N]
//     batch_bench --generate DIR [--files M] [--pages P]  writes M generated filings of P pages (500, 1)
//                                                   into DIR, for the folder mode and other tools
//     --worker PATH                                 checks with another build's worker
//
// The workers run under worker_peak, so that worker-peak-MB is each worker's own peak memory: the
// figure the kernel keeps for this process's children starts at this process's size.

#include "PDFFixtureBuilder.h"
#include "PDFNestedFormsFixture.h"
#include "base/NumberText.h"
#include "checking/CheckEngine.h"
#include "specs/SpecLoader.h"

#include <benchmark/benchmark.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

namespace pallowmere {
namespace {

constexpr std::string_view defaultSpecID = "baseline-generic";

double peakMemoryMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in kilobytes
}

// The workers' own peaks, from worker_peak's records: "started PID", and "ended PID KB" for a worker
// that ended on its own. A worker killed with its worker_peak at a batch's end or time-out becomes a
// child of this process, its subreaper, and is reaped here for its figure.
class WorkerPeaks
{
public:
    explicit WorkerPeaks(const std::string& worker)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "pallowmere-peaks-XXXXXX").string();
        const int descriptor = mkstemp(pattern.data());
        if (descriptor < 0) {
            throw std::runtime_error("cannot create a temporary file");
        }
        close(descriptor);
        file_ = pattern;
        if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
            throw std::runtime_error("cannot become the workers' subreaper");
        }
        setenv("PALLOWMERE_BENCH_WORKER", worker.c_str(), 1);
        setenv("PALLOWMERE_BENCH_PEAKS", file_.c_str(), 1);
    }
    ~WorkerPeaks()
    {
        std::error_code ignored;
        std::filesystem::remove(file_, ignored);
    }
    WorkerPeaks(const WorkerPeaks&) = delete;
    WorkerPeaks& operator=(const WorkerPeaks&) = delete;

    // The largest worker of the batches run so far, which have all ended; 0 when there was none.
    double largestMB()
    {
        std::ifstream in(file_);
        std::string word;
        long pid = 0;
        while (in >> word >> pid) {
            long kilobytes = -1;
            if (word == "ended" && in >> kilobytes) {
                peaks_[pid] = kilobytes;
            } else if (word == "started") {
                peaks_.try_emplace(pid, -1);
            }
        }
        long largest = 0;
        for (auto& [worker, kilobytes] : peaks_) {
            rusage usage{};
            int status = 0;
            if (kilobytes < 0 && wait4(static_cast<pid_t>(worker), &status, 0, &usage) == worker) {
                kilobytes = usage.ru_maxrss;
            }
            largest = std::max(largest, kilobytes);
        }
        return static_cast<double>(largest) / 1024.0;
    }

private:
    std::filesystem::path file_;
    std::map<long, long> peaks_;
};

// Through worker_peak when the workers' peaks are to be read.
CheckEngine::Options workerOptions(std::optional<int> concurrency, bool measured = true)
{
    return {.concurrency = concurrency,
            .workerExecutable = measured ? PALLOWMERE_WORKER_PEAK : PALLOWMERE_CHECK_WORKER};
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
    // Every (files / hanging)-th file, `hanging` in all, is one whose text extraction never ends. In a
    // temporary folder that goes with this, or in `into`, which stays.
    GeneratedFolder(int files, int pagesPerFile, int hanging = 0,
                    std::optional<std::filesystem::path> into = {})
    {
        if (into) {
            std::filesystem::create_directories(*into);
            folder_ = *into;
            keep_ = true;
        } else {
            std::string pattern =
                (std::filesystem::temp_directory_path() / "pallowmere-bench-XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr) {
                throw std::runtime_error("cannot create a temporary folder");
            }
            folder_ = pattern;
        }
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
        const std::string hangingBytes = testing::nestedFormsPDF(40);
        const int spacing = hanging > 0 ? std::max(1, files / hanging) : 0;
        for (int i = 0; i < files; ++i) {
            const bool hangs = spacing > 0 && i % spacing == spacing - 1 && i / spacing < hanging;
            write(folder_ / ("filing-" + NumberText::integer(i) + ".pdf"), hangs ? hangingBytes : bytes);
        }
    }
    ~GeneratedFolder()
    {
        std::error_code ignored;
        if (!keep_) {
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    GeneratedFolder(const GeneratedFolder&) = delete;
    GeneratedFolder& operator=(const GeneratedFolder&) = delete;

    const std::vector<std::filesystem::path>& files() const { return files_; }

private:
    void write(const std::filesystem::path& path, const std::string& bytes)
    {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
            throw std::runtime_error("cannot write " + path.string());
        }
        std::fclose(out);
        files_.push_back(path);
    }

    std::filesystem::path folder_;
    bool keep_ = false;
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

// Set when a benchmark's batch had files that could not be checked; the program then fails.
bool anyBenchmarkVoid = false;

// Checks the folder's files with the default spec once per iteration.
void checkRepeatedly(benchmark::State& state, const GeneratedFolder& folder)
{
    const CheckEngine engine(SpecLoader::loadBuiltIn(defaultSpecID), workerOptions(std::nullopt, false));
    BatchResult batch;
    for (auto _ : state) {
        batch = checkAll(engine, folder.files());
        benchmark::DoNotOptimize(batch);
    }
    if (batch.undeterminedCount() != 0) {
        anyBenchmarkVoid = true;
        state.SkipWithError("files could not be checked; the figures are void");
        return;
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

struct TimedBatch
{
    BatchResult batch;
    double seconds = 0;
};

TimedBatch timedCheck(const CheckEngine& engine, const std::vector<std::filesystem::path>& files)
{
    const auto started = std::chrono::steady_clock::now();
    BatchResult batch = checkAll(engine, files);
    return {std::move(batch),
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()};
}

void printRun(std::string_view label, const TimedBatch& run, int concurrency)
{
    const auto fileCount = static_cast<double>(run.batch.files.size());
    const auto pageCount = static_cast<double>(run.batch.totalPages());
    printLine(label, {" files ", NumberText::integer(static_cast<std::int64_t>(run.batch.files.size())),
                      " pages ", NumberText::integer(run.batch.totalPages()), " concurrency ",
                      NumberText::integer(concurrency), " seconds ", NumberText::fixed(run.seconds, 3),
                      " files/s ", NumberText::fixed(fileCount / run.seconds, 1), " pages/s ",
                      NumberText::fixed(pageCount / run.seconds, 1)});
    printLine(label, {" pass ", NumberText::integer(run.batch.passedCount()), " fail ",
                      NumberText::integer(run.batch.failedCount()), " undetermined ",
                      NumberText::integer(run.batch.undeterminedCount()), " skipped ",
                      NumberText::integer(run.batch.skippedCount())});
}

// A batch with undetermined files it did not expect (the worker not found, workers failing) measured
// nothing: it is named on the error output and the bench fails.
bool asExpected(std::string_view label, const BatchResult& batch, int expectedUndetermined)
{
    if (batch.undeterminedCount() == expectedUndetermined) {
        return true;
    }
    std::fprintf(
        stderr, "batch_bench: %.*s: %d undetermined files where %d were expected; the figures are void\n",
        static_cast<int>(label.size()), label.data(), batch.undeterminedCount(), expectedUndetermined);
    for (const FileCheckResult& file : batch.files) {
        if (file.conclusion == FileConclusion::couldNotBeDetermined) {
            std::fprintf(stderr, "  %s\n", file.path.c_str());
        }
    }
    return false;
}

void printPeakMemory(WorkerPeaks& peaks)
{
    printLine("peak-MB ", {NumberText::fixed(peakMemoryMB(), 1), " worker-peak-MB ",
                           NumberText::fixed(peaks.largestMB(), 1)});
}

// The folder in workers; when compared, first in this process, one after the other in one run.
int runFolder(const std::filesystem::path& folder, const std::string& spec, std::optional<int> concurrency,
              bool perFile, bool compare, int expectedUndetermined, WorkerPeaks& peaks)
{
    const std::vector<std::filesystem::path> files = pdfsIn(folder);
    CheckEngine::Options inProcessOptions = workerOptions(concurrency);
    inProcessOptions.work = checkFile;
    const CheckEngine inProcess(specNamed(spec), inProcessOptions);
    const CheckEngine inWorkers(specNamed(spec), workerOptions(concurrency));
    const std::optional<TimedBatch> local =
        compare ? std::optional<TimedBatch>(timedCheck(inProcess, files)) : std::nullopt;
    const TimedBatch workers = timedCheck(inWorkers, files);

    if (perFile) {
        for (const FileCheckResult& file : workers.batch.files) {
            printFields({file.path.string(), "\t", textOf(file.conclusion)});
            for (const RuleOutcome& outcome : file.outcomes) {
                printFields({"\t", shortCode(outcome.rule), "=", textOf(outcome.status)});
            }
            printLine("", {});
        }
    }
    printRun("workers", workers, inWorkers.concurrency());
    bool valid = asExpected("workers", workers.batch, expectedUndetermined);
    if (local) {
        printRun("in-process", *local, inProcess.concurrency());
        const bool same = local->batch.files == workers.batch.files;
        printLine("workers/in-process ", {NumberText::fixed(workers.seconds / local->seconds, 3),
                                          " same-results ", same ? "yes" : "no"});
        valid = asExpected("in-process", local->batch, expectedUndetermined) && same && valid;
    }
    printPeakMemory(peaks);
    return valid ? 0 : 1;
}

// A generated batch without and with hanging files, against the bound the time-outs allow: the normal
// time, plus each hanging file's time-out shared by the lanes, plus one time-out.
int runHanging(int files, int hanging, double timeout, std::optional<int> concurrency, WorkerPeaks& peaks)
{
    const Spec spec = SpecLoader::loadBuiltIn(defaultSpecID);
    CheckEngine::Options options = workerOptions(concurrency);
    options.fileTimeout = std::chrono::duration<double>(timeout);
    const CheckEngine engine(spec, options);
    const GeneratedFolder normal(files, 10);
    const GeneratedFolder withHanging(files, 10, hanging);
    const TimedBatch plain = timedCheck(engine, normal.files());
    const TimedBatch hostile = timedCheck(engine, withHanging.files());
    printRun("normal", plain, engine.concurrency());
    printRun("hanging", hostile, engine.concurrency());
    const double bound = plain.seconds + hanging * timeout / engine.concurrency() + timeout;
    printLine("bound-seconds ",
              {NumberText::fixed(bound, 3), " within ", hostile.seconds <= bound ? "yes" : "no"});
    printPeakMemory(peaks);
    const bool plainValid = asExpected("normal", plain.batch, 0);
    const bool hostileValid = asExpected("hanging", hostile.batch, hanging);
    return plainValid && hostileValid ? 0 : 1;
}

} // namespace
} // namespace pallowmere

int main(int argc, char** argv)
{
    std::optional<std::string> folder;
    std::string spec(pallowmere::defaultSpecID);
    std::optional<int> concurrency;
    bool perFile = false;
    bool compare = false;
    std::optional<int> hanging;
    std::optional<std::string> generate;
    int files = 500;
    int pages = 1;
    int expectedUndetermined = 0;
    double timeout = 5;
    std::string worker = PALLOWMERE_CHECK_WORKER;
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
        } else if (argument == "--compare-in-process") {
            compare = true;
        } else if (argument == "--hanging" && hasValue) {
            hanging = std::atoi(argv[++i]);
        } else if (argument == "--generate" && hasValue) {
            generate = argv[++i];
        } else if (argument == "--pages" && hasValue) {
            pages = std::atoi(argv[++i]);
        } else if (argument == "--files" && hasValue) {
            files = std::atoi(argv[++i]);
        } else if (argument == "--undetermined" && hasValue) {
            expectedUndetermined = std::atoi(argv[++i]);
        } else if (argument == "--worker" && hasValue) {
            worker = argv[++i];
        } else if (argument == "--timeout" && hasValue) {
            timeout = std::atof(argv[++i]);
        }
    }
    if (generate) {
        pallowmere::GeneratedFolder(files, pages, 0, std::filesystem::path(*generate));
        return 0;
    }
    if (hanging || folder) {
        try {
            pallowmere::WorkerPeaks peaks(worker);
            if (hanging) {
                return pallowmere::runHanging(files, *hanging, timeout, concurrency, peaks);
            }
            return pallowmere::runFolder(*folder, spec, concurrency, perFile, compare, expectedUndetermined,
                                         peaks);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "batch_bench: %s\n", error.what());
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return pallowmere::anyBenchmarkVoid ? 1 : 0;
}
