/*
 * Runs update checks and keeps their results. check starts a fetch under a fresh id and marks it
 * active. completeCheck validates the answer step by step: status, host, feed, version, then
 * download address. It saves the result to the preferences and updates the panel, while failCheck
 * logs and, for a manual check, shows a failure panel. A result whose id is no longer active
 * changes no state. availableUpdate recomputes the offer from the stored check on every call, so
 * once the running version catches up, an old offer disappears.
 */
#include "updates/UpdateChecker.h"

#include "updates/NetworkFeedTransport.h"
#include "updates/UpdateFeed.h"
#include "updates/VersionComponents.h"

#include <QLoggingCategory>

namespace pallowmere {
namespace {

Q_LOGGING_CATEGORY(updatesLog, "org.pallowmere.updates")

// The checker's own failures; only ever written to the log, under their case names.
enum class UpdateError
{
    badResponse,
    badRedirect,
    badVersion,
    badDownloadURL,
};

QString errorText(UpdateError error)
{
    switch (error) {
    case UpdateError::badResponse:
        return QStringLiteral("badResponse");
    case UpdateError::badRedirect:
        return QStringLiteral("badRedirect");
    case UpdateError::badVersion:
        return QStringLiteral("badVersion");
    case UpdateError::badDownloadURL:
        return QStringLiteral("badDownloadURL");
    }
    return {};
}

// Re-serialises the URL and passes it through the same httpsURL validation that addresses fresh
// from the feed get.
std::optional<QUrl> reparsedHttpsURL(const QUrl& url)
{
    return httpsURL(url.toString(QUrl::FullyEncoded));
}

} // namespace

const QString UpdateChecker::failedCheckMessage =
    QStringLiteral("Couldn't check for updates. Try again later.");
const QString UpdateChecker::notCheckedYetMessage =
    QStringLiteral("Pallowmere hasn't checked for updates yet.");

// Relies on member order: preferences_ is declared before stored_ and skippedVersions_, so it is
// already built when they read from it.
UpdateChecker::UpdateChecker(UpdatePreferences preferences, std::optional<QString> currentVersion,
                             std::unique_ptr<FeedTransport> transport, FeedEndpoint endpoint, QObject* parent)
    : AbstractUpdateChecker(parent)
    , preferences_(std::move(preferences))
    , currentVersion_(currentVersion ? *currentVersion : buildVersion())
    , transport_(std::move(transport))
    , endpoint_(std::move(endpoint))
    , stored_(preferences_.lastSuccessfulCheck())
    , skippedVersions_(preferences_.skippedVersions())
{}

UpdateChecker::~UpdateChecker() = default;

std::unique_ptr<UpdateChecker> UpdateChecker::makeDefault()
{
    return std::make_unique<UpdateChecker>(UpdatePreferences::standard(), std::nullopt,
                                           std::make_unique<NetworkFeedTransport>());
}

QString UpdateChecker::buildVersion()
{
    const QString version = QStringLiteral(PALLOWMERE_VERSION);
    return version.isEmpty() ? QStringLiteral("0") : version;
}

std::optional<AvailableUpdate> UpdateChecker::visibleUpdate() const
{
    auto update = availableUpdate();
    // Skipping hides only that exact version string; any later version shows again.
    if (update && skippedVersions_.count(update->version) > 0) {
        return std::nullopt;
    }
    return update;
}

std::optional<AvailableUpdate> UpdateChecker::availableUpdate() const
{
    if (!stored_ || !stored_->update) {
        return std::nullopt;
    }
    const auto offered = versionComponents(stored_->version);
    const auto running = versionComponents(currentVersion_);
    // The offer must be strictly newer. Stored 2.1 while running 2.1 yields nothing, and so does a
    // version that does not parse on either side.
    if (!offered || !running || !isVersionOlder(*running, *offered)) {
        return std::nullopt;
    }
    // Stored addresses are checked again: the preferences file is outside input too.
    const auto download = reparsedHttpsURL(stored_->update->downloadURL);
    if (!download) {
        // An invalid download address drops the whole offer, while an invalid product address
        // drops only that link.
        return std::nullopt;
    }
    std::optional<QUrl> product;
    if (stored_->update->productURL) {
        product = reparsedHttpsURL(*stored_->update->productURL);
    }
    return AvailableUpdate{stored_->version, currentVersion_, *download, product, stored_->update->notes};
}

std::optional<QString> UpdateChecker::lastCheckedVersion() const
{
    if (!stored_) {
        return std::nullopt;
    }
    return stored_->version;
}

QString UpdateChecker::currentVersion() const
{
    return currentVersion_;
}

std::optional<UpdatePanel> UpdateChecker::panel() const
{
    return panel_;
}

bool UpdateChecker::isChecking() const
{
    return isChecking_;
}

bool UpdateChecker::isManualCheckRunning() const
{
    return activeCheck_ && activeCheck_->trigger == Trigger::manual;
}

void UpdateChecker::checkAutomatically(std::function<void()> done)
{
    check(Trigger::automatic, std::move(done));
}

void UpdateChecker::checkNow(std::function<void()> done)
{
    check(Trigger::manual, std::move(done));
}

void UpdateChecker::showStatus()
{
    // Precedence: a pending update, then up to date after any successful check, then the
    // not-checked message.
    if (const auto update = availableUpdate()) {
        panel_ = UpdatePanel{UpdatePanel::Update{*update}};
    } else if (lastCheckedVersion()) {
        panel_ = UpdatePanel{UpdatePanel::UpToDate{currentVersion_}};
    } else {
        panel_ = UpdatePanel{UpdatePanel::Failed{notCheckedYetMessage}};
    }
    emit changed();
}

void UpdateChecker::dismissPanel()
{
    panel_.reset();
    emit changed();
}

void UpdateChecker::skip(const AvailableUpdate& update)
{
    preferences_.addSkippedVersion(update.version);
    skippedVersions_ = preferences_.skippedVersions();
    panel_.reset();
    emit changed();
}

void UpdateChecker::check(Trigger trigger, std::function<void()> done)
{
    // A running check refuses automatic requests and a second manual one; a manual request supersedes a
    // running automatic check, whose result is then dropped.
    if (activeCheck_ && (trigger == Trigger::automatic || activeCheck_->trigger == Trigger::manual)) {
        if (done) {
            // A refused request still runs done at once, so a caller waiting on it is not left
            // waiting.
            done();
        }
        return;
    }
    // Ids only grow, so the id carried by each completion tells a superseded answer from the
    // current one.
    const quint64 id = ++lastCheckID_;
    activeCheck_ = ActiveCheck{id, trigger};
    isChecking_ = true;
    emit changed();

    // this is captured raw; FeedTransport runs no completion once destroyed, and transport_ dies
    // with this object.
    transport_->fetch(endpoint_.request(),
                      [this, id, trigger, done = std::move(done)](FeedFetchResult result) {
                          completeCheck(id, trigger, result);
                          if (done) {
                              done();
                          }
                      });
}

void UpdateChecker::completeCheck(quint64 id, Trigger trigger, const FeedFetchResult& result)
{
    // Transport failures are handled before the active test, so even a superseded check's failure
    // is logged.
    if (!result.response) {
        failCheck(id, trigger,
                  result.failure.isEmpty() ? QStringLiteral("the request failed") : result.failure);
        return;
    }
    // A superseded answer is discarded without being stored.
    if (!isActive(id)) {
        finishCheck(id);
        return;
    }
    const FeedResponse& response = *result.response;
    // Any status but 200, or no status at all, counts as badResponse.
    if (response.statusCode != 200) {
        failCheck(id, trigger, errorText(UpdateError::badResponse));
        return;
    }
    // The body is only read once the answer is known to come from the maker's domain.
    if (!isTrustedFeedHost(response.finalURL, endpoint_.trustedDomain)) {
        failCheck(id, trigger, errorText(UpdateError::badRedirect));
        return;
    }
    QString decodingError;
    const auto feed = UpdateFeed::decode(response.body, &decodingError);
    if (!feed) {
        failCheck(id, trigger, decodingError);
        return;
    }
    const auto offered = versionComponents(feed->version);
    if (!offered) {
        failCheck(id, trigger, errorText(UpdateError::badVersion));
        return;
    }
    const auto download = httpsURL(feed->downloadURL);
    if (!download) {
        failCheck(id, trigger, errorText(UpdateError::badDownloadURL));
        return;
    }
    // An invalid product address is dropped silently; only the download address is required.
    const std::optional<QUrl> product = feed->productURL ? httpsURL(*feed->productURL) : std::nullopt;

    // A running version that does not parse never sees an update.
    std::optional<AvailableUpdate> update;
    const auto running = versionComponents(currentVersion_);
    // An equal or older feed version stores a check with no update, which reads as up to date.
    if (running && isVersionOlder(*running, *offered)) {
        update = AvailableUpdate{feed->version, currentVersion_, *download, product,
                                 releaseNoteSummary(feed->notesEn, feed->version)};
    }

    // The version is saved even without an update, so lastCheckedVersion records that a check
    // succeeded. stored_ is then re-read to match what the preferences kept.
    preferences_.saveSuccessfulCheck(feed->version, update);
    stored_ = preferences_.lastSuccessfulCheck();

    // An automatic check opens no panel; it only refreshes one that is showing.
    if (trigger == Trigger::manual || panel_) {
        panel_ = update ? UpdatePanel{UpdatePanel::Update{*update}}
                        : UpdatePanel{UpdatePanel::UpToDate{currentVersion_}};
    }
    finishCheck(id);
    emit changed();
}

void UpdateChecker::failCheck(quint64 id, Trigger trigger, const QString& reason)
{
    // Logged for every failure, including one from a superseded check.
    qCCritical(updatesLog, "Update check failed: %s", qUtf8Printable(reason));

    const bool active = isActive(id);
    // An automatic failure leaves the panel as it was, even an open one.
    if (active && trigger == Trigger::manual) {
        panel_ = UpdatePanel{UpdatePanel::Failed{failedCheckMessage}};
    }
    finishCheck(id);
    // No changed() for a superseded check, since nothing observable was altered.
    if (active) {
        emit changed();
    }
}

void UpdateChecker::finishCheck(quint64 id)
{
    // Stale ids are ignored, so a late superseded answer cannot end the manual check that replaced
    // it.
    if (isActive(id)) {
        activeCheck_.reset();
        isChecking_ = false;
    }
}

bool UpdateChecker::isActive(quint64 id) const
{
    return activeCheck_ && activeCheck_->id == id;
}

} // namespace pallowmere
