#include "app/AppModel.h"

#include "app/AppEnvironment.h"
#include "base/NumberText.h"
#include "specs/SpecValidationError.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <array>
#include <exception>
#include <utility>

namespace pallowmere {
namespace {

// Keeps a checker alive while it is a child of the application.
class CheckerHolder final : public QObject
{
public:
    explicit CheckerHolder(std::shared_ptr<AbstractUpdateChecker> checker)
        : QObject(QCoreApplication::instance())
        , checker_(std::move(checker))
    {}

private:
    std::shared_ptr<AbstractUpdateChecker> checker_;
};

QString text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

QString integerText(std::int64_t value)
{
    return text(NumberText::integer(value));
}

void startLaunchUpdateCheck(const std::shared_ptr<AbstractUpdateChecker>& checker)
{
    // The check holds its checker until it ends, so that its result is stored also when the model
    // is gone first. The holder is released from the event loop, never inside the checker's own call,
    // and goes with the application when the check never ends.
    auto* holder = new CheckerHolder(checker);
    checker->checkAutomatically([holder = QPointer<QObject>(holder)] {
        if (holder) {
            holder->deleteLater();
        }
    });
}

std::optional<Spec> specWithID(const std::vector<Spec>& specs, const std::optional<std::string>& id)
{
    if (!id) {
        return std::nullopt;
    }
    const auto found =
        std::find_if(specs.begin(), specs.end(), [&](const Spec& spec) { return spec.id == *id; });
    if (found == specs.end()) {
        return std::nullopt;
    }
    return *found;
}

} // namespace

const QString AppModel::folderAccessDeniedMessage =
    QString::fromUtf8(FileGatherer::folderAccessDeniedMessage);
const QString AppModel::partialFolderAccessMessage =
    QString::fromUtf8(FileGatherer::partialFolderAccessMessage);
const QString AppModel::scopeDisclaimer =
    QStringLiteral("Only the rules in this spec were checked, and only for the files listed above. This does "
                   "not guarantee acceptance by the receiving party.");

QString AppModel::specErrorText(const std::exception& error)
{
    if (const auto* validation = dynamic_cast<const SpecValidationError*>(&error)) {
        return text(validation->userMessage());
    }
    return QString::fromUtf8(error.what());
}

AppModel::Publication::Publication(AppModel& model)
    : model_(model)
{
    ++model_.publicationDepth_;
}

AppModel::Publication::~Publication()
{
    if (--model_.publicationDepth_ == 0) {
        model_.publishChanges();
    }
}

AppModel::AppModel(AppModelDependencies dependencies, QObject* parent)
    : QObject(parent)
    , desktop_(std::move(dependencies.desktop))
    , openFileChooser_(std::move(dependencies.openFileChooser))
    , saveLocationChooser_(std::move(dependencies.saveLocationChooser))
    , receiptSettings_(dependencies.receiptSettings ? std::move(dependencies.receiptSettings)
                                                    : AppEnvironment::makeReceiptSettings())
    , updateChecker_(dependencies.updateChecker ? std::move(dependencies.updateChecker)
                                                : AppEnvironment::makeUpdateChecker())
    , fileGatherer_(dependencies.fileSystem ? std::move(dependencies.fileSystem)
                                            : std::make_shared<LocalFileSystemProbe>())
    , startCheckRun_(dependencies.startCheckRun ? std::move(dependencies.startCheckRun) : startEngineRun)
    , clock_(dependencies.clock ? std::move(dependencies.clock)
                                : [] { return std::chrono::steady_clock::now(); })
    , deferredPublication_(dependencies.deferredPublication ? std::move(dependencies.deferredPublication)
                                                            : std::make_unique<TimerDeferredCall>())
{
    Q_ASSERT(desktop_ && openFileChooser_ && saveLocationChooser_);

    {
        // Nothing can observe the model yet; these signals reach no one.
        const Publication publication(*this);
        loadSpecLibrary(std::move(dependencies.specLibrary), dependencies.makeSpecStore
                                                                 ? dependencies.makeSpecStore
                                                                 : AppEnvironment::makeSpecStore);
    }

    connect(updateChecker_.get(), &AbstractUpdateChecker::changed, this, [this] {
        const Publication publication(*this);
        markChanged(Property::updateState);
    });
    // The context drops the launch check when the model is gone before the event loop gets to it.
    QTimer::singleShot(0, this, [this] {
        if (updateChecker_) {
            startLaunchUpdateCheck(updateChecker_);
        }
    });
}

AppModel::~AppModel() = default;

void AppModel::loadSpecLibrary(std::unique_ptr<SpecLibrary> given,
                               const std::function<std::unique_ptr<SpecCustomizationStore>()>& makeStore)
{
    std::optional<QString> loadError;
    if (given) {
        specLibrary_ = std::move(given);
    } else {
        try {
            specLibrary_ = std::make_unique<SpecLibrary>(makeStore());
        } catch (const std::exception& error) {
            loadError = specErrorText(error);
            // Saved user specs still load without the built-in ones.
            specLibrary_ = std::make_unique<SpecLibrary>(std::vector<Spec>{}, makeStore());
        }
    }

    assign(specs_, specLibrary_->specs(), Property::specs);
    assign(selectedSpecID_, specs_.empty() ? std::nullopt : std::optional(specs_.front().id),
           Property::selectedSpecID);
    // Only one text at start: a load error hides every warning, and only the first warning shows.
    if (loadError) {
        assign(errorMessage_, std::move(loadError), Property::errorMessage);
    } else if (!specLibrary_->loadWarnings().empty()) {
        assign(errorMessage_, std::optional(text(specLibrary_->loadWarnings().front())),
               Property::errorMessage);
    }
}

void AppModel::markChanged(Property property)
{
    Q_ASSERT(publicationDepth_ > 0);
    changedProperties_ |= 1U << static_cast<unsigned>(property);
}

void AppModel::publishChanges()
{
    static constexpr std::array<void (AppModel::*)(), 21> signalOf{
        &AppModel::specsChanged,
        &AppModel::selectedSpecIDChanged,
        &AppModel::folderPathChanged,
        &AppModel::filesChanged,
        &AppModel::resultsChanged,
        &AppModel::summaryChanged,
        &AppModel::isRunningChanged,
        &AppModel::progressTextChanged,
        &AppModel::currentFileNameChanged,
        &AppModel::runTotalChanged,
        &AppModel::runCompletedChanged,
        &AppModel::errorMessageChanged,
        &AppModel::selectedResultIDChanged,
        &AppModel::ruleFilterChanged,
        &AppModel::lastReceiptPathChanged,
        &AppModel::specDetailIDChanged,
        &AppModel::pendingSpecImportChanged,
        &AppModel::skippedItemCountChanged,
        &AppModel::omittedByLimitCountChanged,
        &AppModel::includeSubfoldersChanged,
        &AppModel::updateStateChanged,
    };
    static_assert(signalOf.size() == static_cast<std::size_t>(Property::updateState) + 1);

    // Taken first: a slot may start another operation, which publishes its own changes.
    const unsigned changed = std::exchange(changedProperties_, 0);
    if (changed == 0) {
        return;
    }
    for (std::size_t index = 0; index < signalOf.size(); ++index) {
        if ((changed & (1U << index)) != 0) {
            emit(this->*signalOf[index])();
        }
    }
    emit this->changed();
}

void AppModel::setErrorMessage(std::optional<QString> message)
{
    const Publication publication(*this);
    assign(errorMessage_, std::move(message), Property::errorMessage);
}

void AppModel::setSelectedResultID(std::optional<std::filesystem::path> id)
{
    const Publication publication(*this);
    assign(selectedResultID_, std::move(id), Property::selectedResultID);
}

void AppModel::setRuleFilter(std::optional<RuleID> rule)
{
    const Publication publication(*this);
    assign(ruleFilter_, rule, Property::ruleFilter);
}

void AppModel::setIncludeSubfolders(bool include)
{
    const Publication publication(*this);
    assign(includeSubfolders_, include, Property::includeSubfolders);
}

std::optional<Spec> AppModel::selectedSpec() const
{
    return specWithID(specs_, selectedSpecID_);
}

bool AppModel::canRunCheck() const
{
    return !isRunning_ && !summary_ && selectedSpec().has_value() && !files_.empty();
}

std::vector<FileCheckResult> AppModel::filteredResults() const
{
    if (!ruleFilter_) {
        return results_;
    }
    std::vector<FileCheckResult> shown;
    for (const FileCheckResult& result : results_) {
        if (passesRuleFilter(result, *ruleFilter_)) {
            shown.push_back(result);
        }
    }
    return shown;
}

bool AppModel::passesRuleFilter(const FileCheckResult& result, RuleID rule)
{
    const auto outcome = result.outcome(rule);
    return outcome && (outcome->status == RuleStatus::fail || outcome->status == RuleStatus::warning ||
                       outcome->status == RuleStatus::undetermined);
}

std::optional<FileCheckResult> AppModel::selectedResult() const
{
    if (!selectedResultID_) {
        return std::nullopt;
    }
    const auto found = std::find_if(results_.begin(), results_.end(), [&](const FileCheckResult& result) {
        return result.path == *selectedResultID_;
    });
    if (found == results_.end()) {
        return std::nullopt;
    }
    return *found;
}

double AppModel::progressFraction() const
{
    if (runTotal_ <= 0) {
        return 0;
    }
    return std::min(static_cast<double>(runCompleted_) / runTotal_, 1.0);
}

QString AppModel::progressLabel() const
{
    return progressLabel(runCompleted_, runTotal_);
}

QString AppModel::progressLabel(int completed, int total)
{
    const int done = std::min(std::max(total, 0), std::max(completed, 0));
    const QString left = total == done + 1
                             ? QStringLiteral("1 file left")
                             : integerText(std::max(std::int64_t{total} - done, std::int64_t{0})) +
                                   QStringLiteral(" files left");
    return QStringLiteral("Checking ") + integerText(done) + QStringLiteral(" of ") + integerText(total) +
           QStringLiteral(" — ") + left;
}

std::optional<Spec> AppModel::detailSpec() const
{
    return specWithID(specs_, specDetailID_);
}

void AppModel::showSpecDetail(const std::string& id)
{
    if (isRunning_ || summary_) {
        return;
    }
    const Publication publication(*this);
    selectSpec(id);
    assign(specDetailID_, std::optional(id), Property::specDetailID);
}

void AppModel::closeSpecDetail()
{
    const Publication publication(*this);
    assign(specDetailID_, std::optional<std::string>(), Property::specDetailID);
}

void AppModel::updateThreshold(RuleID ruleID, const RuleParams& params)
{
    const auto spec = detailSpec();
    if (!spec) {
        return;
    }
    specLibrary_->updateThreshold(spec->id, ruleID, params);
    const Publication publication(*this);
    assign(specs_, specLibrary_->specs(), Property::specs);
}

void AppModel::restoreRule(RuleID ruleID)
{
    const auto spec = detailSpec();
    if (!spec) {
        return;
    }
    specLibrary_->restoreRule(spec->id, ruleID);
    const Publication publication(*this);
    assign(specs_, specLibrary_->specs(), Property::specs);
}

void AppModel::selectSpec(const std::string& id)
{
    if (isRunning_ || summary_ || selectedSpecID_ == id) {
        return;
    }
    const Publication publication(*this);
    assign(selectedSpecID_, std::optional(id), Property::selectedSpecID);
    resetRunState();
    assign(progressText_, QString(), Property::progressText);
    assign(currentFileName_, QString(), Property::currentFileName);
}

void AppModel::resetRunState()
{
    const Publication publication(*this);
    assign(results_, {}, Property::results);
    assign(summary_, {}, Property::summary);
    runSpec_.reset();
    assign(selectedResultID_, {}, Property::selectedResultID);
    assign(ruleFilter_, {}, Property::ruleFilter);
    assign(lastReceiptPath_, {}, Property::lastReceiptPath);
    pendingResults_.clear();
    deferredPublication_->stop();
    assign(runTotal_, 0, Property::runTotal);
    assign(runCompleted_, 0, Property::runCompleted);
}

} // namespace pallowmere
