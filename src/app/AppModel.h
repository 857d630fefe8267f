#pragma once

#include "app/BatchRun.h"
#include "app/CheckRun.h"
#include "app/DeferredCall.h"
#include "app/DesktopServices.h"
#include "app/FileList.h"
#include "app/FileSystemProbe.h"
#include "app/ModelChanges.h"
#include "app/OpenFileChooser.h"
#include "app/PendingSpecImport.h"
#include "app/ReceiptActions.h"
#include "app/SpecCatalogue.h"
#include "app/UpdateStatus.h"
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
// thread only. Its parts each keep one area: the spec catalogue, the file list, the batch run, the
// receipt and the update status; the model joins them where an action crosses areas (a new file list
// or spec clears the last batch) and holds the one error alert. Each operation publishes its changes
// when it has finished (ModelChanges): the signals below in their order, then changed().
class AppModel final : public QObject
{
    Q_OBJECT

    // The results list follows these three; the list and the rule filter bar write the last two.
    Q_PROPERTY(std::vector<FileCheckResult> results READ results NOTIFY resultsChanged)
    Q_PROPERTY(std::optional<std::filesystem::path> selectedResultID READ selectedResultID WRITE
                   setSelectedResultID NOTIFY selectedResultIDChanged)
    Q_PROPERTY(std::optional<RuleID> ruleFilter READ ruleFilter WRITE setRuleFilter NOTIFY ruleFilterChanged)

public:
    static const QString folderAccessDeniedMessage;
    static const QString partialFolderAccessMessage;
    static const QString scopeDisclaimer;

    // Starts up: the given or made checker and library, the first spec selected, the library's load
    // error or else its first load warning as the error message. One automatic update check starts
    // once control is back in the event loop, unless the model is gone by then.
    explicit AppModel(AppModelDependencies dependencies, QObject* parent = nullptr);
    ~AppModel() override;

    // The spec catalogue.
    const std::vector<Spec>& specs() const { return specs_.specs(); }
    const std::optional<std::string>& selectedSpecID() const { return specs_.selectedSpecID(); }
    std::optional<Spec> selectedSpec() const { return specs_.selectedSpec(); }
    // Present while the spec detail screen is open.
    const std::optional<std::string>& specDetailID() const { return specs_.specDetailID(); }
    std::optional<Spec> detailSpec() const { return specs_.detailSpec(); }
    const std::optional<PendingSpecImport>& pendingSpecImport() const { return specs_.pendingImport(); }

    // A spec card's click: selects the spec and opens its detail screen. Refused while a batch runs or
    // results are shown.
    void showSpecDetail(const std::string& id);
    void closeSpecDetail() { specs_.setDetailID(std::nullopt); }
    // Edits of the spec in the detail screen; nothing happens while the screen is closed. The library's
    // error is thrown on unchanged and the model stays as it was.
    void updateThreshold(RuleID ruleID, const RuleParams& params) { specs_.updateThreshold(ruleID, params); }
    void restoreRule(RuleID ruleID) { specs_.restoreRule(ruleID); }
    // Imports a chosen spec file. An id that is already listed makes a pending import that waits for
    // the user's choice: replace, save as copy, or cancel.
    bool canImportSpec() const { return !batch_.isRunning(); }
    void importSpec();
    void replaceLocalSpec();
    void saveImportAsCopy();
    void cancelPendingImport() { specs_.cancelPendingImport(); }
    // Saves the spec of the detail screen, or else the selected spec, as JSON where the user chooses.
    bool canExportSpec() const { return !batch_.isRunning() && detailSpec().has_value(); }
    void exportSpec();

    // The file list. Its changes are taken only while no batch runs and no results are shown; the
    // dialogs are not opened otherwise. A dialog that the user cancels changes nothing.
    const std::vector<std::filesystem::path>& files() const { return files_.intake().files; }
    // The last folder chosen in the folder dialog.
    const std::optional<std::filesystem::path>& folderPath() const { return files_.intake().folder; }
    // Items the last addition skipped as not PDF.
    int skippedItemCount() const { return files_.intake().skippedItemCount; }
    // Files not added because of the batch limit.
    int omittedByLimitCount() const { return files_.intake().omittedByLimitCount; }
    bool includeSubfolders() const { return files_.includeSubfolders(); }
    void setIncludeSubfolders(bool include) { files_.setIncludeSubfolders(include); }
    bool canChangeFiles() const { return batch_.isIdle(); }
    void chooseFolder();
    void addFiles();
    // Chosen or dropped files and folders, in their order.
    void addItems(const std::vector<std::filesystem::path>& items);
    // Items dropped on a window; what is not a local file is passed over.
    void addDroppedURLs(const QList<QUrl>& urls);
    void removeFile(const std::filesystem::path& file);
    void removeAllFiles();
    QString displayName(const std::filesystem::path& file) const { return files_.displayName(file); }

    // The batch run.
    const std::vector<FileCheckResult>& results() const { return batch_.results(); }
    // The finished or cancelled batch; present while the results are shown.
    const std::optional<BatchResult>& summary() const { return batch_.summary(); }
    bool hasResults() const { return batch_.summary().has_value(); }
    bool isRunning() const { return batch_.isRunning(); }
    const QString& progressText() const { return batch_.progressText(); }
    const QString& currentFileName() const { return batch_.currentFileName(); }
    int runTotal() const { return batch_.runTotal(); }
    int runCompleted() const { return batch_.runCompleted(); }
    double progressFraction() const { return BatchRun::progressFraction(runCompleted(), runTotal()); }
    QString progressLabel() const { return BatchRun::progressLabel(runCompleted(), runTotal()); }
    static double progressFraction(int completed, int total)
    {
        return BatchRun::progressFraction(completed, total);
    }
    static QString progressLabel(int completed, int total)
    {
        return BatchRun::progressLabel(completed, total);
    }
    static QString summaryLine(const BatchResult& batch) { return BatchRun::summaryLine(batch); }
    // Not running, no results shown, the selected spec in the catalogue and at least one file.
    bool canRunCheck() const;
    // Starts a batch of the file list with the selected spec; refused unless canRunCheck().
    void runCheck();
    bool canCancelRun() const { return batch_.isRunning(); }
    // Ends the running batch and shows what finished, the other files as skipped.
    void cancelRun() { batch_.cancel(); }
    // Drops the shown results and returns to the file list, which stays.
    void startOver();

    // The results list: results are identified by their file's path.
    const std::optional<std::filesystem::path>& selectedResultID() const { return batch_.selectedResultID(); }
    void setSelectedResultID(std::optional<std::filesystem::path> id)
    {
        batch_.setSelectedResultID(std::move(id));
    }
    // Found among all results, also when the filter hides it.
    std::optional<FileCheckResult> selectedResult() const;
    const std::optional<RuleID>& ruleFilter() const { return batch_.ruleFilter(); }
    void setRuleFilter(std::optional<RuleID> rule) { batch_.setRuleFilter(rule); }
    // Whether the list shows the result under the filter: all results without one, else those whose
    // outcome for the rule is fail, warning or undetermined.
    static bool isListed(const FileCheckResult& result, const std::optional<RuleID>& filter);

    // The receipt of the shown batch; a cancelled save dialog is silent.
    const std::optional<std::filesystem::path>& lastReceiptPath() const { return receipt_.lastReceiptPath(); }
    bool canExportReceipt() const { return batch_.summary() && batch_.spec(); }
    void exportReceipt();
    bool canRevealReceipt() const { return receipt_.lastReceiptPath().has_value(); }
    // Shows the last saved receipt in the file manager.
    void revealReceipt() { receipt_.reveal(); }

    // The one error message; present while the error alert is shown, which dismissing sets to none.
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    void setErrorMessage(std::optional<QString> message);

    // The update checker, through UpdateStatus.
    bool hasUpdateChecker() const { return updates_.checker() != nullptr; }
    std::optional<AvailableUpdate> visibleUpdate() const { return updates_.visibleUpdate(); }
    std::optional<AvailableUpdate> availableUpdate() const { return updates_.availableUpdate(); }
    std::optional<UpdatePanel> updatePanel() const { return updates_.panel(); }
    bool hasVisibleUpdate() const { return visibleUpdate().has_value(); }
    bool isManualUpdateCheckRunning() const { return updates_.isManualCheckRunning(); }
    QString appVersion() const { return updates_.appVersion(); }
    QString updateStatusText() const { return updates_.statusText(); }
    bool isSkipped(const AvailableUpdate& update) const { return updates_.isSkipped(update); }
    // The check the user asked for; done runs when it has ended, at once without a checker.
    void checkForUpdatesNow(std::function<void()> done = {}) { updates_.checkNow(std::move(done)); }
    void showUpdateStatus() { updates_.showStatus(); }
    void dismissUpdatePanel() { updates_.dismissPanel(); }
    void skipUpdate(const AvailableUpdate& update) { updates_.skip(update); }
    bool openDownload(const AvailableUpdate& update) { return updates_.openDownload(update); }
    void openWhatsNew(const AvailableUpdate& update) { updates_.openWhatsNew(update); }

    // Each property signal follows every assignment of its property, also one that keeps the value:
    // every view that holds the model is re-evaluated after each write, as after a change.
signals:
    void specsChanged();
    void selectedSpecIDChanged();
    void resultsChanged();
    void progressTextChanged();
    void runTotalChanged();
    void selectedResultIDChanged();
    void ruleFilterChanged();
    void specDetailIDChanged();
    // Whatever the update checker shows changed.
    void updateStateChanged();
    // After the signals of each published change, and after any other property was assigned.
    void changed();

private:
    void publish(unsigned changed);
    // Clears the last batch's results and everything derived from them, its receipt among them; the
    // file list, the status line, the error message and the detail screen stay.
    void resetRunState();
    void selectSpec(const std::string& id);
    // Applies what the file list decided; refused while running or showing results.
    void applyIntakeChange(const FileIntakeChange& change);
    void showError(std::optional<QString> message);

    ModelChanges changes_;
    std::optional<QString> errorMessage_;
    SpecCatalogue specs_;
    FileList files_;
    ReceiptActions receipt_;
    UpdateStatus updates_;
    // Last: a running batch ends before the rest of the model.
    BatchRun batch_;
};

} // namespace pallowmere
