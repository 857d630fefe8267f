/*
 * Holds the state of one check batch apart from the rest of the model, and writes each shown field
 * through ModelChanges under its ModelProperty. start copies the spec and paths and starts the
 * worker. The worker's callback queues takeEvents on eventReceiver_, which drains events in order
 * into handle. Finished results wait in pendingResults_ and reach results_ in groups, chosen by
 * group size, by elapsed time, or by the deferred call. runToken_ makes callbacks of a stopped or
 * replaced run do nothing. stop keeps the finished files and lists the rest as skipped, and
 * handleFinished puts the delivered results into the batch's order.
 */
#include "app/BatchRun.h"

#include "base/NumberText.h"
#include "base/Overloaded.h"
#include "checking/CheckEngine.h"

#include <QMetaObject>

#include <algorithm>
#include <cstdint>
#include <map>
#include <system_error>
#include <utility>
#include <variant>

namespace pallowmere {
namespace {

// Results are published in groups, so the views redraw a few times a second rather than once per file.
constexpr std::size_t publicationGroupSize = 10;
// Also the longest a result stays buffered: a flush comes when ten results are waiting or when 100
// ms have passed since the last flush.
constexpr std::chrono::milliseconds publicationInterval{100};

// Cancel text; a count of kept files is appended when any file finished.
const QString cancelledMessage = QStringLiteral("Cancelled.");

QString text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// The first file that does not match the spec, else the first file.
// The batch's files in its order, each taken from the results already delivered where that one is the
// same, so a result that lists every page of a large file is not copied again.
std::vector<FileCheckResult> inBatchOrder(std::vector<FileCheckResult> delivered,
                                          const std::vector<FileCheckResult>& files)
{
    // A multimap, because a path can appear more than once; each delivered entry is matched at
    // most once and is erased once it has been used.
    std::multimap<std::filesystem::path, std::size_t> byPath;
    for (std::size_t index = 0; index < delivered.size(); ++index) {
        byPath.emplace(delivered[index].path, index);
    }
    std::vector<FileCheckResult> ordered;
    ordered.reserve(files.size());
    for (const FileCheckResult& file : files) {
        const auto [first, last] = byPath.equal_range(file.path);
        const auto same =
            std::find_if(first, last, [&](const auto& entry) { return delivered[entry.second] == file; });
        if (same == last) {
            ordered.push_back(file);
        } else {
            // delivered is taken by value, so moving out of it leaves the caller's vector alone.
            ordered.push_back(std::move(delivered[same->second]));
            byPath.erase(same);
        }
    }
    return ordered;
}

// The first file that does not match the spec, else the first file; nothing for an empty list.
std::optional<std::filesystem::path> resultToSelect(const std::vector<FileCheckResult>& files)
{
    const auto failed = std::find_if(files.begin(), files.end(), [](const FileCheckResult& file) {
        return file.conclusion == FileConclusion::doesNotMatchThisSpec;
    });
    if (failed != files.end()) {
        return failed->path;
    }
    if (files.empty()) {
        return std::nullopt;
    }
    return files.front().path;
}

// A file the cancelled batch did not finish, with its size as it is now.
FileCheckResult skippedFile(const std::filesystem::path& path)
{
    FileCheckResult result;
    result.path = path;
    result.fileName = path.filename().string();
    std::error_code error;
    // The error_code overload does not throw: a missing file keeps the default byteSize.
    const auto size = std::filesystem::file_size(path, error);
    if (!error) {
        result.byteSize = static_cast<std::int64_t>(size);
    }
    result.conclusion = FileConclusion::skipped;
    return result;
}

} // namespace

// Built only from the batch's own counts and duration, for example "Done in 2.4 s — 8 pass, 1
// fail, 0 undetermined".
QString BatchRun::summaryLine(const BatchResult& batch)
{
    return QStringLiteral("Done in ") + text(NumberText::oneDecimal(batch.duration.count())) +
           QStringLiteral(" s — ") + text(NumberText::integer(batch.passedCount())) +
           QStringLiteral(" pass, ") + text(NumberText::integer(batch.failedCount())) +
           QStringLiteral(" fail, ") + text(NumberText::integer(batch.undeterminedCount())) +
           QStringLiteral(" undetermined");
}

// The deferred call used for delayed publication is owned by the run from here on.
BatchRun::BatchRun(ModelChanges& changes, CheckRunStarter startCheckRun, Clock clock,
                   std::unique_ptr<DeferredCall> deferredPublication)
    : changes_(changes)
    , startCheckRun_(std::move(startCheckRun))
    , clock_(std::move(clock))
    , deferredPublication_(std::move(deferredPublication))
{}

BatchRun::~BatchRun() = default;

void BatchRun::setSelectedResultID(std::optional<std::filesystem::path> id)
{
    // Each setter opens its own change scope, so it can be called on its own or inside a wider
    // scope.
    const ModelChanges::Scope scope(changes_);
    changes_.assign(selectedResultID_, std::move(id), ModelProperty::selectedResultID);
}

void BatchRun::setRuleFilter(std::optional<RuleID> rule)
{
    const ModelChanges::Scope scope(changes_);
    changes_.assign(ruleFilter_, rule, ModelProperty::ruleFilter);
}

void BatchRun::setProgressText(QString text)
{
    const ModelChanges::Scope scope(changes_);
    changes_.assign(progressText_, std::move(text), ModelProperty::progressText);
}

void BatchRun::clearCurrentFileName()
{
    const ModelChanges::Scope scope(changes_);
    changes_.assign(currentFileName_, QString(), ModelProperty::currentFileName);
}

QString BatchRun::progressLabel(int completed, int total)
{
    // Both inputs are clamped to zero or more, and done to at most the total: completed 3 of 4
    // gives "Checking 3 of 4 — 1 file left", and 2 of 5 gives "Checking 2 of 5 — 3 files left".
    const int done = std::min(std::max(total, 0), std::max(completed, 0));
    // The files left are counted in 64 bits and floored at zero.
    const QString left =
        total == done + 1 ? QStringLiteral("1 file left")
                          : text(NumberText::integer(std::max(std::int64_t{total} - done, std::int64_t{0}))) +
                                QStringLiteral(" files left");
    return QStringLiteral("Checking ") + text(NumberText::integer(done)) + QStringLiteral(" of ") +
           text(NumberText::integer(total)) + QStringLiteral(" — ") + left;
}

double BatchRun::progressFraction(int completed, int total)
{
    // A total of zero or less gives 0 instead of a division; the result is capped at 1, so 7 of 5
    // gives 1.0.
    if (total <= 0) {
        return 0;
    }
    return std::min(static_cast<double>(completed) / total, 1.0);
}

void BatchRun::start(const Spec& spec, std::vector<std::filesystem::path> paths)
{
    const ModelChanges::Scope scope(changes_);
    const auto now = clock_();
    spec_ = spec;
    // Must be filled before paths is moved into the starter below; partialBatchResult walks
    // runPaths_ to list the skipped files.
    runPaths_ = paths;
    // The wall-clock date gives the start time, and the steady tick gives a duration that a clock
    // change cannot skew.
    runStart_ = RunStart{.date = std::chrono::system_clock::now(), .tick = now};
    changes_.assign(runTotal_, static_cast<int>(paths.size()), ModelProperty::runTotal);
    changes_.assign(runCompleted_, 0, ModelProperty::runCompleted);
    lastProgressFlush_ = now;
    changes_.assign(isRunning_, true, ModelProperty::isRunning);
    changes_.assign(progressText_, progressLabel(runCompleted_, runTotal_), ModelProperty::progressText);
    changes_.assign(currentFileName_, QString(), ModelProperty::currentFileName);

    // A new token for each run, captured by its callbacks, so takeEvents ignores those of an
    // earlier run.
    const unsigned token = ++runToken_;
    try {
        // The callback runs on the worker's thread and only queues a call; takeEvents runs on the
        // thread of eventReceiver_.
        checkRun_ = startCheckRun_(spec, std::move(paths), [this, token] {
            // Called on the batch's thread: the events are taken on the main thread, in their order.
            QMetaObject::invokeMethod(
                &eventReceiver_, [this, token] { takeEvents(token); }, Qt::QueuedConnection);
        });
    } catch (const CheckWorkerUnavailable&) {
        // No batch ran: back to idle, and the caller tells the user why.
        spec_.reset();
        runPaths_.clear();
        runStart_.reset();
        changes_.assign(isRunning_, false, ModelProperty::isRunning);
        // Rethrown so the caller can tell the user why no batch ran.
        throw;
    }
}

void BatchRun::cancel()
{
    stop(cancelledMessage);
}

void BatchRun::clear()
{
    // Empties the results, summary, selection and rule filter, and drops the buffered results
    // together with their pending flush.
    const ModelChanges::Scope scope(changes_);
    changes_.assign(results_, {}, ModelProperty::results);
    changes_.assign(summary_, {}, ModelProperty::summary);
    spec_.reset();
    changes_.assign(selectedResultID_, {}, ModelProperty::selectedResultID);
    changes_.assign(ruleFilter_, {}, ModelProperty::ruleFilter);
    pendingResults_.clear();
    deferredPublication_->stop();
    changes_.assign(runTotal_, 0, ModelProperty::runTotal);
    changes_.assign(runCompleted_, 0, ModelProperty::runCompleted);
}

void BatchRun::takeEvents(unsigned token)
{
    // An observer may cancel the run, or start another, while an event is handled.
    while (token == runToken_ && isRunning_ && checkRun_) {
        // An empty tryNext only means nothing is queued yet; the next callback resumes the
        // draining.
        auto event = checkRun_->tryNext();
        if (!event) {
            return;
        }
        handle(std::move(*event));
    }
}

void BatchRun::handle(CheckEvent event)
{
    std::visit(
        Overloaded{
            [this](const CheckEvent::Started& started) {
                // Started replaces runTotal_ with the worker's own total and resets the count of
                // finished files.
                const ModelChanges::Scope scope(changes_);
                changes_.assign(runTotal_, started.total, ModelProperty::runTotal);
                changes_.assign(runCompleted_, 0, ModelProperty::runCompleted);
                changes_.assign(progressText_, progressLabel(runCompleted_, runTotal_),
                                ModelProperty::progressText);
            },
            [this](CheckEvent::FileFinished& finished) { handleFileFinished(std::move(finished.result)); },
            [this](CheckEvent::Finished& finished) { handleFinished(std::move(finished.batch)); },
        },
        event.payload);
}

void BatchRun::handleFileFinished(FileCheckResult result)
{
    // Taken before the move, for the current-file label.
    const QString fileName = text(result.fileName);
    pendingResults_.push_back(std::move(result));
    const auto now = clock_();
    // For example, the tenth buffered result, or a result that arrives 100 ms or more after the
    // last flush, is published at once; any other waits for the deferred call.
    if (pendingResults_.size() >= publicationGroupSize || now - *lastProgressFlush_ >= publicationInterval) {
        flushPendingResults(fileName, now);
    } else {
        scheduleFlush();
    }
}

void BatchRun::handleFinished(BatchResult batch)
{
    const ModelChanges::Scope scope(changes_);
    // Moves any leftover results in first, so inBatchOrder can draw on every delivered result.
    flushPendingResults(std::nullopt, clock_());
    const int fileCount = static_cast<int>(batch.files.size());
    auto selected = resultToSelect(batch.files);
    const QString line = summaryLine(batch);
    // Delivered results equal to the batch's entries are reused in the batch's order, and the rest
    // are copied from the batch.
    changes_.assign(results_, inBatchOrder(std::move(results_), batch.files), ModelProperty::results);
    changes_.assign(summary_, std::optional(std::move(batch)), ModelProperty::summary);
    changes_.assign(isRunning_, false, ModelProperty::isRunning);
    changes_.assign(runTotal_, fileCount, ModelProperty::runTotal);
    changes_.assign(runCompleted_, fileCount, ModelProperty::runCompleted);
    changes_.assign(currentFileName_, QString(), ModelProperty::currentFileName);
    changes_.assign(progressText_, line, ModelProperty::progressText);
    changes_.assign(selectedResultID_, std::move(selected), ModelProperty::selectedResultID);
    // The stream has ended; nothing more comes from this run.
    checkRun_.reset();
}

void BatchRun::flushPendingResults(std::optional<QString> currentFileName,
                                   std::chrono::steady_clock::time_point now)
{
    const ModelChanges::Scope scope(changes_);
    // A flush that is already scheduled would repeat this one, so it is cancelled.
    deferredPublication_->stop();
    if (!pendingResults_.empty()) {
        // One change for the whole group.
        results_.insert(results_.end(), std::make_move_iterator(pendingResults_.begin()),
                        std::make_move_iterator(pendingResults_.end()));
        pendingResults_.clear();
        changes_.mark(ModelProperty::results);
    }
    lastProgressFlush_ = now;
    // Outside a run, only the results are appended.
    if (!isRunning_) {
        return;
    }
    // Clamped to the total: for example, 12 results against a total of 10 show as 10.
    changes_.assign(runCompleted_, std::min(static_cast<int>(results_.size()), runTotal_),
                    ModelProperty::runCompleted);
    if (currentFileName) {
        changes_.assign(currentFileName_, std::move(*currentFileName), ModelProperty::currentFileName);
    }
    changes_.assign(progressText_, progressLabel(runCompleted_, runTotal_), ModelProperty::progressText);
}

void BatchRun::scheduleFlush()
{
    // At most one deferred call is pending at a time, and none is scheduled for an empty buffer.
    if (deferredPublication_->isPending() || pendingResults_.empty()) {
        return;
    }
    deferredPublication_->start(publicationInterval, [this] {
        // The run may have ended or been cancelled while the call was waiting.
        if (!isRunning_) {
            return;
        }
        const auto lastName =
            pendingResults_.empty() ? std::nullopt : std::optional(text(pendingResults_.back().fileName));
        flushPendingResults(lastName, clock_());
    });
}

void BatchRun::stop(const QString& message)
{
    // When idle there is nothing to stop, and no summary is built.
    if (!isRunning_) {
        return;
    }
    const ModelChanges::Scope scope(changes_);
    // Events of this run still queued to the model are dropped by their token.
    ++runToken_;
    checkRun_.reset();
    // Buffered results join results_ first, so they count as finished below.
    flushPendingResults(std::nullopt, clock_());

    auto partial = partialBatchResult();
    if (!partial) {
        changes_.assign(progressText_, message, ModelProperty::progressText);
    } else {
        // For example, 3 of 5 finished gives "Cancelled. 3 finished files kept."; with none
        // finished, only the message is shown.
        const auto kept = std::count_if(partial->files.begin(), partial->files.end(), [](const auto& file) {
            return file.conclusion != FileConclusion::skipped;
        });
        auto selected = resultToSelect(partial->files);
        // The kept results are replaced by the full list in the batch's order, with the skipped
        // files included.
        changes_.assign(results_, partial->files, ModelProperty::results);
        changes_.assign(summary_, std::move(partial), ModelProperty::summary);
        changes_.assign(selectedResultID_, std::move(selected), ModelProperty::selectedResultID);
        changes_.assign(progressText_,
                        kept == 0 ? message
                                  : message + QStringLiteral(" ") + text(NumberText::integer(kept)) +
                                        (kept == 1 ? QStringLiteral(" finished file kept.")
                                                   : QStringLiteral(" finished files kept.")),
                        ModelProperty::progressText);
    }
    changes_.assign(isRunning_, false, ModelProperty::isRunning);
    changes_.assign(currentFileName_, QString(), ModelProperty::currentFileName);
}

std::optional<BatchResult> BatchRun::partialBatchResult() const
{
    // Both are set by start; without them the partial batch is not built.
    if (!spec_ || !runStart_) {
        return std::nullopt;
    }
    // emplace keeps the first result when a path appears more than once.
    std::map<std::filesystem::path, const FileCheckResult*> finished;
    for (const FileCheckResult& result : results_) {
        finished.emplace(result.path, &result);
    }
    // The spec fields come from spec_, the spec the run began with; the duration runs up to this
    // call.
    BatchResult batch{
        .specID = spec_->id,
        .specName = spec_->name,
        .specVersion = spec_->version,
        .contentHash = spec_->contentHash,
        .files = {},
        .startedAt = runStart_->date,
        .duration = clock_() - runStart_->tick,
    };
    batch.files.reserve(runPaths_.size());
    for (const auto& path : runPaths_) {
        const auto found = finished.find(path);
        // The files follow runPaths_: for paths A, B and C with results for A and C, the batch
        // lists A, a skipped B, then C.
        batch.files.push_back(found != finished.end() ? *found->second : skippedFile(path));
    }
    return batch;
}

} // namespace pallowmere
