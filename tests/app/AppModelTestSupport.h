#pragma once

#include "app/AppModel.h"
#include "app/DefaultsReceiptSettingsStore.h"
#include "specs/SpecCustomizationStoreError.h"
#include "specs/SpecLoader.h"
#include "updates/MemoryDefaultsStore.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace pallowmere {

// Test-only access to the state that the batch and file actions own.
class AppModelTestAccess
{
public:
    static void setRunning(AppModel& model, bool running)
    {
        const AppModel::Publication publication(model);
        model.assign(model.isRunning_, running, AppModel::Property::isRunning);
    }
    static void setSummary(AppModel& model, std::optional<BatchResult> summary)
    {
        const AppModel::Publication publication(model);
        model.assign(model.summary_, std::move(summary), AppModel::Property::summary);
    }
    static void setResults(AppModel& model, std::vector<FileCheckResult> results)
    {
        const AppModel::Publication publication(model);
        model.assign(model.results_, std::move(results), AppModel::Property::results);
    }
    static void setFiles(AppModel& model, std::vector<std::filesystem::path> files)
    {
        const AppModel::Publication publication(model);
        model.assign(model.files_, std::move(files), AppModel::Property::files);
    }
    static void setProgress(AppModel& model, int completed, int total, const QString& text,
                            const QString& currentFileName)
    {
        const AppModel::Publication publication(model);
        model.assign(model.runCompleted_, completed, AppModel::Property::runCompleted);
        model.assign(model.runTotal_, total, AppModel::Property::runTotal);
        model.assign(model.progressText_, text, AppModel::Property::progressText);
        model.assign(model.currentFileName_, currentFileName, AppModel::Property::currentFileName);
    }
    static void setLastReceiptPath(AppModel& model, std::filesystem::path path)
    {
        const AppModel::Publication publication(model);
        model.assign(model.lastReceiptPath_, std::optional(std::move(path)),
                     AppModel::Property::lastReceiptPath);
    }
};

// A checker whose state the test sets; it records what the model asks of it.
class FakeUpdateChecker final : public AbstractUpdateChecker
{
public:
    std::optional<AvailableUpdate> visibleUpdate() const override
    {
        return skipped ? std::nullopt : available;
    }
    std::optional<AvailableUpdate> availableUpdate() const override { return available; }
    std::optional<QString> lastCheckedVersion() const override { return lastChecked; }
    QString currentVersion() const override { return version; }
    std::optional<UpdatePanel> panel() const override { return shownPanel; }
    bool isChecking() const override { return checking; }
    bool isManualCheckRunning() const override { return manualCheck; }

    void checkAutomatically(std::function<void()> done = {}) override
    {
        ++automaticChecks;
        pendingDone = std::move(done);
    }
    void checkNow(std::function<void()> done = {}) override
    {
        ++manualChecks;
        pendingDone = std::move(done);
    }
    void showStatus() override { ++statusRequests; }
    void dismissPanel() override { ++dismissals; }
    void skip(const AvailableUpdate& update) override { skippedUpdates.push_back(update); }

    void announce() { emit changed(); }

    std::optional<AvailableUpdate> available;
    bool skipped = false;
    std::optional<QString> lastChecked;
    QString version = QStringLiteral("1.0.0");
    std::optional<UpdatePanel> shownPanel;
    bool checking = false;
    bool manualCheck = false;

    int automaticChecks = 0;
    int manualChecks = 0;
    int statusRequests = 0;
    int dismissals = 0;
    std::vector<AvailableUpdate> skippedUpdates;
    std::function<void()> pendingDone;
};

// Records the addresses it is asked to open and answers as told.
class RecordingDesktopServices final : public DesktopServices
{
public:
    bool openURL(const QUrl& url) override
    {
        opened.push_back(url);
        return accepts;
    }

    std::vector<QUrl> opened;
    bool accepts = true;
};

class CancellingSaveLocationChooser final : public SaveLocationChooser
{
public:
    std::optional<std::filesystem::path> chooseSaveLocation(const SaveLocationRequest&) override
    {
        return std::nullopt;
    }
};

// Saved spec documents in memory, shared by every store made over the same state.
class MemorySpecStore final : public SpecCustomizationStore
{
public:
    struct State
    {
        std::vector<JSONValue> saved;
        bool failSaves = false;
        int storesMade = 0;
    };

    explicit MemorySpecStore(std::shared_ptr<State> state)
        : state_(std::move(state))
    {}

    std::vector<JSONValue> load() override { return state_->saved; }
    void save(const std::vector<JSONValue>& documents) override
    {
        if (state_->failSaves) {
            throw SpecCustomizationStoreError::writeFailed("The disk is full.");
        }
        state_->saved = documents;
    }

private:
    std::shared_ptr<State> state_;
};

// A built-in spec's document under another id, as a user's import would be saved.
inline JSONValue userSpecDocument(const std::string& id)
{
    return *SpecLoader::loadBuiltInSpecs().front().raw.withString("id", id);
}

// What a model test gives the model; the test changes what it needs before making the model.
struct AppModelFixture
{
    std::shared_ptr<FakeUpdateChecker> checker = std::make_shared<FakeUpdateChecker>();
    std::shared_ptr<RecordingDesktopServices> desktop = std::make_shared<RecordingDesktopServices>();
    std::shared_ptr<MemorySpecStore::State> specStore = std::make_shared<MemorySpecStore::State>();

    AppModelDependencies dependencies()
    {
        AppModelDependencies dependencies;
        dependencies.desktop = desktop;
        dependencies.saveLocationChooser = std::make_shared<CancellingSaveLocationChooser>();
        dependencies.updateChecker = checker;
        dependencies.makeSpecStore = [state = specStore] {
            ++state->storesMade;
            return std::make_unique<MemorySpecStore>(state);
        };
        dependencies.receiptSettings =
            std::make_shared<DefaultsReceiptSettingsStore>(std::make_shared<MemoryDefaultsStore>());
        return dependencies;
    }

    std::unique_ptr<AppModel> makeModel() { return std::make_unique<AppModel>(dependencies()); }
};

} // namespace pallowmere
