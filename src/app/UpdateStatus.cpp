#include "app/UpdateStatus.h"

#include "updates/UpdateChecker.h"

#include <QCoreApplication>
#include <QPointer>

#include <utility>

namespace pallowmere {
namespace {

// The address with one more path segment, a "/" put in only where the path lacks one; query and
// fragment stay.
QUrl withPathSegment(QUrl url, const QString& segment)
{
    QString path = url.path(QUrl::FullyEncoded);
    if (!path.endsWith(u'/')) {
        path += u'/';
    }
    url.setPath(path + segment, QUrl::TolerantMode);
    return url;
}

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

} // namespace

UpdateStatus::UpdateStatus(std::shared_ptr<AbstractUpdateChecker> checker,
                           std::shared_ptr<DesktopServices> desktop)
    : checker_(std::move(checker))
    , desktop_(std::move(desktop))
{}

std::optional<AvailableUpdate> UpdateStatus::visibleUpdate() const
{
    return checker_ ? checker_->visibleUpdate() : std::nullopt;
}

std::optional<AvailableUpdate> UpdateStatus::availableUpdate() const
{
    return checker_ ? checker_->availableUpdate() : std::nullopt;
}

std::optional<UpdatePanel> UpdateStatus::panel() const
{
    return checker_ ? checker_->panel() : std::nullopt;
}

bool UpdateStatus::isManualCheckRunning() const
{
    return checker_ && checker_->isChecking() && checker_->isManualCheckRunning();
}

QString UpdateStatus::appVersion() const
{
    return checker_ ? checker_->currentVersion() : UpdateChecker::buildVersion();
}

QString UpdateStatus::statusText() const
{
    if (!checker_) {
        return QStringLiteral("Not available");
    }
    const auto available = checker_->availableUpdate();
    if (!available) {
        return checker_->lastCheckedVersion() ? QStringLiteral("Up to date") : QStringLiteral("Not checked");
    }
    QString status = QStringLiteral("Update available (") + available->version + u')';
    if (!checker_->visibleUpdate()) {
        status += QStringLiteral(" · Skipped");
    }
    return status;
}

bool UpdateStatus::isSkipped(const AvailableUpdate& update) const
{
    if (!checker_) {
        return false;
    }
    const auto available = checker_->availableUpdate();
    return available && available->version == update.version && !checker_->visibleUpdate();
}

void UpdateStatus::checkNow(std::function<void()> done)
{
    if (checker_) {
        checker_->checkNow(std::move(done));
    } else if (done) {
        done();
    }
}

void UpdateStatus::checkAutomatically()
{
    if (!checker_) {
        return;
    }
    // The check holds its checker until it ends, so that its result is stored also when the model
    // is gone first. The holder is released from the event loop, never inside the checker's own call,
    // and goes with the application when the check never ends.
    auto* holder = new CheckerHolder(checker_);
    checker_->checkAutomatically([holder = QPointer<QObject>(holder)] {
        if (holder) {
            holder->deleteLater();
        }
    });
}

void UpdateStatus::showStatus()
{
    if (checker_) {
        checker_->showStatus();
    }
}

void UpdateStatus::dismissPanel()
{
    if (checker_) {
        checker_->dismissPanel();
    }
}

void UpdateStatus::skip(const AvailableUpdate& update)
{
    if (checker_) {
        checker_->skip(update);
    }
}

bool UpdateStatus::openDownload(const AvailableUpdate& update)
{
    return desktop_->openURL(update.downloadURL);
}

void UpdateStatus::openWhatsNew(const AvailableUpdate& update)
{
    if (update.productURL) {
        desktop_->openURL(withPathSegment(*update.productURL, QStringLiteral("changelog")));
    }
}

} // namespace pallowmere
