#pragma once

#include "app/DesktopServices.h"
#include "updates/AbstractUpdateChecker.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pallowmere {

// The update checker as the views see it, and the links an update offers. Without a checker every
// state is empty and every request does nothing.
class UpdateStatus
{
public:
    UpdateStatus(std::shared_ptr<AbstractUpdateChecker> checker, std::shared_ptr<DesktopServices> desktop);

    AbstractUpdateChecker* checker() const { return checker_.get(); }

    std::optional<AvailableUpdate> visibleUpdate() const;
    std::optional<AvailableUpdate> availableUpdate() const;
    std::optional<UpdatePanel> panel() const;
    bool isManualCheckRunning() const;
    QString appVersion() const;
    // "Not available", "Not checked", "Up to date", "Update available (2.4.0)" with " · Skipped" after
    // it when that version was skipped.
    QString statusText() const;
    // Whether the update is the available one and its version was skipped.
    bool isSkipped(const AvailableUpdate& update) const;

    // The check the user asked for; done runs when it has ended, at once without a checker.
    void checkNow(std::function<void()> done);
    // The launch check; it keeps the checker until it ends, also when the model goes first.
    void checkAutomatically();
    void showStatus();
    void dismissPanel();
    void skip(const AvailableUpdate& update);
    // Asks the desktop to open the download address; whether it took the request.
    bool openDownload(const AvailableUpdate& update);
    // Opens "changelog" under the product page, when the update has one.
    void openWhatsNew(const AvailableUpdate& update);

private:
    std::shared_ptr<AbstractUpdateChecker> checker_;
    std::shared_ptr<DesktopServices> desktop_;
};

} // namespace pallowmere
