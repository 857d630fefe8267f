#pragma once

#include "app/CheckRun.h"
#include "app/DeferredCall.h"
#include "app/DesktopServices.h"
#include "app/FileGathering.h"
#include "app/FileSystemProbe.h"
#include "app/OpenFileChooser.h"
#include "app/PendingSpecImport.h"
#include "checking/CheckResults.h"
#include "receipts/ReceiptSettingsStore.h"
#include "receipts/SaveLocationChooser.h"
#include "specs/RuleParams.h"
#include "specs/Spec.h"
#include "specs/SpecCustomizationStore.h"
#include "specs/SpecLibrary.h"
#include "updates/AbstractUpdateChecker.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pallowmere {

// What the model is given. The desktop's services are required; whatever else is left empty,
// start-up makes the production one itself (AppEnvironment).
struct AppModelDependencies
{
    std::shared_ptr<DesktopServices> desktop;
    // Asks for the folder, the PDF files and the spec file to import.
    std::shared_ptr<OpenFileChooser> openFileChooser;
    // Asks where an exported spec goes, and where a receipt goes when no folder is remembered.
    std::shared_ptr<SaveLocationChooser> saveLocationChooser;

    std::shared_ptr<AbstractUpdateChecker> updateChecker;
    // Used as it is: no saved-spec store is made and no load error can arise.
    std::unique_ptr<SpecLibrary> specLibrary;
    // The saved-spec store of a library that start-up makes, called once per library.
    std::function<std::unique_ptr<SpecCustomizationStore>()> makeSpecStore;
    std::shared_ptr<ReceiptSettingsStore> receiptSettings;

    // The folders and files that file gathering looks at.
    std::shared_ptr<const FileSystemProbe> fileSystem;
    // Starts each batch; a fresh CheckEngine by default.
    CheckRunStarter startCheckRun;
    // The monotonic time that the publication of results is measured by.
    std::function<std::chrono::steady_clock::time_point()> clock;
    // The one deferred publication of results; a timer of the event loop by default.
    std::unique_ptr<DeferredCall> deferredPublication;
};

// The one state behind every window, menu and settings view, and the doer of every user action. Main
// thread only. Each operation publishes its changes when it has finished, in declaration order: one
// NOTIFY signal per property it assigned (also when the value stayed the same), then changed(), so an
// observer never sees a half-changed model and may call back into it.
class AppModel final : public QObject
{
    Q_OBJECT

    Q_PROPERTY(std::vector<Spec> specs READ specs NOTIFY specsChanged)
    Q_PROPERTY(std::optional<std::string> selectedSpecID READ selectedSpecID NOTIFY selectedSpecIDChanged)
    Q_PROPERTY(std::optional<std::filesystem::path> folderPath READ folderPath NOTIFY folderPathChanged)
    Q_PROPERTY(std::vector<std::filesystem::path> files READ files NOTIFY filesChanged)
    Q_PROPERTY(std::vector<FileCheckResult> results READ results NOTIFY resultsChanged)
    Q_PROPERTY(std::optional<BatchResult> summary READ summary NOTIFY summaryChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressTextChanged)
    Q_PROPERTY(QString currentFileName READ currentFileName NOTIFY currentFileNameChanged)
    Q_PROPERTY(int runTotal READ runTotal NOTIFY runTotalChanged)
    Q_PROPERTY(int runCompleted READ runCompleted NOTIFY runCompletedChanged)
    Q_PROPERTY(std::optional<QString> errorMessage READ errorMessage WRITE setErrorMessage NOTIFY
                   errorMessageChanged)
    Q_PROPERTY(std::optional<std::filesystem::path> selectedResultID READ selectedResultID WRITE
                   setSelectedResultID NOTIFY selectedResultIDChanged)
    Q_PROPERTY(std::optional<RuleID> ruleFilter READ ruleFilter WRITE setRuleFilter NOTIFY ruleFilterChanged)
    Q_PROPERTY(std::optional<std::filesystem::path> lastReceiptPath READ lastReceiptPath NOTIFY
                   lastReceiptPathChanged)
    Q_PROPERTY(std::optional<std::string> specDetailID READ specDetailID NOTIFY specDetailIDChanged)
    Q_PROPERTY(std::optional<PendingSpecImport> pendingSpecImport READ pendingSpecImport NOTIFY
                   pendingSpecImportChanged)
    Q_PROPERTY(int skippedItemCount READ skippedItemCount NOTIFY skippedItemCountChanged)
    Q_PROPERTY(int omittedByLimitCount READ omittedByLimitCount NOTIFY omittedByLimitCountChanged)
    Q_PROPERTY(bool includeSubfolders READ includeSubfolders WRITE setIncludeSubfolders NOTIFY
                   includeSubfoldersChanged)

    // Derived from the properties above on every read.
    Q_PROPERTY(std::optional<Spec> selectedSpec READ selectedSpec NOTIFY changed)
    Q_PROPERTY(bool canRunCheck READ canRunCheck NOTIFY changed)
    Q_PROPERTY(bool hasResults READ hasResults NOTIFY changed)
    Q_PROPERTY(std::vector<FileCheckResult> filteredResults READ filteredResults NOTIFY changed)
    Q_PROPERTY(std::optional<FileCheckResult> selectedResult READ selectedResult NOTIFY changed)
    Q_PROPERTY(double progressFraction READ progressFraction NOTIFY changed)
    Q_PROPERTY(QString progressLabel READ progressLabel NOTIFY changed)
    Q_PROPERTY(std::optional<Spec> detailSpec READ detailSpec NOTIFY changed)

    // The update checker as the views see it.
    Q_PROPERTY(bool hasUpdateChecker READ hasUpdateChecker CONSTANT)
    Q_PROPERTY(std::optional<AvailableUpdate> visibleUpdate READ visibleUpdate NOTIFY updateStateChanged)
    Q_PROPERTY(std::optional<AvailableUpdate> availableUpdate READ availableUpdate NOTIFY updateStateChanged)
    Q_PROPERTY(std::optional<UpdatePanel> updatePanel READ updatePanel NOTIFY updateStateChanged)
    Q_PROPERTY(bool hasVisibleUpdate READ hasVisibleUpdate NOTIFY updateStateChanged)
    Q_PROPERTY(bool isManualUpdateCheckRunning READ isManualUpdateCheckRunning NOTIFY updateStateChanged)
    Q_PROPERTY(QString appVersion READ appVersion NOTIFY updateStateChanged)
    Q_PROPERTY(QString updateStatusText READ updateStatusText NOTIFY updateStateChanged)

public:
    static constexpr int maxFilesPerBatch = FileGatherer::maxFilesPerBatch;
    static const QString folderAccessDeniedMessage;
    static const QString partialFolderAccessMessage;
    static const QString scopeDisclaimer;

    // Starts up: the given or made checker and library, the first spec selected, the library's load
    // error or else its first load warning as the error message. One automatic update check starts
    // once control is back in the event loop, unless the model is gone by then.
    explicit AppModel(AppModelDependencies dependencies, QObject* parent = nullptr);
    ~AppModel() override;

    const std::vector<Spec>& specs() const { return specs_; }
    const std::optional<std::string>& selectedSpecID() const { return selectedSpecID_; }
    // The last folder chosen in the folder dialog.
    const std::optional<std::filesystem::path>& folderPath() const { return folderPath_; }
    // The next batch's files, in list order.
    const std::vector<std::filesystem::path>& files() const { return files_; }
    // The running or last batch's published results.
    const std::vector<FileCheckResult>& results() const { return results_; }
    // The finished or cancelled batch; present while the results are shown.
    const std::optional<BatchResult>& summary() const { return summary_; }
    bool isRunning() const { return isRunning_; }
    const QString& progressText() const { return progressText_; }
    const QString& currentFileName() const { return currentFileName_; }
    int runTotal() const { return runTotal_; }
    int runCompleted() const { return runCompleted_; }
    // Present while the error alert is shown.
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    // Results are identified by their file's path.
    const std::optional<std::filesystem::path>& selectedResultID() const { return selectedResultID_; }
    const std::optional<RuleID>& ruleFilter() const { return ruleFilter_; }
    const std::optional<std::filesystem::path>& lastReceiptPath() const { return lastReceiptPath_; }
    // Present while the spec detail screen is open.
    const std::optional<std::string>& specDetailID() const { return specDetailID_; }
    const std::optional<PendingSpecImport>& pendingSpecImport() const { return pendingSpecImport_; }
    // Items the last addition skipped as not PDF.
    int skippedItemCount() const { return skippedItemCount_; }
    // Files not added because of the batch limit.
    int omittedByLimitCount() const { return omittedByLimitCount_; }
    bool includeSubfolders() const { return includeSubfolders_; }

    // Only while no batch runs and no results are shown: each of these does nothing otherwise, and the
    // dialogs are not opened. A folder or file dialog that the user cancels changes nothing.
    void chooseFolder();
    void addFiles();
    // Chosen or dropped files and folders, in their order.
    void addItems(const std::vector<std::filesystem::path>& items);
    // Items dropped on a window; what is not a local file is passed over.
    void addDroppedURLs(const QList<QUrl>& urls);
    void removeFile(const std::filesystem::path& file);
    void removeAllFiles();
    // The title of a file row: the name, and its folder's name when another listed file has that name.
    QString displayName(const std::filesystem::path& file) const;

    // Starts a batch of the file list with the selected spec; refused while running or showing results,
    // without a selected spec or without files.
    void runCheck();
    // Ends the running batch and shows what finished, the other files as skipped.
    void cancelRun();
    // Drops the shown results and returns to the file list, which stays.
    void startOver();

    // Imports a chosen spec file. An id that is already listed makes a pending import that waits for
    // the user's choice: replace, save as copy, or cancel.
    void importSpec();
    void replaceLocalSpec();
    void saveImportAsCopy();
    void cancelPendingImport();
    // Saves the spec of the detail screen, or else the selected spec, as JSON where the user chooses.
    void exportSpec();

    // Saves the receipt of the shown batch; a cancelled save dialog is silent.
    void exportReceipt();
    // Shows the last saved receipt in the file manager.
    void revealReceipt();

    // The four properties the views write: dismissing the alert, selecting a result, filtering by a
    // rule, the "Include subfolders" toggle.
    void setErrorMessage(std::optional<QString> message);
    void setSelectedResultID(std::optional<std::filesystem::path> id);
    void setRuleFilter(std::optional<RuleID> rule);
    void setIncludeSubfolders(bool include);

    std::optional<Spec> selectedSpec() const;
    // Not running, no results shown, the selected spec in the catalogue and at least one file.
    bool canRunCheck() const;
    bool hasResults() const { return summary_.has_value(); }
    // The results whose outcome for the filter rule is fail, warning or undetermined, in results order;
    // all results without a filter.
    std::vector<FileCheckResult> filteredResults() const;
    // Whether the rule filter lets the result through.
    static bool passesRuleFilter(const FileCheckResult& result, RuleID rule);
    // Found among all results, also when the filter hides it.
    std::optional<FileCheckResult> selectedResult() const;
    // The same without a copy, valid until the results change: a result may list every page.
    const FileCheckResult* findSelectedResult() const;
    // 0 without a total, never above 1.
    double progressFraction() const;
    QString progressLabel() const;
    std::optional<Spec> detailSpec() const;

    // "Checking <done> of <total> — <n> files left", "… — 1 file left"; the total is printed as given,
    // the others never below 0.
    static QString progressLabel(int completed, int total);
    // "Done in 7.4 s — 3 pass, 1 fail, 0 undetermined"; skipped files are in none of the counts.
    static QString summaryLine(const BatchResult& batch);

    // A spec card's tap: selects the spec and opens its detail screen. Refused while a batch runs or
    // results are shown.
    void showSpecDetail(const std::string& id);
    void closeSpecDetail();
    // Edits of the spec in the detail screen; nothing happens while the screen is closed. The library's
    // error is thrown on unchanged and the model stays as it was.
    void updateThreshold(RuleID ruleID, const RuleParams& params);
    void restoreRule(RuleID ruleID);

    bool hasUpdateChecker() const { return updateChecker_ != nullptr; }
    std::optional<AvailableUpdate> visibleUpdate() const;
    std::optional<AvailableUpdate> availableUpdate() const;
    std::optional<UpdatePanel> updatePanel() const;
    bool hasVisibleUpdate() const;
    bool isManualUpdateCheckRunning() const;
    QString appVersion() const;
    // "Not available", "Not checked", "Up to date", "Update available (2.4.0)" with " · Skipped" after
    // it when that version was skipped.
    QString updateStatusText() const;

    // The check the user asked for; done runs when it has ended, at once without a checker.
    void checkForUpdatesNow(std::function<void()> done = {});
    void showUpdateStatus();
    void dismissUpdatePanel();
    void skipUpdate(const AvailableUpdate& update);
    // Whether the update is the available one and its version was skipped.
    bool isSkipped(const AvailableUpdate& update) const;
    // Asks the desktop to open the download address; whether it took the request.
    bool openDownload(const AvailableUpdate& update);
    // Opens "changelog" under the product page, when the update has one.
    void openWhatsNew(const AvailableUpdate& update);

signals:
    void specsChanged();
    void selectedSpecIDChanged();
    void folderPathChanged();
    void filesChanged();
    void resultsChanged();
    void summaryChanged();
    void isRunningChanged();
    void progressTextChanged();
    void currentFileNameChanged();
    void runTotalChanged();
    void runCompletedChanged();
    void errorMessageChanged();
    void selectedResultIDChanged();
    void ruleFilterChanged();
    void lastReceiptPathChanged();
    void specDetailIDChanged();
    void pendingSpecImportChanged();
    void skippedItemCountChanged();
    void omittedByLimitCountChanged();
    void includeSubfoldersChanged();
    // Whatever the update checker shows changed.
    void updateStateChanged();
    // After the signals of each published change.
    void changed();

private:
    friend class AppModelTestAccess;

    // The published properties in declaration order, then the update checker's state.
    enum class Property
    {
        specs,
        selectedSpecID,
        folderPath,
        files,
        results,
        summary,
        isRunning,
        progressText,
        currentFileName,
        runTotal,
        runCompleted,
        errorMessage,
        selectedResultID,
        ruleFilter,
        lastReceiptPath,
        specDetailID,
        pendingSpecImport,
        skippedItemCount,
        omittedByLimitCount,
        includeSubfolders,
        updateState,
    };

    // Holds back the change signals until the outermost operation has ended.
    class Publication
    {
    public:
        explicit Publication(AppModel& model);
        ~Publication();

        Publication(const Publication&) = delete;
        Publication& operator=(const Publication&) = delete;

    private:
        AppModel& model_;
    };

    template <typename Value>
    void assign(Value& field, Value value, Property property)
    {
        field = std::move(value);
        markChanged(property);
    }
    void markChanged(Property property);
    void publishChanges();

    // When a batch began: the date for its result, the tick for its duration.
    struct RunStart
    {
        std::chrono::system_clock::time_point date;
        std::chrono::steady_clock::time_point tick;
    };

    // What the alert says when loading or importing specs fails: the library's errors are complete
    // sentences, and a validation error has its own for the alert.
    static QString specErrorText(const std::exception& error);
    void loadSpecLibrary(std::unique_ptr<SpecLibrary> given,
                         const std::function<std::unique_ptr<SpecCustomizationStore>()>& makeStore);
    void selectSpec(const std::string& id);
    // Clears the last batch's results and everything derived from them; the file list, the status
    // line, the error message and the detail screen stay.
    void resetRunState();

    FileIntake intake() const;
    // Applies what the file gatherer decided; refused while running or showing results.
    void applyIntakeChange(const FileIntakeChange& change);
    bool acceptsFileChanges() const { return !isRunning_ && !summary_; }

    // Handles the events of the run with that token that are waiting; those of an ended run are dropped.
    void takeRunEvents(unsigned token);
    // Takes the event: a result may list every page of a large file, so it is moved, never copied.
    void handleRunEvent(CheckEvent event);
    void handleFileFinished(FileCheckResult result);
    void handleFinished(BatchResult batch);
    void flushPendingResults(std::optional<QString> currentFileName,
                             std::chrono::steady_clock::time_point now);
    void scheduleFlush();
    void stopRun(const QString& message);
    std::optional<BatchResult> partialBatchResult() const;

    // Imports the bytes and, when idle, selects the spec and opens its detail screen. Throws the
    // library's error.
    void commitImport(const std::string& data, SpecLibrary::DuplicatePolicy policy);
    void resolvePendingImport(SpecLibrary::DuplicatePolicy policy);

    std::shared_ptr<DesktopServices> desktop_;
    std::shared_ptr<OpenFileChooser> openFileChooser_;
    std::shared_ptr<SaveLocationChooser> saveLocationChooser_;
    std::shared_ptr<ReceiptSettingsStore> receiptSettings_;
    std::shared_ptr<AbstractUpdateChecker> updateChecker_;
    std::unique_ptr<SpecLibrary> specLibrary_;
    FileGatherer fileGatherer_;
    CheckRunStarter startCheckRun_;
    std::function<std::chrono::steady_clock::time_point()> clock_;

    std::vector<Spec> specs_;
    std::optional<std::string> selectedSpecID_;
    std::optional<std::filesystem::path> folderPath_;
    std::vector<std::filesystem::path> files_;
    std::vector<FileCheckResult> results_;
    std::optional<BatchResult> summary_;
    bool isRunning_ = false;
    QString progressText_;
    QString currentFileName_;
    int runTotal_ = 0;
    int runCompleted_ = 0;
    std::optional<QString> errorMessage_;
    std::optional<std::filesystem::path> selectedResultID_;
    std::optional<RuleID> ruleFilter_;
    std::optional<std::filesystem::path> lastReceiptPath_;
    std::optional<std::string> specDetailID_;
    std::optional<PendingSpecImport> pendingSpecImport_;
    int skippedItemCount_ = 0;
    int omittedByLimitCount_ = 0;
    bool includeSubfolders_ = false;

    // The running or last batch. While a batch runs, runSpec_ and runStart_ are present and runPaths_
    // holds its files.
    std::optional<Spec> runSpec_;
    std::vector<std::filesystem::path> runPaths_;
    std::optional<RunStart> runStart_;
    // Finished results not yet published into results_.
    std::vector<FileCheckResult> pendingResults_;
    // None until a batch starts.
    std::optional<std::chrono::steady_clock::time_point> lastProgressFlush_;
    // The one deferred publication of pending results; it dies with the model.
    std::unique_ptr<DeferredCall> deferredPublication_;
    // Events of the running batch are queued to the model and carry the token of their run, so those of
    // a cancelled run, still queued, are told apart from a new run's.
    unsigned runToken_ = 0;
    // Present while a batch runs. As a member it ends before the QObject part of the model does, so no
    // event is queued to a model that is gone.
    std::unique_ptr<CheckRun> checkRun_;

    unsigned changedProperties_ = 0;
    int publicationDepth_ = 0;
};

} // namespace pallowmere
