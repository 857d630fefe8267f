#pragma once

#include "app/CheckRun.h"
#include "app/DeferredCall.h"
#include "app/ModelChanges.h"
#include "checking/CheckResults.h"
#include "specs/Spec.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pallowmere {

// The running or last batch: its results as they arrive, its summary, the status line, the selected
// result and the rule filter of the results list. Results are published in groups, so the views redraw
// a few times a second rather than once per file.
class BatchRun
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    BatchRun(ModelChanges& changes, CheckRunStarter startCheckRun, Clock clock,
             std::unique_ptr<DeferredCall> deferredPublication);
    ~BatchRun();

    BatchRun(const BatchRun&) = delete;
    BatchRun& operator=(const BatchRun&) = delete;

    // The running or last batch's published results.
    const std::vector<FileCheckResult>& results() const { return results_; }
    // The finished or cancelled batch; present while the results are shown.
    const std::optional<BatchResult>& summary() const { return summary_; }
    // The spec the shown batch ran with.
    const std::optional<Spec>& spec() const { return spec_; }
    bool isRunning() const { return isRunning_; }
    // Neither running nor showing results: the file list and the spec selection may change.
    bool isIdle() const { return !isRunning_ && !summary_; }
    // The one status and progress line, and the name of the file that finished last.
    const QString& progressText() const { return progressText_; }
    const QString& currentFileName() const { return currentFileName_; }
    int runTotal() const { return runTotal_; }
    int runCompleted() const { return runCompleted_; }
    // Results are identified by their file's path.
    const std::optional<std::filesystem::path>& selectedResultID() const { return selectedResultID_; }
    const std::optional<RuleID>& ruleFilter() const { return ruleFilter_; }

    void setSelectedResultID(std::optional<std::filesystem::path> id);
    void setRuleFilter(std::optional<RuleID> rule);
    void setProgressText(QString text);
    void clearCurrentFileName();

    // Starts a batch of the files with the spec; the caller has checked that it may.
    void start(const Spec& spec, std::vector<std::filesystem::path> paths);
    // Ends the running batch and shows what finished, the other files as skipped.
    void cancel();
    // Clears the results and everything derived from them; the status line stays.
    void clear();

    // "Checking <done> of <total> — <n> files left", "… — 1 file left"; the total is printed as given,
    // the others never below 0.
    static QString progressLabel(int completed, int total);
    // 0 without a total, never above 1.
    static double progressFraction(int completed, int total);
    // "Done in 7.4 s — 3 pass, 1 fail, 0 undetermined"; skipped files are in none of the counts.
    static QString summaryLine(const BatchResult& batch);

private:
    // When a batch began: the date for its result, the tick for its duration.
    struct RunStart
    {
        std::chrono::system_clock::time_point date;
        std::chrono::steady_clock::time_point tick;
    };

    // Handles the events of the run with that token that are waiting; those of an ended run are dropped.
    void takeEvents(unsigned token);
    void handle(const CheckEvent& event);
    void handleFileFinished(FileCheckResult result);
    void handleFinished(BatchResult batch);
    void flushPendingResults(std::optional<QString> currentFileName,
                             std::chrono::steady_clock::time_point now);
    void scheduleFlush();
    void stop(const QString& message);
    std::optional<BatchResult> partialBatchResult() const;

    ModelChanges& changes_;
    CheckRunStarter startCheckRun_;
    Clock clock_;

    std::vector<FileCheckResult> results_;
    std::optional<BatchResult> summary_;
    bool isRunning_ = false;
    QString progressText_;
    QString currentFileName_;
    int runTotal_ = 0;
    int runCompleted_ = 0;
    std::optional<std::filesystem::path> selectedResultID_;
    std::optional<RuleID> ruleFilter_;

    // While a batch runs, spec_ and runStart_ are present and runPaths_ holds its files.
    std::optional<Spec> spec_;
    std::vector<std::filesystem::path> runPaths_;
    std::optional<RunStart> runStart_;
    // Finished results not yet published into results_.
    std::vector<FileCheckResult> pendingResults_;
    // None until a batch starts.
    std::optional<std::chrono::steady_clock::time_point> lastProgressFlush_;
    // The one deferred publication of pending results.
    std::unique_ptr<DeferredCall> deferredPublication_;
    // Receives the run's events on the main thread; events still queued to it die with it.
    QObject eventReceiver_;
    // Events carry the token of their run, so those of a cancelled run, still queued, are told apart
    // from a new run's.
    unsigned runToken_ = 0;
    // Present while a batch runs. Declared last, it ends first: no event is queued once it is gone.
    std::unique_ptr<CheckRun> checkRun_;
};

} // namespace pallowmere
