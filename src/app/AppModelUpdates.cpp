/*
 * Gives the views an optional UpdateChecker. Every query and action delegates to the checker when
 * there is one. Without it they fall back to no update, not checking, the build version, or doing
 * nothing. A skipped update is still available but no longer visible, and updateStatusText and
 * isSkipped both read that difference.
 */
#include "app/AppModel.h"
#include "updates/UpdateChecker.h"

namespace pallowmere {
namespace {

// The address with one more path segment, a "/" put in only where the path lacks one; query and
// fragment stay.
QUrl withPathSegment(QUrl url, const QString& segment)
{
    // For example, the paths "/app" and "/app/" both become "/app/changelog"; the query and
    // fragment are untouched because only the path is set.
    QString path = url.path(QUrl::FullyEncoded);
    if (!path.endsWith(u'/')) {
        path += u'/';
    }
    url.setPath(path + segment, QUrl::TolerantMode);
    return url;
}

} // namespace

std::optional<AvailableUpdate> AppModel::visibleUpdate() const
{
    return updateChecker_ ? updateChecker_->visibleUpdate() : std::nullopt;
}

std::optional<AvailableUpdate> AppModel::availableUpdate() const
{
    return updateChecker_ ? updateChecker_->availableUpdate() : std::nullopt;
}

std::optional<UpdatePanel> AppModel::updatePanel() const
{
    return updateChecker_ ? updateChecker_->panel() : std::nullopt;
}

bool AppModel::hasVisibleUpdate() const
{
    return visibleUpdate().has_value();
}

bool AppModel::isManualUpdateCheckRunning() const
{
    // Both must hold: a check that is running but not manual reads as false.
    return updateChecker_ && updateChecker_->isChecking() && updateChecker_->isManualCheckRunning();
}

QString AppModel::appVersion() const
{
    // Without a checker, the build's own version is shown.
    return updateChecker_ ? updateChecker_->currentVersion() : UpdateChecker::buildVersion();
}

QString AppModel::updateStatusText() const
{
    if (!updateChecker_) {
        return QStringLiteral("Not available");
    }
    const auto available = updateChecker_->availableUpdate();
    if (!available) {
        // With no update known, the text is "Up to date" once a check has recorded a version, and
        // "Not checked" before that.
        return updateChecker_->lastCheckedVersion() ? QStringLiteral("Up to date")
                                                    : QStringLiteral("Not checked");
    }
    // For example, a version 2.1 that the user skipped reads "Update available (2.1) · Skipped".
    QString status = QStringLiteral("Update available (") + available->version + u')';
    if (!updateChecker_->visibleUpdate()) {
        status += QStringLiteral(" · Skipped");
    }
    return status;
}

void AppModel::checkForUpdatesNow(std::function<void()> done)
{
    if (!updateChecker_) {
        // The callback still runs without a checker, so a caller waiting on it is not left
        // hanging.
        if (done) {
            done();
        }
        return;
    }
    updateChecker_->checkNow(std::move(done));
}

void AppModel::showUpdateStatus()
{
    if (updateChecker_) {
        updateChecker_->showStatus();
    }
}

void AppModel::dismissUpdatePanel()
{
    if (updateChecker_) {
        updateChecker_->dismissPanel();
    }
}

void AppModel::skipUpdate(const AvailableUpdate& update)
{
    if (updateChecker_) {
        updateChecker_->skip(update);
    }
}

bool AppModel::isSkipped(const AvailableUpdate& update) const
{
    if (!updateChecker_) {
        return false;
    }
    const auto available = updateChecker_->availableUpdate();
    // True only when the update is the currently available version and that version is hidden.
    return available && available->version == update.version && !updateChecker_->visibleUpdate();
}

bool AppModel::openDownload(const AvailableUpdate& update)
{
    // Returns whatever the desktop reports for opening the URL.
    return desktop_->openURL(update.downloadURL);
}

void AppModel::openWhatsNew(const AvailableUpdate& update)
{
    if (update.productURL) {
        desktop_->openURL(withPathSegment(*update.productURL, QStringLiteral("changelog")));
    }
}

} // namespace pallowmere
