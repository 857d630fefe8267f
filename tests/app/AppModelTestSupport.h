#pragma once

#include "app/AppModel.h"
#include "app/DefaultsReceiptSettingsStore.h"
#include "app/DeferredCall.h"
#include "app/FileSystemProbe.h"
#include "receipts/ReceiptExporter.h"
#include "specs/SpecCustomizationStoreError.h"
#include "specs/SpecLoader.h"
#include "updates/MemoryDefaultsStore.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace pallowmere {

// Takes the files a test lists as regular files, so they need not exist; asks the wrapped probe about
// everything else.
class ListedFilesProbe final : public FileSystemProbe
{
public:
    ListedFilesProbe(std::shared_ptr<const FileSystemProbe> probe,
                     std::shared_ptr<const std::set<std::filesystem::path>> listed)
        : probe_(std::move(probe))
        , listed_(std::move(listed))
    {}

    bool isFolder(const std::filesystem::path& path) const override
    {
        return !listed_->contains(path) && probe_->isFolder(path);
    }
    bool isRegularFile(const std::filesystem::path& path) const override
    {
        return listed_->contains(path) || probe_->isRegularFile(path);
    }
    std::optional<std::vector<Entry>> entries(const std::filesystem::path& folder) const override
    {
        return probe_->entries(folder);
    }

private:
    std::shared_ptr<const FileSystemProbe> probe_;
    std::shared_ptr<const std::set<std::filesystem::path>> listed_;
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
    // How many connections listen to the checker's changes.
    int followers() const { return receivers(SIGNAL(changed())); }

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

// Records the addresses it is asked to open and the files to show, and answers as told.
class RecordingDesktopServices final : public DesktopServices
{
public:
    bool openURL(const QUrl& url) override
    {
        opened.push_back(url);
        return accepts;
    }
    void showInFolder(const std::filesystem::path& file) override { shownInFolder.push_back(file); }

    std::vector<QUrl> opened;
    bool accepts = true;
    std::vector<std::filesystem::path> shownInFolder;
};

// Answers each open dialog with the next of its answers, then as cancelled; records the requests.
class ScriptedOpenFileChooser final : public OpenFileChooser
{
public:
    std::vector<std::filesystem::path> chooseToOpen(const OpenFileRequest& request) override
    {
        requests.push_back(request);
        if (answers.empty()) {
            return {};
        }
        auto answer = std::move(answers.front());
        answers.pop_front();
        if (whileOpen) {
            whileOpen();
        }
        return answer;
    }

    std::deque<std::vector<std::filesystem::path>> answers;
    // What happens while the dialog is open.
    std::function<void()> whileOpen;
    std::vector<OpenFileRequest> requests;
};

// Answers every save dialog with its answer (cancelled when none); records the requests.
class ScriptedSaveLocationChooser final : public SaveLocationChooser
{
public:
    std::optional<std::filesystem::path> chooseSaveLocation(const SaveLocationRequest& request) override
    {
        requests.push_back(request);
        return answer;
    }

    std::optional<std::filesystem::path> answer;
    std::vector<SaveLocationRequest> requests;
};

// The engine of a model test: each run's events come when the test sends them.
class FakeEngine
{
public:
    struct Run
    {
        Spec spec;
        std::vector<std::filesystem::path> files;
        std::deque<CheckEvent> waiting;
        std::function<void()> ready; // empty once the model has ended the run
    };

    // Queues the event and tells the model, as the engine's batch thread does.
    void send(CheckEvent event, std::size_t run = 0)
    {
        Run& target = *runs.at(run);
        target.waiting.push_back(std::move(event));
        if (target.ready) {
            target.ready();
        }
    }
    bool isEnded(std::size_t run = 0) const { return !runs.at(run)->ready; }

    CheckRunStarter starter()
    {
        return
            [this](const Spec& spec, std::vector<std::filesystem::path> files, std::function<void()> ready) {
                runs.push_back(std::make_shared<Run>(Run{spec, std::move(files), {}, std::move(ready)}));
                return std::make_unique<FakeCheckRun>(runs.back());
            };
    }

    std::vector<std::shared_ptr<Run>> runs;

private:
    class FakeCheckRun final : public CheckRun
    {
    public:
        explicit FakeCheckRun(std::shared_ptr<Run> run)
            : run_(std::move(run))
        {}
        ~FakeCheckRun() override { run_->ready = {}; }

        std::optional<CheckEvent> tryNext() override
        {
            if (run_->waiting.empty()) {
                return std::nullopt;
            }
            auto event = std::move(run_->waiting.front());
            run_->waiting.pop_front();
            return event;
        }

    private:
        std::shared_ptr<Run> run_;
    };
};

// Monotonic time that moves only when the test says.
struct FakeClock
{
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};

    void advance(std::chrono::milliseconds step) { now += step; }
};

// A deferred call that the test makes by hand.
class ManualDeferredCall final : public DeferredCall
{
public:
    struct State
    {
        std::function<void()> call;
        std::chrono::milliseconds delay{};
        int starts = 0;
    };

    explicit ManualDeferredCall(std::shared_ptr<State> state)
        : state_(std::move(state))
    {}
    ~ManualDeferredCall() override { state_->call = {}; }

    void start(std::chrono::milliseconds delay, std::function<void()> call) override
    {
        state_->call = std::move(call);
        state_->delay = delay;
        ++state_->starts;
    }
    void stop() override { state_->call = {}; }
    bool isPending() const override { return static_cast<bool>(state_->call); }

private:
    std::shared_ptr<State> state_;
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

// An update to `version` from 1.0.0, downloaded from the product's site.
inline AvailableUpdate sampleUpdate(const QString& version, std::optional<QUrl> productURL = std::nullopt)
{
    return AvailableUpdate{version, QStringLiteral("1.0.0"),
                           QUrl(QStringLiteral("https://pallowmere.org/download/") + version),
                           std::move(productURL), std::nullopt};
}

// A file the check finished, as the engine reports it.
inline FileCheckResult finishedFile(const std::filesystem::path& path)
{
    FileCheckResult result;
    result.path = path;
    result.fileName = path.filename().string();
    result.conclusion = FileConclusion::passesThisSpec;
    return result;
}

// What a model test gives the model; the test changes what it needs before making the model.
struct AppModelFixture
{
    std::shared_ptr<FakeUpdateChecker> checker = std::make_shared<FakeUpdateChecker>();
    std::shared_ptr<RecordingDesktopServices> desktop = std::make_shared<RecordingDesktopServices>();
    std::shared_ptr<MemorySpecStore::State> specStore = std::make_shared<MemorySpecStore::State>();
    std::shared_ptr<ScriptedOpenFileChooser> openFileChooser = std::make_shared<ScriptedOpenFileChooser>();
    std::shared_ptr<ScriptedSaveLocationChooser> saveLocationChooser =
        std::make_shared<ScriptedSaveLocationChooser>();
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<ManualDeferredCall::State> deferred = std::make_shared<ManualDeferredCall::State>();
    // None: the real file system.
    std::shared_ptr<const FileSystemProbe> fileSystem;
    // Files that listFiles() lists without their being on disk.
    std::shared_ptr<std::set<std::filesystem::path>> listedFiles =
        std::make_shared<std::set<std::filesystem::path>>();
    // The receipt settings of the model made last.
    std::shared_ptr<ReceiptSettingsStore> receiptSettings;

    AppModelDependencies dependencies()
    {
        AppModelDependencies dependencies;
        dependencies.desktop = desktop;
        dependencies.openFileChooser = openFileChooser;
        dependencies.saveLocationChooser = saveLocationChooser;
        dependencies.updateChecker = checker;
        dependencies.makeSpecStore = [state = specStore] {
            ++state->storesMade;
            return std::make_unique<MemorySpecStore>(state);
        };
        receiptSettings =
            std::make_shared<DefaultsReceiptSettingsStore>(std::make_shared<MemoryDefaultsStore>());
        dependencies.receiptSettings = receiptSettings;
        dependencies.fileSystem = std::make_shared<ListedFilesProbe>(
            fileSystem ? fileSystem : std::make_shared<LocalFileSystemProbe>(), listedFiles);
        dependencies.startCheckRun = engine->starter();
        dependencies.clock = [clock = clock] { return clock->now; };
        dependencies.deferredPublication = std::make_unique<ManualDeferredCall>(deferred);
        return dependencies;
    }

    // The fakes at the edges, but the production engine, clock and deferred publication: for whole
    // runs over real files.
    AppModelDependencies productionRunDependencies()
    {
        AppModelDependencies production = dependencies();
        production.startCheckRun = {};
        production.clock = {};
        production.deferredPublication.reset();
        return production;
    }

    std::unique_ptr<AppModel> makeModel() { return std::make_unique<AppModel>(dependencies()); }

    // Makes these files, which need not exist, the model's file list, as the user would list them.
    void listFiles(AppModel& model, const std::vector<std::filesystem::path>& files)
    {
        listedFiles->insert(files.begin(), files.end());
        model.removeAllFiles();
        model.addItems(files);
        EXPECT_EQ(model.files(), files);
    }

    // Saves the shown batch's receipt at the path through the save dialog. The folder is not
    // remembered, so the next receipt asks again.
    void saveReceipt(AppModel& model, const std::filesystem::path& path)
    {
        saveLocationChooser->answer = path;
        model.exportReceipt();
        saveLocationChooser->answer.reset();
        saveLocationChooser->requests.pop_back();
        receiptSettings->remove(ReceiptExporter::outputFolderKey);
        EXPECT_EQ(model.lastReceiptPath(), path);
    }

    // Publishes each finished result of the last run as it arrives, the last one's name as the file that
    // finished last.
    void publishFinished(std::vector<FileCheckResult> results)
    {
        for (FileCheckResult& result : results) {
            // Each one after the publication interval.
            clock->advance(std::chrono::milliseconds(100));
            engine->send(CheckEvent::fileFinished(std::move(result)), engine->runs.size() - 1);
            QCoreApplication::sendPostedEvents();
        }
    }

    // Lists the results' files and runs a batch of them to its end through the fake engine, as a real
    // check would finish.
    void finishBatch(AppModel& model, std::vector<FileCheckResult> results)
    {
        std::vector<std::filesystem::path> paths;
        for (const FileCheckResult& result : results) {
            paths.push_back(result.path);
        }
        listFiles(model, paths);
        model.runCheck();
        engine->send(CheckEvent::started(static_cast<int>(results.size())), engine->runs.size() - 1);
        BatchResult batch;
        batch.files = std::move(results);
        engine->send(CheckEvent::finished(std::move(batch)), engine->runs.size() - 1);
        QCoreApplication::sendPostedEvents();
    }
};

} // namespace pallowmere
