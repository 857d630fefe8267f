#pragma once

#include "updates/AvailableUpdate.h"
#include "updates/UpdatePanel.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace pallowmere {

// What the application model sees of the update checker. Main thread only.
class AbstractUpdateChecker : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The available update unless its version was skipped.
    virtual std::optional<AvailableUpdate> visibleUpdate() const = 0;
    // The stored update while it is still newer than the running version, skipped or not.
    virtual std::optional<AvailableUpdate> availableUpdate() const = 0;
    // The feed version of the last successful check.
    virtual std::optional<QString> lastCheckedVersion() const = 0;
    virtual QString currentVersion() const = 0;
    // None while the panel is closed.
    virtual std::optional<UpdatePanel> panel() const = 0;
    // A check, automatic or manual, is running.
    virtual bool isChecking() const = 0;
    virtual bool isManualCheckRunning() const = 0;

    // The check at launch and the check the user asked for. done runs when the check has ended, or at
    // once when the request is refused because a check already runs.
    virtual void checkAutomatically(std::function<void()> done = {}) = 0;
    virtual void checkNow(std::function<void()> done = {}) = 0;
    // Opens the panel with the remembered result.
    virtual void showStatus() = 0;
    virtual void dismissPanel() = 0;
    // Skips the update's version and closes the panel.
    virtual void skip(const AvailableUpdate& update) = 0;

signals:
    // After every operation that assigned the observable state, even when no value changed.
    void changed();
};

} // namespace pallowmere
