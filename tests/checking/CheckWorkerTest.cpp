/*
 * Tests checking files in separate worker processes: that workers give the same results as
 * checking in this process, that the message protocol refuses cut, extended or malformed input,
 * and that time-outs, a memory limit, an outside kill, ending a run and hostile answers cost only
 * the file involved and leave no worker behind. Helpers find worker processes by reading /proc,
 * build a PDF whose font map inflates to a chosen size, and drive one file through a lane or a
 * worker process by polling its descriptor until a result is ready. Hostile cases run the
 * PALLOWMERE_HOSTILE_CHECK_WORKER executable, which answers by the file's name.
 */
#include "PDFFixtureBuilder.h"
#include "PDFNestedFormsFixture.h"
#include "checking/CheckEngine.h"
#include "checking/CheckWorkerProtocol.h"
#include "checking/FileCheckLane.h"
#include "checking/worker/WorkerSandbox.h"
#include "specs/SpecLoader.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace pallowmere {
namespace {

using namespace std::chrono_literals;

using testing::nestedFormsPDF;
using testing::PDFFixtureBuilder;
using testing::PDFFixtureFile;
using testing::PDFFixturePage;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// True in AddressSanitizer or ThreadSanitizer builds, where the memory-limit test is skipped.
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

// Reasons the engine gives for a worker that ended, ran out of memory or broke the protocol; the
// tests compare them word for word.
const std::string endedReason = "The check of the file stopped unexpectedly. The file may be damaged.";
const std::string outOfMemoryReason =
    "The file needed more memory than a check may use. It may be too large or damaged.";

const std::string brokeProtocolReason =
    "The check of the file gave an invalid answer, which was set aside. The file may be damaged.";

// A time-out that a small good file meets with a wide margin in a fresh sanitized worker on a loaded
// machine; the hanging fixtures never end, so they meet it whatever the machine does.
constexpr auto hangingFileTimeout = 10s;

// Loaded once on first use and shared by every test in this file.
const Spec& filingSpec()
{
    static const Spec spec = SpecLoader::loadBuiltIn("baseline-generic");
    return spec;
}

// Runs the executable at PALLOWMERE_CHECK_WORKER; every other option keeps its default.
CheckEngine::Options workerOptions(int concurrency, std::chrono::duration<double> timeout)
{
    return {.concurrency = concurrency, .fileTimeout = timeout, .workerExecutable = PALLOWMERE_CHECK_WORKER};
}

// A one-page PDF with text and a Title, which several tests expect to pass this spec.
std::string textPDF()
{
    PDFFixturePage page;
    page.text = {"Motion to dismiss", "Page one"};
    return PDFFixtureBuilder().addPage(page).info("Title", "Motion").build();
}

// A page whose text is drawn in a font whose /ToUnicode map inflates to `bytes` zeros, which poppler
// reads whole.
std::string inflatingFontMapPDF(std::uint64_t bytes)
{
    // Deflates the requested number of zeros by feeding one zeroed 1 MiB buffer again and again,
    // so the input is never held whole.
    z_stream stream{};
    deflateInit(&stream, Z_BEST_SPEED);
    const std::string zeros(1 << 20, '\0');
    std::string compressed;
    char out[1 << 16];
    // Loops while input is left or zlib still holds unconsumed input; feeding the last chunk
    // brings left to 0, which turns the flush to Z_FINISH.
    for (std::uint64_t left = bytes; left > 0 || stream.avail_in > 0;) {
        if (stream.avail_in == 0) {
            // For 1 << 30 bytes this feeds 1024 full chunks; a size that is not a multiple of 1
            // MiB ends with one short chunk.
            const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
            stream.avail_in = static_cast<uInt>(chunk);
            left -= chunk;
        }
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int status = Z_OK;
        // Each round gives deflate 64 KiB of output and keeps what it wrote; it repeats while the
        // buffer comes back full, and after Z_FINISH until Z_STREAM_END, so no compressed bytes
        // stay in the stream.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(out);
            stream.avail_out = sizeof out;
            status = deflate(&stream, flush);
            compressed.append(out, sizeof out - stream.avail_out);
        } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    }
    deflateEnd(&stream);

    return testing::fontMapPDF(compressed, "Exhibit");
}

// The processes whose parent is `parent` that run the check worker's program.
std::vector<pid_t> workerProcessesOf(pid_t parent)
{
    // The comm field of /proc/<pid>/stat is cut to 15 characters, so the worker's program shows as
    // pallowmere-chec, matched with its opening parenthesis.
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream statFile(entry.path() / "stat");
        std::string stat;
        // Entries that are not processes, or processes gone before their stat is read, give no
        // line and are skipped.
        if (!std::getline(statFile, stat) || stat.find("(pallowmere-chec") == std::string::npos) {
            continue;
        }
        // Fields are read after the last ')' because the command name may itself hold spaces or
        // parentheses; the state comes next, then the parent ID.
        std::istringstream fields(stat.substr(stat.rfind(')') + 1));
        std::string state;
        pid_t parentID = 0;
        fields >> state >> parentID;
        if (parentID == parent) {
            found.push_back(std::stoi(entry.path().filename().string()));
        }
    }
    return found;
}

// This process's children that are check workers.
std::vector<pid_t> workerProcesses()
{
    return workerProcessesOf(getpid());
}

// Reads the stream to its end and keeps the files of the Finished event, or nothing if none
// arrives.
std::vector<FileCheckResult> filesOf(CheckEventStream& stream)
{
    std::vector<FileCheckResult> files;
    while (auto event = stream.next()) {
        if (auto* finished = std::get_if<CheckEvent::Finished>(&event->payload)) {
            files = finished->batch.files;
        }
    }
    return files;
}

// Runs one batch to its end; the engine and stream are destroyed on return.
std::vector<FileCheckResult> check(const CheckEngine::Options& options,
                                   const std::vector<std::filesystem::path>& paths)
{
    CheckEngine engine(filingSpec(), options);
    auto stream = engine.run(paths);
    return filesOf(*stream);
}

TEST(CheckWorkerTest, WorkersGiveTheResultsOfTheCheckInThisProcess)
{
    testing::TemporaryFolder folder;
    // A passing file, a broken PDF, an empty file and a name whose bytes are not valid UTF-8; a
    // missing path is added after them.
    const std::vector<std::pair<std::string, std::string>> files{
        {"motion.pdf", textPDF()},
        {"broken.pdf", "%PDF-1.7 broken"},
        {"empty.pdf", ""},
        {"name \xff\xfe not UTF-8.pdf", textPDF()},
    };
    std::vector<std::filesystem::path> paths;
    for (const auto& [name, bytes] : files) {
        paths.push_back(folder.path() / name);
        std::ofstream(paths.back(), std::ios::binary) << bytes;
    }
    paths.push_back(folder.path() / "missing.pdf");

    // Two workers at once with a generous time-out, so no result here comes from the clock.
    const auto inWorkers = check(workerOptions(2, 60s), paths);
    // One at a time: ICU, which the sanitizers cannot see into, looks racy to them across threads.
    const auto inProcess = check({.concurrency = 1, .fileTimeout = 60s, .work = checkFile}, paths);
    ASSERT_EQ(inWorkers.size(), paths.size());
    // Worker results must equal those of checkFile in this process, field for field, for every
    // path.
    EXPECT_EQ(inWorkers, inProcess);
    EXPECT_EQ(inWorkers[0].conclusion, FileConclusion::passesThisSpec);
    // No worker is left as a child of this process once the batch is read.
    EXPECT_TRUE(workerProcesses().empty());
}

TEST(CheckWorkerTest, TheProtocolRefusesBrokenMessages)
{
    // checkFile on a path that does not exist still gives at least one outcome, which at(0) needs.
    FileCheckResult result = checkFile("/nowhere/a.pdf", filingSpec(), StopCheck());
    result.outcomes.at(0).evidence.push_back({EvidenceKind::page, 3, "Title", "detail", "full"});
    result.pageReadFailure = PageReadFailure{3, 1};
    const std::string bytes = CheckWorkerProtocol::encode(result);
    // A result with evidence and a page read failure decodes to an equal result.
    EXPECT_EQ(CheckWorkerProtocol::decodeResult(bytes), result);
    // Every prefix tried, from empty to one byte short, must be refused, as must one extra byte,
    // and a result's bytes are not a request.
    for (const std::size_t cut : {std::size_t{0}, std::size_t{7}, bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(CheckWorkerProtocol::decodeResult(bytes.substr(0, cut)));
    }
    EXPECT_FALSE(CheckWorkerProtocol::decodeResult(bytes + "x"));
    EXPECT_FALSE(CheckWorkerProtocol::decodeRequest(bytes));

    const CheckWorkerProtocol::CheckRequest request{"/a/\xff.pdf", 3};
    // A request whose second field is 0 is refused.
    EXPECT_FALSE(CheckWorkerProtocol::decodeRequest(
        CheckWorkerProtocol::encode(CheckWorkerProtocol::CheckRequest{"/a.pdf", 0})));
    std::string wire = CheckWorkerProtocol::framed(CheckWorkerProtocol::encode(request));
    std::string partial = wire.substr(0, wire.size() - 1);
    // takeMessage gives nothing while the frame in the buffer is still incomplete.
    EXPECT_FALSE(CheckWorkerProtocol::takeMessage(partial));
    // With two frames queued, takeMessage takes exactly the first and leaves the second one in the
    // buffer.
    wire += wire;
    EXPECT_EQ(CheckWorkerProtocol::decodeRequest(*CheckWorkerProtocol::takeMessage(wire)), request);
    EXPECT_EQ(wire, CheckWorkerProtocol::framed(CheckWorkerProtocol::encode(request)));
    std::string huge = CheckWorkerProtocol::framed("");
    // The frame of an empty message altered at byte 7 must make takeMessage throw length_error
    // instead of giving a message.
    huge[7] = '\x7f';
    EXPECT_THROW(CheckWorkerProtocol::takeMessage(huge), std::length_error);

    using Report = CheckWorkerProtocol::CheckProcessReport;
    const Report ended{Report::Kind::ended, 9};
    EXPECT_EQ(CheckWorkerProtocol::decodeReport(CheckWorkerProtocol::encode(ended)), ended);
    std::string unknownKind = CheckWorkerProtocol::encode(ended);
    // A first byte of 2 is not a known report kind, so the report is refused; a request's bytes
    // are refused as a report too.
    unknownKind[0] = 2;
    EXPECT_FALSE(CheckWorkerProtocol::decodeReport(unknownKind));
    EXPECT_FALSE(CheckWorkerProtocol::decodeReport(CheckWorkerProtocol::encode(request)));
}

TEST(CheckWorkerTest, DeeplyNestedFormsTimeOutAndTheirWorkerIsKilled)
{
    // Forty levels of nested forms do not finish, so the only answer is the time-out result.
    PDFFixtureFile hanging(nestedFormsPDF(40), "exhibit.pdf");
    CheckEngine engine(filingSpec(), workerOptions(1, hangingFileTimeout));
    auto stream = engine.run({hanging.path()});
    // The first event is Started and is skipped.
    stream->next(); // started
    const std::optional<CheckEvent> event = stream->next();
    ASSERT_TRUE(event);
    // The expected result is exactly what timeoutResult builds for this path and time-out.
    EXPECT_EQ(std::get<CheckEvent::FileFinished>(event->payload).result,
              timeoutResult(hanging.path(), filingSpec(), hangingFileTimeout));
    // The file's process is gone with its result; its lane's worker goes with the batch.
    for (const pid_t worker : workerProcesses()) {
        EXPECT_TRUE(workerProcessesOf(worker).empty());
    }
    // Destroying the stream ends the batch, and the lane's worker with it.
    stream.reset();
    EXPECT_TRUE(workerProcesses().empty());
}

TEST(CheckWorkerTest, HangingFilesAtParallelismOneCannotStallTheBatch)
{
    PDFFixtureFile first(nestedFormsPDF(40), "first.pdf");
    PDFFixtureFile second(nestedFormsPDF(40), "second.pdf");
    PDFFixtureFile third(nestedFormsPDF(40), "third.pdf");
    PDFFixtureFile good(textPDF(), "good.pdf");
    // With one lane, good.pdf at indexes 1 and 4 can run only after a hanging file has timed out,
    // so both passing shows each time-out frees the lane.
    const auto files = check(workerOptions(1, hangingFileTimeout),
                             {first.path(), good.path(), second.path(), third.path(), good.path()});
    ASSERT_EQ(files.size(), 5U);
    for (const std::size_t hanging : {0U, 2U, 3U}) {
        EXPECT_EQ(files[hanging], timeoutResult(files[hanging].path, filingSpec(), hangingFileTimeout));
    }
    EXPECT_EQ(files[1].conclusion, FileConclusion::passesThisSpec);
    EXPECT_EQ(files[4].conclusion, FileConclusion::passesThisSpec);
}

TEST(CheckWorkerTest, AFileThatNeedsMoreMemoryThanTheLimitIsUndeterminedAndTheBatchGoesOn)
{
    if (sanitized) {
        GTEST_SKIP() << "sanitized workers run without an address-space limit";
    }
    // The font map inflates to 1 GiB of zeros against a 512 MiB limit; the file must be
    // undetermined with the out-of-memory reason and the next file must still pass.
    PDFFixtureFile greedy(inflatingFontMapPDF(std::uint64_t{1} << 30), "greedy.pdf");
    PDFFixtureFile good(textPDF(), "good.pdf");
    // A long time-out, so the expected answer comes from the memory limit rather than the clock.
    CheckEngine::Options options = workerOptions(1, 120s);
    options.workerMemoryLimit = std::uint64_t{512} << 20;
    const auto files = check(options, {greedy.path(), good.path()});
    ASSERT_EQ(files.size(), 2U);
    EXPECT_EQ(files[0], undeterminedResult(greedy.path(), filingSpec(), outOfMemoryReason));
    EXPECT_EQ(files[1].conclusion, FileConclusion::passesThisSpec);
}

TEST(CheckWorkerTest, AWorkerKilledFromOutsideCostsOnlyItsFile)
{
    PDFFixtureFile hanging(nestedFormsPDF(40), "exhibit.pdf");
    PDFFixtureFile good(textPDF(), "good.pdf");
    // A 600 s time-out keeps the hanging file running until the kill, so its result can only come
    // from the kill.
    CheckEngine engine(filingSpec(), workerOptions(1, 600s));
    auto stream = engine.run({hanging.path(), good.path()});
    std::vector<pid_t> workers;
    // Polls every 10 ms until the lane's worker has started.
    while ((workers = workerProcesses()).empty()) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(workers.size(), 1U);
    // After SIGKILL the hanging file gets the ended reason and good.pdf still passes.
    kill(workers[0], SIGKILL);
    const auto files = filesOf(*stream);
    ASSERT_EQ(files.size(), 2U);
    EXPECT_EQ(files[0], undeterminedResult(hanging.path(), filingSpec(), endedReason));
    EXPECT_EQ(files[1].conclusion, FileConclusion::passesThisSpec);
}

TEST(CheckWorkerTest, EndingARunKillsItsWorkersAtOnce)
{
    PDFFixtureFile first(nestedFormsPDF(40), "first.pdf");
    PDFFixtureFile second(nestedFormsPDF(40), "second.pdf");
    CheckEngine engine(filingSpec(), workerOptions(2, 600s));
    // Three files on two lanes; waiting for two workers means both are busy with hanging files.
    auto stream = engine.run({first.path(), second.path(), first.path()});
    while (workerProcesses().size() < 2) {
        std::this_thread::sleep_for(10ms);
    }
    stream.reset(); // would never return if it waited for the work
    // Destroying the stream must already have removed both workers.
    EXPECT_TRUE(workerProcesses().empty());
}

// The result of one file checked in the lane's worker.
FileCheckResult checkInLane(FileCheckLane& lane, const std::filesystem::path& path)
{
    lane.start(path, 1);
    for (;;) {
        // Blocks in poll with no time-out until the descriptor is readable; when takeResult gives
        // nothing, the loop polls again.
        pollfd readable{lane.descriptor(), POLLIN, 0};
        poll(&readable, 1, -1);
        if (std::optional<FileCheckResult> result = lane.takeResult()) {
            return *result;
        }
    }
}

// The answer to one file as the worker's process for it gave it, before the lane judges it.
FileCheckResult answerOf(CheckWorkerProcess& worker, const std::filesystem::path& path)
{
    // receive gives the worker's answer as sent, before the lane checks it.
    worker.start({path, 1});
    for (;;) {
        pollfd readable{worker.descriptor(), POLLIN, 0};
        poll(&readable, 1, -1);
        if (std::optional<FileCheckResult> result = worker.receive()) {
            return *result;
        }
    }
}

// kill with signal 0 only tests that the process exists; ESRCH means there is none.
bool processGone(pid_t process)
{
    return kill(process, 0) != 0 && errno == ESRCH;
}

TEST(CheckWorkerTest, EachFileIsReadByAProcessOfItsOwnThatOpensNoOtherFileAndEndsWithItsAnswer)
{
    // Each probe answers with its process ID and what opening the other probe file gave, then stays.
    testing::TemporaryFolder folder;
    const std::vector<std::filesystem::path> probes{folder.write("probe-a.pdf", textPDF()),
                                                    folder.write("probe-b.pdf", textPDF())};
    CheckWorkerProcess worker({.executable = PALLOWMERE_HOSTILE_CHECK_WORKER},
                              filingSpec().raw.canonicalString());
    std::vector<pid_t> readers;
    for (const std::filesystem::path& probe : probes) {
        SCOPED_TRACE(probe);
        // The answer's fileName holds two numbers separated by white space, read in order.
        std::istringstream fields(answerOf(worker, probe).fileName);
        pid_t reader = 0;
        int openingTheOther = -1;
        fields >> reader >> openingTheOther;
        // The reader is the check process the worker reports, not the worker process itself.
        EXPECT_EQ(reader, worker.checkProcessID());
        EXPECT_NE(reader, worker.processID());
        // The other probe must be refused with EACCES only where Landlock is available.
        if (WorkerSandbox::landlockVersion() > 0) {
            EXPECT_EQ(openingTheOther, EACCES);
        }
        EXPECT_TRUE(processGone(reader)) << "the probe outlived its answer";
        readers.push_back(reader);
    }
    // Different process IDs show each probe got a process of its own, and the worker stays usable
    // afterwards.
    EXPECT_NE(readers[0], readers[1]);
    EXPECT_TRUE(worker.usable());
}

TEST(CheckWorkerTest, ACheckTakenOverByItsFileDecidesNoOtherFilesVerdict)
{
    // Once "takeover.pdf" has been read, the stand-in answers every later file it is asked about with
    // the verdict of clean.pdf, as code planted by a hostile file could.
    PDFFixturePage tooSmall;
    // A 200 by 200 media box keeps these files from passing, which the check on files[1] asserts.
    tooSmall.mediaBox = {0, 0, 200, 200};
    tooSmall.text = {"Exhibit"};
    testing::TemporaryFolder folder;
    const std::vector<std::filesystem::path> paths{
        folder.write("takeover.pdf", textPDF()),
        folder.write("small-1.pdf", PDFFixtureBuilder().addPage(tooSmall).build()),
        folder.write("small-2.pdf", PDFFixtureBuilder().addPage(tooSmall).build()),
        folder.write("clean.pdf", textPDF()),
    };
    CheckEngine::Options options = workerOptions(1, 600s);
    options.workerExecutable = PALLOWMERE_HOSTILE_CHECK_WORKER;
    const auto files = check(options, paths);
    ASSERT_EQ(files.size(), paths.size());
    for (std::size_t index = 0; index < paths.size(); ++index) {
        SCOPED_TRACE(paths[index]);
        // Each result must equal the in-process check of the same file, so whatever answered
        // takeover.pdf decides nothing for the small files.
        EXPECT_EQ(files[index], checkFile(paths[index], filingSpec(), StopCheck()));
    }
    EXPECT_NE(files[1].conclusion, FileConclusion::passesThisSpec);
    EXPECT_TRUE(workerProcesses().empty());
}

TEST(CheckWorkerTest, AFileReplacedByRenameIsReadAsItIsWhenItsCheckStarts)
{
    if (WorkerSandbox::landlockVersion() == 0) {
        GTEST_SKIP() << "without Landlock no rule binds a file";
    }
    testing::TemporaryFolder folder;
    const std::filesystem::path first = folder.write("first.pdf", textPDF());
    const std::filesystem::path reply = folder.write("reply.pdf", "%PDF-1.7 draft");
    // A lane over the normal worker executable, driven one file at a time by checkInLane.
    const auto lane = makeWorkerProcessLane(std::make_shared<const Spec>(filingSpec()),
                                            {.executable = PALLOWMERE_CHECK_WORKER});
    // The first check starts the lane's worker before reply.pdf is replaced.
    EXPECT_EQ(checkInLane(*lane, first), checkFile(first, filingSpec(), StopCheck()));
    // Saved as editors save: a new file renamed over the old one, while the lane's worker runs.
    std::filesystem::rename(folder.write("reply.pdf.new", textPDF()), reply);
    const FileCheckResult result = checkInLane(*lane, reply);
    // reply.pdf held a draft before the rename, so the result must be that of the new file, which
    // passes.
    EXPECT_EQ(result, checkFile(reply, filingSpec(), StopCheck()));
    EXPECT_EQ(result.conclusion, FileConclusion::passesThisSpec);
}

TEST(CheckWorkerTest, AHostileAnswerCostsOnlyItsFileAndNamesWhy)
{
    // Each file's name tells the stand-in worker how to answer it; every other file passes.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"oversized", brokeProtocolReason},
        {"garbage", brokeProtocolReason},
        {"extra-outcome", brokeProtocolReason},
        {"missing-outcome", brokeProtocolReason},
        {"contradicted", brokeProtocolReason},
        {"huge-evidence", brokeProtocolReason},
        {"long-text", brokeProtocolReason},
        {"other-file", brokeProtocolReason},
        {"lowered-severity", brokeProtocolReason},
        {"trailing", brokeProtocolReason},
        {"crash", endedReason},
        {"out-of-memory", outOfMemoryReason},
    };
    testing::TemporaryFolder folder;
    const std::string document = textPDF();
    // Each case file is followed by good.pdf, so case index i sits at 2 * i and the good file
    // after it at 2 * i + 1.
    const std::filesystem::path good = folder.write("good.pdf", document);
    std::vector<std::filesystem::path> paths;
    for (const auto& [name, reason] : cases) {
        paths.push_back(folder.write(name + ".pdf", document));
        paths.push_back(good);
    }
    CheckEngine::Options options = workerOptions(1, 600s); // an answer that never ends must not wait
    options.workerExecutable = PALLOWMERE_HOSTILE_CHECK_WORKER;
    std::vector<std::string> logged;
    // Collects each failure message the engine logs; one per hostile case is expected and none for
    // the good files.
    options.workerFailureLog = [&](const std::string& message) { logged.push_back(message); };

    const auto files = check(options, paths);
    ASSERT_EQ(files.size(), paths.size());
    for (std::size_t index = 0; index < cases.size(); ++index) {
        SCOPED_TRACE(cases[index].first);
        // The hostile file gets the undetermined result with the reason its case names.
        EXPECT_EQ(files[2 * index], undeterminedResult(paths[2 * index], filingSpec(), cases[index].second));
        EXPECT_EQ(files[2 * index + 1].conclusion, FileConclusion::passesThisSpec);
    }
    EXPECT_EQ(logged.size(), cases.size());
}

TEST(CheckWorkerTest, AWorkerThatCannotRunStopsTheBatchBeforeAnyFile)
{
    testing::TemporaryFolder folder;
    // A file under the worker's name that is not executable.
    const std::filesystem::path notExecutable = folder.write("pallowmere-check-worker", "#!/bin/sh\n");
    PDFFixtureFile good(textPDF(), "good.pdf");
    const std::vector<std::pair<std::filesystem::path, std::string>> cases{
        {folder.path() / "missing", " is missing"},
        {notExecutable, " is not an executable file"},
        {folder.path(), " is not an executable file"},
    };
    for (const auto& [executable, problem] : cases) {
        SCOPED_TRACE(executable);
        CheckEngine::Options options = workerOptions(1, 60s);
        options.workerExecutable = executable;
        try {
            // run must throw CheckWorkerUnavailable before any file is checked, with the path
            // followed by the problem as its message.
            CheckEngine(filingSpec(), options).run({good.path(), good.path()});
            ADD_FAILURE() << "the batch ran";
        } catch (const CheckWorkerUnavailable& error) {
            EXPECT_EQ(error.what(), executable.string() + problem);
        }
    }
}

} // namespace
} // namespace pallowmere
