/*
 * Runs one check batch from the model. runCheck copies the selected spec and the file list and
 * starts a run. The worker's callback queues takeRunEvents onto the main thread, which drains the
 * events into progress, results and a final summary. Finished results wait in pendingResults_ and
 * reach results_ in groups through flushPendingResults, either at once or through a deferred call.
 * runToken_ ties each queued callback to its run, so events of a stopped or replaced run are
 * ignored. cancelRun keeps the finished files and lists the rest as skipped.
 */
#include "app/AppModel.h"
#include "base/NumberText.h"
#include "base/Overloaded.h"
#include "checking/CheckEngine.h"

#include <QMetaObject>

#include <algorithm>
#include <map>
#include <system_error>
#include <utility>
#include <variant>

namespace pallowmere {
namespace {

// Results are published in groups, so the views redraw a few times a second rather than once per file.
constexpr std::size_t publicationGroupSize = 10;
// Also the longest a result waits in the buffer: a flush happens when ten results are waiting or
// when 100 ms have passed since the last flush, whichever comes first.
constexpr std::chrono::milliseconds publicationInterval{100};

// Shown as the progress text on cancel, followed by a count of kept files when any file finished.
const QString cancelledMessage = QStringLiteral("Cancelled.");
// The worker error's own text follows this prefix, and a full stop is added after it.
const QString workerUnavailableMessage = QStringLiteral("The check worker could not be started: ");

// Model strings are UTF-8 std::string values; Qt views need QString.
QString text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// The first file that does not match the spec, else the first file.
std::optional<std::filesystem::path> resultToSelect(const std::vector<FileCheckResult>& files)
{
    // Used for both finished and cancelled batches, so after a run the selection lands on a
    // failure if there is one.
    const auto failed = std::find_if(files.begin(), files.end(), [](const FileCheckResult& file) {
        return file.conclusion == FileConclusion::doesNotMatchThisSpec;
    });
    if (failed != files.end()) {
        return failed->path;
    }
    // An empty batch selects nothing.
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
    // The error_code overload does not throw: a missing or unreadable file keeps the default
    // byteSize.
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
QString AppModel::summaryLine(const BatchResult& batch)
{
    return QStringLiteral("Done in ") + text(NumberText::oneDecimal(batch.duration.count())) +
           QStringLiteral(" s — ") + text(NumberText::integer(batch.passedCount())) +
           QStringLiteral(" pass, ") + text(NumberText::integer(batch.failedCount())) +
           QStringLiteral(" fail, ") + text(NumberText::integer(batch.undeterminedCount())) +
           QStringLiteral(" undetermined");
}

void AppModel::runCheck()
{
    auto spec = selectedSpec();
    // Nothing starts without a selected spec and at least one file, while a run is in progress, or
    // while an earlier run's summary is still present.
    if (!spec || files_.empty() || isRunning_ || summary_) {
        return;
    }
    // Held until the method returns, so every assignment below is made inside one publication
    // scope.
    const Publication publication(*this);
    assign(specDetailID_, {}, Property::specDetailID);
    // The run works on its own copy of the paths, whatever later happens to files_.
    std::vector<std::filesystem::path> paths = files_;
    resetRunState();

    const auto now = clock_();
    runSpec_ = spec;
    // Must be filled before paths is moved into the starter below; partialBatchResult walks
    // runPaths_ to list the skipped files.
    runPaths_ = paths;
    // The wall-clock date gives the batch its start time; the steady tick gives its duration,
    // which a clock change during the run cannot skew.
    runStart_ = RunStart{.date = std::chrono::system_clock::now(), .tick = now};
    assign(runTotal_, static_cast<int>(paths.size()), Property::runTotal);
    assign(runCompleted_, 0, Property::runCompleted);
    // The first 100 ms publication window starts with the run.
    lastProgressFlush_ = now;
    assign(isRunning_, true, Property::isRunning);
    assign(progressText_, progressLabel(runCompleted_, runTotal_), Property::progressText);
    assign(currentFileName_, QString(), Property::currentFileName);

    // Each run gets a new token, and its callbacks capture it, so takeRunEvents ignores callbacks
    // left over from an earlier run.
    const unsigned token = ++runToken_;
    try {
        checkRun_ = startCheckRun_(*spec, std::move(paths), [this, token] {
            // Called on the batch's thread: the events are taken on the main thread, in their order.
            QMetaObject::invokeMethod(
                this, [this, token] { takeRunEvents(token); }, Qt::QueuedConnection);
        });
    } catch (const CheckWorkerUnavailable& error) {
        // Every file would fail alike: no batch runs, and the user is told once why.
        resetRunState();
        // The model returns to idle, and the progress text falls back to the status line of the
        // gathered files.
        assign(isRunning_, false, Property::isRunning);
        assign(progressText_, text(FileGatherer::statusLine(intake())), Property::progressText);
        setErrorMessage(workerUnavailableMessage + text(error.what()) + QStringLiteral("."));
    }
}

void AppModel::cancelRun()
{
    // Does nothing when no run is in progress; see stopRun.
    stopRun(cancelledMessage);
}

void AppModel::startOver()
{
    // Refused during a run, because incoming events are still writing the run's state.
    if (isRunning_) {
        return;
    }
    const Publication publication(*this);
    resetRunState();
    // The progress text goes back to describing the gathered files.
    assign(progressText_, text(FileGatherer::statusLine(intake())), Property::progressText);
    assign(currentFileName_, QString(), Property::currentFileName);
}

void AppModel::takeRunEvents(unsigned token)
{
    // An observer may cancel the run, or start another, while an event is handled.
    while (token == runToken_ && isRunning_ && checkRun_) {
        // An empty tryNext only means nothing is queued yet; the next callback from the worker
        // resumes the draining.
        auto event = checkRun_->tryNext();
        if (!event) {
            return;
        }
        handleRunEvent(std::move(*event));
    }
}

void AppModel::handleRunEvent(CheckEvent event)
{
    // One handler for each payload kind. Started replaces runTotal_ with the worker's own total
    // and resets the count of finished files to zero.
    std::visit(
        Overloaded{
            [this](const CheckEvent::Started& started) {
                const Publication publication(*this);
                assign(runTotal_, started.total, Property::runTotal);
                assign(runCompleted_, 0, Property::runCompleted);
                assign(progressText_, progressLabel(runCompleted_, runTotal_), Property::progressText);
            },
            [this](CheckEvent::FileFinished& finished) { handleFileFinished(std::move(finished.result)); },
            [this](CheckEvent::Finished& finished) { handleFinished(std::move(finished.batch)); },
        },
        event.payload);
}

void AppModel::handleFileFinished(FileCheckResult result)
{
    // Taken before the move, for the current-file label.
    const QString fileName = text(result.fileName);
    pendingResults_.push_back(std::move(result));
    const auto now = clock_();
    // For example, the tenth buffered result, or any result that arrives 100 ms or more after the
    // last flush, is published at once; an earlier one waits for the deferred call.
    if (pendingResults_.size() >= publicationGroupSize || now - *lastProgressFlush_ >= publicationInterval) {
        flushPendingResults(fileName, now);
    } else {
        scheduleFlush();
    }
}

void AppModel::handleFinished(BatchResult batch)
{
    const Publication publication(*this);
    // Stops the deferred call and moves any leftover results in before results_ is replaced by the
    // batch's own list.
    flushPendingResults(std::nullopt, clock_());
    // Read, like the selection and summary line below, before batch is moved into summary_.
    const int fileCount = static_cast<int>(batch.files.size());
    auto selected = resultToSelect(batch.files);
    const QString line = summaryLine(batch);
    assign(results_, batch.files, Property::results);
    assign(summary_, std::optional(std::move(batch)), Property::summary);
    assign(isRunning_, false, Property::isRunning);
    assign(runTotal_, fileCount, Property::runTotal);
    assign(runCompleted_, fileCount, Property::runCompleted);
    assign(currentFileName_, QString(), Property::currentFileName);
    assign(progressText_, line, Property::progressText);
    assign(selectedResultID_, std::move(selected), Property::selectedResultID);
    // The stream has ended; nothing more comes from this run.
    checkRun_.reset();
}

void AppModel::flushPendingResults(std::optional<QString> currentFileName,
                                   std::chrono::steady_clock::time_point now)
{
    const Publication publication(*this);
    // A flush that is already scheduled would only repeat this one, so it is cancelled.
    deferredPublication_->stop();
    if (!pendingResults_.empty()) {
        // One change for the whole group.
        results_.insert(results_.end(), std::make_move_iterator(pendingResults_.begin()),
                        std::make_move_iterator(pendingResults_.end()));
        pendingResults_.clear();
        markChanged(Property::results);
    }
    lastProgressFlush_ = now;
    // Outside a run, only the results are appended, and the progress fields keep what the end of
    // the run set.
    if (!isRunning_) {
        return;
    }
    // Clamped to the total: for example, 12 results against a total of 10 show as 10.
    assign(runCompleted_, std::min(static_cast<int>(results_.size()), runTotal_), Property::runCompleted);
    if (currentFileName) {
        assign(currentFileName_, std::move(*currentFileName), Property::currentFileName);
    }
    assign(progressText_, progressLabel(runCompleted_, runTotal_), Property::progressText);
}

void AppModel::scheduleFlush()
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
        // The label shows the newest buffered file.
        const auto lastName =
            pendingResults_.empty() ? std::nullopt : std::optional(text(pendingResults_.back().fileName));
        flushPendingResults(lastName, clock_());
    });
}

void AppModel::stopRun(const QString& message)
{
    // When idle there is nothing to stop, and no summary is built.
    if (!isRunning_) {
        return;
    }
    const Publication publication(*this);
    // Events of this run still queued to the model are dropped by their token.
    ++runToken_;
    checkRun_.reset();
    // Buffered results join results_ first, so they count as finished in the partial batch.
    flushPendingResults(std::nullopt, clock_());

    auto partial = partialBatchResult();
    // With no recorded spec or start there is no batch to describe, and only the message is shown.
    if (!partial) {
        assign(progressText_, message, Property::progressText);
    } else {
        // For example, 3 of 5 files finished gives "Cancelled. 3 finished files kept."; with none
        // finished, only the message is shown.
        const auto kept = std::count_if(partial->files.begin(), partial->files.end(), [](const auto& file) {
            return file.conclusion != FileConclusion::skipped;
        });
        auto selected = resultToSelect(partial->files);
        assign(results_, partial->files, Property::results);
        assign(summary_, std::move(partial), Property::summary);
        assign(selectedResultID_, std::move(selected), Property::selectedResultID);
        assign(progressText_,
               kept == 0 ? message
                         : message + QStringLiteral(" ") + text(NumberText::integer(kept)) +
                               (kept == 1 ? QStringLiteral(" finished file kept.")
                                          : QStringLiteral(" finished files kept.")),
               Property::progressText);
    }
    assign(isRunning_, false, Property::isRunning);
    assign(currentFileName_, QString(), Property::currentFileName);
}

std::optional<BatchResult> AppModel::partialBatchResult() const
{
    // Both are set by runCheck; without them the partial batch is not built.
    if (!runSpec_ || !runStart_) {
        return std::nullopt;
    }
    // emplace keeps the first result when a path appears more than once.
    std::map<std::filesystem::path, const FileCheckResult*> finished;
    for (const FileCheckResult& result : results_) {
        finished.emplace(result.path, &result);
    }
    // The spec fields come from runSpec_, the spec the run began with, not the current selection;
    // the duration runs up to this call.
    BatchResult batch{
        .specID = runSpec_->id,
        .specName = runSpec_->name,
        .specVersion = runSpec_->version,
        .contentHash = runSpec_->contentHash,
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
