#pragma once

#include "updates/AbstractUpdateChecker.h"
#include "updates/FeedEndpoint.h"
#include "updates/FeedTransport.h"
#include "updates/UpdatePreferences.h"

#include <QString>

#include <memory>
#include <optional>
#include <set>

namespace pallowmere {

// Knows whether a newer Pallowmere exists: fetches the feed when asked, remembers the last successful
// result and the skipped versions, and holds the update panel's state. Never downloads anything.
class UpdateChecker final : public AbstractUpdateChecker
{
    Q_OBJECT

public:
    static const QString failedCheckMessage;
    static const QString notCheckedYetMessage;

    // currentVersion none: the version this build was made as, or "0" when it has none.
    UpdateChecker(UpdatePreferences preferences, std::optional<QString> currentVersion,
                  std::unique_ptr<FeedTransport> transport, FeedEndpoint endpoint = FeedEndpoint::maker(),
                  QObject* parent = nullptr);
    ~UpdateChecker() override;

    // The production checker: the user's preferences and the network.
    static std::unique_ptr<UpdateChecker> makeDefault();
    static QString buildVersion();

    std::optional<AvailableUpdate> visibleUpdate() const override;
    std::optional<AvailableUpdate> availableUpdate() const override;
    std::optional<QString> lastCheckedVersion() const override;
    QString currentVersion() const override;
    std::optional<UpdatePanel> panel() const override;
    bool isChecking() const override;
    bool isManualCheckRunning() const override;

    void checkAutomatically(std::function<void()> done = {}) override;
    void checkNow(std::function<void()> done = {}) override;
    void showStatus() override;
    void dismissPanel() override;
    void skip(const AvailableUpdate& update) override;

private:
    // Who asked for a check: launch, or the user.
    enum class Trigger
    {
        automatic,
        manual,
    };

    struct ActiveCheck
    {
        quint64 id = 0;
        Trigger trigger = Trigger::automatic;
    };

    void check(Trigger trigger, std::function<void()> done);
    void completeCheck(quint64 id, Trigger trigger, const FeedFetchResult& result);
    void failCheck(quint64 id, Trigger trigger, const QString& reason);
    // Ends the running check when it is the one with this id.
    void finishCheck(quint64 id);
    bool isActive(quint64 id) const;

    UpdatePreferences preferences_;
    QString currentVersion_;
    std::unique_ptr<FeedTransport> transport_;
    FeedEndpoint endpoint_;

    std::optional<UpdatePanel> panel_;
    bool isChecking_ = false;
    std::optional<UpdatePreferences::LastSuccessfulCheck> stored_;
    std::set<QString> skippedVersions_;
    std::optional<ActiveCheck> activeCheck_;
    quint64 lastCheckID_ = 0;
};

} // namespace pallowmere
