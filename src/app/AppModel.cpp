/*
 * Implements AppModel. The constructor hands every part the one ModelChanges and fills each
 * missing dependency with its AppEnvironment or built-in default. Each action holds a
 * ModelChanges::Scope while it works, so that its changes are published together through publish()
 * once it has finished. Actions that cross areas first check the batch state, which is how running
 * or showing results locks the files and specs, and then clear the last batch through
 * resetRunState. Messages that the parts return go through showError, which raises the alert only
 * when a message is present.
 */
#include "app/AppModel.h"

#include "app/AppEnvironment.h"

#include <QTimer>

#include <algorithm>
#include <array>
#include <utility>

namespace pallowmere {

const QString AppModel::folderAccessDeniedMessage =
    QString::fromUtf8(FileGatherer::folderAccessDeniedMessage);
const QString AppModel::partialFolderAccessMessage =
    QString::fromUtf8(FileGatherer::partialFolderAccessMessage);
const QString AppModel::scopeDisclaimer =
    QStringLiteral("Only the rules in this spec were checked, and only for the files listed above. This does "
                   "not guarantee acceptance by the receiving party.");

// Members are built in declaration order, changes_ first because every later part is given it.
// Without other dependencies the batch starts engine runs, reads steady_clock and defers
// publication on an event-loop timer.
AppModel::AppModel(AppModelDependencies dependencies, QObject* parent)
    : QObject(parent)
    , changes_([this](unsigned changed) { publish(changed); })
    , specs_(changes_, dependencies.openFileChooser, dependencies.saveLocationChooser)
    , files_(changes_,
             dependencies.fileSystem ? std::move(dependencies.fileSystem)
                                     : std::make_shared<LocalFileSystemProbe>(),
             dependencies.openFileChooser)
    , receipt_(changes_,
               dependencies.receiptSettings ? std::move(dependencies.receiptSettings)
                                            : AppEnvironment::makeReceiptSettings(),
               dependencies.saveLocationChooser, dependencies.desktop)
    , updates_(dependencies.updateChecker ? std::move(dependencies.updateChecker)
                                          : AppEnvironment::makeUpdateChecker(),
               dependencies.desktop)
    , batch_(
          changes_, dependencies.startCheckRun ? std::move(dependencies.startCheckRun) : startEngineRun,
          dependencies.clock ? std::move(dependencies.clock)
                             : [] { return std::chrono::steady_clock::now(); },
          dependencies.deferredPublication ? std::move(dependencies.deferredPublication)
                                           : std::make_unique<TimerDeferredCall>())
{
    // These three have no fallback. They are checked only in debug builds.
    Q_ASSERT(dependencies.desktop && dependencies.openFileChooser && dependencies.saveLocationChooser);

    {
        // Nothing can observe the model yet; these signals reach no one.
        const ModelChanges::Scope scope(changes_);
        // The factory is passed on rather than called here, so specs_.load decides whether a store
        // is made at all.
        showError(specs_.load(std::move(dependencies.specLibrary), dependencies.makeSpecStore
                                                                       ? dependencies.makeSpecStore
                                                                       : AppEnvironment::makeSpecStore));
    }

    // Without a checker nothing is connected, and update state is then never marked from here.
    if (AbstractUpdateChecker* checker = updates_.checker()) {
        connect(checker, &AbstractUpdateChecker::changed, this, [this] {
            // Each checker change gets its own scope, so updateStateChanged and then changed() are
            // emitted for it.
            const ModelChanges::Scope scope(changes_);
            changes_.mark(ModelProperty::updateState);
        });
    }
    // The context drops the launch check when the model is gone before the event loop gets to it.
    QTimer::singleShot(0, this, [this] { updates_.checkAutomatically(); });
}

AppModel::~AppModel() = default;

// changed is the set of properties marked during the scope. A set holding ruleFilter and
// errorMessage emits ruleFilterChanged and then only changed(), since errorMessage has no signal
// of its own.
void AppModel::publish(unsigned changed)
{
    // The signal of each property that has one, in declaration order; changed() says the rest.
    static constexpr std::array<std::pair<ModelProperty, void (AppModel::*)()>, 9> signalOf{{
        {ModelProperty::specs, &AppModel::specsChanged},
        {ModelProperty::selectedSpecID, &AppModel::selectedSpecIDChanged},
        {ModelProperty::results, &AppModel::resultsChanged},
        {ModelProperty::progressText, &AppModel::progressTextChanged},
        {ModelProperty::runTotal, &AppModel::runTotalChanged},
        {ModelProperty::selectedResultID, &AppModel::selectedResultIDChanged},
        {ModelProperty::ruleFilter, &AppModel::ruleFilterChanged},
        {ModelProperty::specDetailID, &AppModel::specDetailIDChanged},
        {ModelProperty::updateState, &AppModel::updateStateChanged},
    }};
    for (const auto& [property, signal] : signalOf) {
        if (ModelChanges::contains(changed, property)) {
            emit(this->*signal)();
        }
    }
    emit this->changed();
}

// An empty result leaves the current message as it is, so a successful action never dismisses an
// alert already shown.
void AppModel::showError(std::optional<QString> message)
{
    if (message) {
        setErrorMessage(std::move(message));
    }
}

void AppModel::setErrorMessage(std::optional<QString> message)
{
    const ModelChanges::Scope scope(changes_);
    changes_.assign(errorMessage_, std::move(message), ModelProperty::errorMessage);
}

// The batch and the receipt are cleared in one scope, so views never see results without a receipt
// or the other way round.
void AppModel::resetRunState()
{
    const ModelChanges::Scope scope(changes_);
    batch_.clear();
    receipt_.forget();
}

void AppModel::selectSpec(const std::string& id)
{
    // Selecting the spec that is already selected keeps the shown results.
    if (!batch_.isIdle() || selectedSpecID() == id) {
        return;
    }
    const ModelChanges::Scope scope(changes_);
    specs_.select(id);
    resetRunState();
    // The status line is emptied here, which resetRunState alone leaves in place.
    batch_.setProgressText(QString());
    batch_.clearCurrentFileName();
}

void AppModel::showSpecDetail(const std::string& id)
{
    if (!batch_.isIdle()) {
        return;
    }
    const ModelChanges::Scope scope(changes_);
    // The detail screen opens even when selectSpec returned early because the spec was already
    // selected.
    selectSpec(id);
    specs_.setDetailID(id);
}

void AppModel::importSpec()
{
    showError(specs_.importSpec(batch_.isIdle()));
}

void AppModel::replaceLocalSpec()
{
    const ModelChanges::Scope scope(changes_);
    // Both resolutions differ only in policy: overwrite replaces the listed spec with that id,
    // while copy keeps both.
    showError(specs_.resolvePendingImport(SpecLibrary::DuplicatePolicy::overwrite, batch_.isIdle()));
}

void AppModel::saveImportAsCopy()
{
    const ModelChanges::Scope scope(changes_);
    showError(specs_.resolvePendingImport(SpecLibrary::DuplicatePolicy::copy, batch_.isIdle()));
}

void AppModel::exportSpec()
{
    showError(specs_.exportSpec());
}

void AppModel::applyIntakeChange(const FileIntakeChange& change)
{
    // Asked again: the state may have changed while a dialog was open.
    if (!canChangeFiles()) {
        return;
    }
    const ModelChanges::Scope scope(changes_);
    // Steps run in a fixed order: reset, new intake, status line, file name, error. Each step runs
    // only when its field is present.
    if (change.resetsRunState) {
        resetRunState();
    }
    if (change.intake) {
        files_.take(*change.intake);
    }
    if (change.progressText) {
        batch_.setProgressText(QString::fromStdString(*change.progressText));
    }
    if (change.clearsCurrentFileName) {
        batch_.clearCurrentFileName();
    }
    if (change.errorMessage) {
        setErrorMessage(QString::fromStdString(*change.errorMessage));
    }
}

void AppModel::chooseFolder()
{
    if (!canChangeFiles()) {
        return;
    }
    const auto chosen = files_.askForFolder();
    // Only the first chosen folder is used. An empty choice means the dialog was cancelled.
    if (!chosen.empty() && canChangeFiles()) {
        applyIntakeChange(files_.addFolder(chosen.front()));
    }
}

void AppModel::addFiles()
{
    if (!canChangeFiles()) {
        return;
    }
    const auto chosen = files_.askForFiles();
    if (!chosen.empty()) {
        addItems(chosen);
    }
}

void AppModel::addItems(const std::vector<std::filesystem::path>& items)
{
    if (canChangeFiles()) {
        applyIntakeChange(files_.addItems(items));
    }
}

void AppModel::addDroppedURLs(const QList<QUrl>& urls)
{
    // Nothing is added when no URL is a local file.
    const auto items = FileList::localFiles(urls);
    if (!items.empty()) {
        addItems(items);
    }
}

void AppModel::removeFile(const std::filesystem::path& file)
{
    if (canChangeFiles()) {
        applyIntakeChange(files_.removeFile(file));
    }
}

void AppModel::removeAllFiles()
{
    if (canChangeFiles()) {
        // The change comes from FileGatherer, not from files_, so the list is emptied whatever
        // files_ holds.
        applyIntakeChange(FileGatherer::removeAllFiles());
    }
}

bool AppModel::canRunCheck() const
{
    return batch_.isIdle() && selectedSpec().has_value() && !files().empty();
}

void AppModel::runCheck()
{
    if (!canRunCheck()) {
        return;
    }
    const ModelChanges::Scope scope(changes_);
    // The spec and the paths are copied before the reset and the closing of the detail screen, so
    // the batch runs on the state as it was when the check was asked for.
    const Spec spec = *selectedSpec();
    std::vector<std::filesystem::path> paths = files();
    specs_.setDetailID(std::nullopt);
    resetRunState();
    batch_.start(spec, std::move(paths));
}

void AppModel::startOver()
{
    // Allowed while results are shown, but not during a run.
    if (batch_.isRunning()) {
        return;
    }
    const ModelChanges::Scope scope(changes_);
    resetRunState();
    // The status line is rebuilt from the file list that stays, replacing the batch's last line.
    batch_.setProgressText(QString::fromStdString(FileGatherer::statusLine(files_.intake())));
    batch_.clearCurrentFileName();
}

std::optional<FileCheckResult> AppModel::selectedResult() const
{
    const auto& id = selectedResultID();
    if (!id) {
        return std::nullopt;
    }
    // A linear search by path. An id whose result is gone yields nothing rather than a stale
    // result.
    const auto found = std::find_if(results().begin(), results().end(),
                                    [&](const FileCheckResult& result) { return result.path == *id; });
    if (found == results().end()) {
        return std::nullopt;
    }
    return *found;
}

bool AppModel::isListed(const FileCheckResult& result, const std::optional<RuleID>& filter)
{
    if (!filter) {
        return true;
    }
    // A result with no outcome for the filtered rule is hidden, as is one whose outcome has any
    // other status.
    const auto outcome = result.outcome(*filter);
    return outcome && (outcome->status == RuleStatus::fail || outcome->status == RuleStatus::warning ||
                       outcome->status == RuleStatus::undetermined);
}

void AppModel::exportReceipt()
{
    // canExportReceipt guarantees that both the summary and the spec are present before they are
    // dereferenced.
    if (canExportReceipt()) {
        showError(receipt_.exportReceipt(*batch_.summary(), *batch_.spec()));
    }
}

} // namespace pallowmere
