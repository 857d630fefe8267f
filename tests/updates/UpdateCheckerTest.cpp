/*
 * Tests UpdateChecker against a FakeFeedTransport that holds each request in a pending queue until
 * the test completes it, while preferences live in one in-memory store shared by every checker the
 * fixture builds. Each test starts checks through checkAutomatically or checkNow and then reads
 * the panel, the visible and available update, the last checked version and the captured log.
 * Together they pin down which results open or refresh the panel, which are remembered for later
 * checkers on the same store (the next launch), and which failures are only logged.
 */
#include "updates/UpdateChecker.h"

#include "FakeFeedTransport.h"
#include "LogCapture.h"
#include "updates/MemoryDefaultsStore.h"
#include "updates/VersionComponents.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace pallowmere {
namespace {

// The feed host lies inside the trusted domain, and the feed URL is also the default final address
// of every answer, so answers pass the redirect check unless a test overrides that address.
const FeedEndpoint testEndpoint{QUrl(QStringLiteral("https://pallowmere.test/updates/pallowmere.json")),
                                QStringLiteral("pallowmere.test")};
const QUrl feedURL = testEndpoint.feedURL;
const QString downloadText = QStringLiteral("https://downloads.example.net/pallowmere.deb");

// The notes begin with a line break and padding, so the expected summary "Faster checks." shows
// that leading breaks are skipped and the first line is trimmed. product is spliced in unquoted,
// which lets callers pass null or any other raw JSON value.
QByteArray feedBody(const char* version, const QString& download = downloadText,
                    const char* product = "\"https://pallowmere.test/\"")
{
    return QStringLiteral(R"({"version":"%1","build":7,"url":%2,"downloadUrl":"%3",)"
                          R"("notes_en":"\n Faster checks. \nSecond line"})")
        .arg(QString::fromUtf8(version), QString::fromUtf8(product), download)
        .toUtf8();
}

// Wraps a body as a response that arrived; passing std::nullopt as status models a response that
// has no HTTP status. The empty second member means no transport error.
FeedFetchResult answer(const QByteArray& body, std::optional<int> status = 200,
                       const QUrl& finalURL = feedURL)
{
    return FeedFetchResult{FeedResponse{status, finalURL, body}, {}};
}

// No response at all, only error text; the checker logs it after the prefix "Update check failed:
// ".
FeedFetchResult requestFailure(const QString& text)
{
    return FeedFetchResult{std::nullopt, text};
}

// Mirrors what feedBody decodes into: the download address, the product address and the first note
// line. current defaults to the version makeChecker runs by default.
AvailableUpdate expectedUpdate(const char* version, const QString& current = QStringLiteral("2.0.0"))
{
    return AvailableUpdate{QString::fromUtf8(version), current, QUrl(downloadText),
                           QUrl(QStringLiteral("https://pallowmere.test/")),
                           QStringLiteral("Faster checks.")};
}

UpdatePanel updatePanel(const AvailableUpdate& update)
{
    return UpdatePanel{UpdatePanel::Update{update}};
}

UpdatePanel upToDatePanel(const QString& current)
{
    return UpdatePanel{UpdatePanel::UpToDate{current}};
}

UpdatePanel failedPanel(const QString& message)
{
    return UpdatePanel{UpdatePanel::Failed{message}};
}

class UpdateCheckerTest : public ::testing::Test
{
protected:
    // The checker owns the fake, and the fixture keeps a raw pointer to it. transport is
    // overwritten on each call, so it always refers to the newest checker's queue. All checkers
    // share store, so a new one sees what earlier ones saved.
    std::unique_ptr<UpdateChecker> makeChecker(std::optional<QString> current = QStringLiteral("2.0.0"))
    {
        auto fake = std::make_unique<FakeFeedTransport>();
        transport = fake.get();
        return std::make_unique<UpdateChecker>(UpdatePreferences(store), std::move(current), std::move(fake),
                                               testEndpoint);
    }

    // A finished manual check that found version; leaves the panel open.
    void succeedManually(UpdateChecker& checker, const char* version)
    {
        checker.checkNow();
        // Index 0 assumes no other request is pending at that moment.
        transport->complete(0, answer(feedBody(version)));
    }

    std::shared_ptr<MemoryDefaultsStore> store = std::make_shared<MemoryDefaultsStore>();
    FakeFeedTransport* transport = nullptr;
    // Failure messages of the updates category are read back through lines(); a test that expects
    // silence checks that this is empty.
    testing::LogCapture updateLog{"org.pallowmere.updates", QtCriticalMsg};
};

TEST_F(UpdateCheckerTest, AutomaticCheckAtLaunchRemembersTheUpdateWithoutOpeningThePanel)
{
    auto checker = makeChecker();
    bool done = false;
    // The callback runs when the answer is handled, and done becomes true only after complete.
    checker->checkAutomatically([&] { done = true; });
    EXPECT_TRUE(checker->isChecking());
    EXPECT_FALSE(checker->isManualCheckRunning());
    ASSERT_EQ(transport->pending.size(), 1u);
    // The request is exactly endpoint.request(), so its timeout and body limit come from the
    // endpoint.
    EXPECT_EQ(transport->pending[0].request, testEndpoint.request());

    transport->complete(0, answer(feedBody("2.1.0")));
    EXPECT_TRUE(done);
    EXPECT_FALSE(checker->isChecking());
    // An automatic success never opens a panel, yet it still makes the update visible and records
    // the version.
    EXPECT_EQ(checker->panel(), std::nullopt);
    EXPECT_EQ(checker->visibleUpdate(), expectedUpdate("2.1.0"));
    EXPECT_EQ(checker->lastCheckedVersion(), QStringLiteral("2.1.0"));
    EXPECT_TRUE(updateLog.lines().isEmpty());

    // The next launch knows it without a check.
    auto relaunched = makeChecker();
    // This checker sends no request; the update comes from the record the first checker saved.
    EXPECT_EQ(relaunched->availableUpdate(), expectedUpdate("2.1.0"));
    // Once the application runs the offered version, the stored update is gone.
    EXPECT_EQ(makeChecker(QStringLiteral("2.1.0"))->availableUpdate(), std::nullopt);
    // "0" is not a three-part version, so nothing counts as newer than it and the stored update is
    // not offered.
    EXPECT_EQ(makeChecker(QStringLiteral("0"))->availableUpdate(), std::nullopt);
}

TEST_F(UpdateCheckerTest, AutomaticCheckRefreshesAShowingPanelButItsFailureDoesNot)
{
    auto checker = makeChecker();
    // Before any successful check, showStatus opens the Failed case with notCheckedYetMessage.
    checker->showStatus();
    EXPECT_EQ(checker->panel(), failedPanel(UpdateChecker::notCheckedYetMessage));

    checker->checkAutomatically();
    // Because a panel is showing, an automatic success replaces its content.
    transport->complete(0, answer(feedBody("2.1.0")));
    EXPECT_EQ(checker->panel(), updatePanel(expectedUpdate("2.1.0")));

    checker->checkAutomatically();
    // An automatic failure only logs; the open panel keeps the earlier update.
    transport->complete(0, requestFailure(QStringLiteral("Host pallowmere.test not found")));
    EXPECT_EQ(checker->panel(), updatePanel(expectedUpdate("2.1.0")));
    EXPECT_EQ(updateLog.lines(),
              QStringList{QStringLiteral("Update check failed: Host pallowmere.test not found")});
    EXPECT_FALSE(checker->isChecking());
}

TEST_F(UpdateCheckerTest, ManualCheckSupersedesTheAutomaticOne)
{
    auto checker = makeChecker();
    checker->checkAutomatically();
    checker->checkNow();
    EXPECT_TRUE(checker->isChecking());
    EXPECT_TRUE(checker->isManualCheckRunning());
    // The manual check sends its own request and does not reuse the automatic one, so two are
    // pending, and index 0 is the automatic one.
    ASSERT_EQ(transport->pending.size(), 2u);

    // The automatic check's late success is dropped unread; its late failure is still logged.
    transport->complete(0, answer(feedBody("2.1.0")));
    EXPECT_EQ(checker->lastCheckedVersion(), std::nullopt);
    EXPECT_EQ(checker->panel(), std::nullopt);
    EXPECT_TRUE(checker->isManualCheckRunning());
    EXPECT_TRUE(updateLog.lines().isEmpty());

    // After the first complete(0), index 0 now refers to the manual request; an offer equal to the
    // running version gives UpToDate.
    transport->complete(0, answer(feedBody("2.0.0")));
    EXPECT_EQ(checker->panel(), upToDatePanel(QStringLiteral("2.0.0")));
    EXPECT_FALSE(checker->isChecking());

    // The automatic request fails here while the manual one stays pending, so the log gains a line
    // but the panel and running state stay as they were.
    checker->checkAutomatically();
    checker->checkNow();
    transport->complete(0, requestFailure(QStringLiteral("Operation canceled")));
    EXPECT_EQ(updateLog.lines(), QStringList{QStringLiteral("Update check failed: Operation canceled")});
    EXPECT_EQ(checker->panel(), upToDatePanel(QStringLiteral("2.0.0")));
    EXPECT_TRUE(checker->isChecking());
    EXPECT_TRUE(checker->isManualCheckRunning());
}

// A refused request calls its callback at once and sends nothing.
TEST_F(UpdateCheckerTest, RequestsWhileACheckRunsReturnAtOnce)
{
    auto checker = makeChecker();
    checker->checkAutomatically();
    int refused = 0;
    checker->checkAutomatically([&] { ++refused; });
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(transport->pending.size(), 1u);

    // A manual check is accepted while an automatic one runs. After that, each further request of
    // either kind is refused, which raises refused to 3 and leaves two requests pending.
    checker->checkNow();
    checker->checkNow([&] { ++refused; });
    checker->checkAutomatically([&] { ++refused; });
    EXPECT_EQ(refused, 3);
    EXPECT_EQ(transport->pending.size(), 2u);
    EXPECT_TRUE(checker->isManualCheckRunning());
}

TEST_F(UpdateCheckerTest, OnlyANewerVersionIsAnUpdate)
{
    // Running versions "0" and "1.0" are not three-part, so no offer counts as an update. "1.10.0"
    // against "1.9.9" checks that parts compare as numbers, not as text.
    const struct
    {
        const char* running;
        const char* offered;
        bool isUpdate;
    } cases[] = {
        {"2.0.0", "2.0.1", true}, {"2.0.0", "2.0.0", false}, {"2.0.0", "1.9.9", false},
        {"0", "9.9.9", false},    {"1.0", "9.9.9", false},   {"1.9.9", "1.10.0", true},
    };
    for (const auto& c : cases) {
        // A fresh store for each case keeps one case's saved check from feeding the next.
        store = std::make_shared<MemoryDefaultsStore>();
        auto checker = makeChecker(QString::fromUtf8(c.running));
        succeedManually(*checker, c.offered);
        const auto expected = c.isUpdate
                                  ? updatePanel(expectedUpdate(c.offered, QString::fromUtf8(c.running)))
                                  : upToDatePanel(QString::fromUtf8(c.running));
        EXPECT_EQ(checker->panel(), expected) << c.running << " " << c.offered;
        EXPECT_EQ(checker->availableUpdate().has_value(), c.isUpdate) << c.running << " " << c.offered;
        // The offered version is recorded even when it is not newer.
        EXPECT_EQ(checker->lastCheckedVersion(), QString::fromUtf8(c.offered));
        // The saved record carries an update only when the offer was newer.
        EXPECT_EQ(UpdatePreferences(store).lastSuccessfulCheck()->update.has_value(), c.isUpdate);
    }
}

TEST_F(UpdateCheckerTest, SkippedVersionStaysKnownButHidden)
{
    auto checker = makeChecker();
    succeedManually(*checker, "2.1.0");
    QSignalSpy changes(checker.get(), &AbstractUpdateChecker::changed);
    // Skipping emits a single change, closes the panel and hides the update, yet availableUpdate
    // still returns it.
    checker->skip(expectedUpdate("2.1.0"));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(checker->panel(), std::nullopt);
    EXPECT_EQ(checker->visibleUpdate(), std::nullopt);
    EXPECT_EQ(checker->availableUpdate(), expectedUpdate("2.1.0"));
    EXPECT_EQ(UpdatePreferences(store).skippedVersions(), std::set<QString>{QStringLiteral("2.1.0")});

    // showStatus shows a skipped update; only visibleUpdate leaves it out.
    checker->showStatus();
    EXPECT_EQ(checker->panel(), updatePanel(expectedUpdate("2.1.0")));
    checker->dismissPanel();

    // A manual check still shows the skipped update; a newer one is visible again.
    succeedManually(*checker, "2.1.0");
    EXPECT_EQ(checker->panel(), updatePanel(expectedUpdate("2.1.0")));
    EXPECT_EQ(checker->visibleUpdate(), std::nullopt);
    // 2.2.0 is not in the skipped set, so it is visible again, and a new checker on the same store
    // sees it too.
    succeedManually(*checker, "2.2.0");
    EXPECT_EQ(checker->visibleUpdate(), expectedUpdate("2.2.0"));
    EXPECT_EQ(makeChecker()->visibleUpdate(), expectedUpdate("2.2.0"));
}

// Dismissing the panel does not cancel the running manual check, whose result reopens it.
TEST_F(UpdateCheckerTest, DismissingDuringAManualCheckDoesNotStopIt)
{
    auto checker = makeChecker();
    checker->showStatus();
    checker->checkNow();
    checker->dismissPanel();
    transport->complete(0, answer(feedBody("2.1.0")));
    EXPECT_EQ(checker->panel(), updatePanel(expectedUpdate("2.1.0")));
}

// Each case first records a success with 2.0.5, then fails a manual check. The cases check that
// non-200 statuses (even 204 and 304 with a valid body) and responses without a status are bad
// responses, that the final address must be https on the trusted domain or a subdomain, and that
// the download address is checked even when the offered version is older.
TEST_F(UpdateCheckerTest, EveryFailureOfAManualCheckIsLoggedAndKeepsTheEarlierResult)
{
    const struct
    {
        const char* name;
        FeedFetchResult result;
        const char* logged; // null: any decoding message
    } cases[] = {
        {"not found", answer("{}", 404), "badResponse"},
        {"no content", answer(feedBody("9.0.0"), 204), "badResponse"},
        {"not modified", answer(feedBody("9.0.0"), 304), "badResponse"},
        {"not http", answer(feedBody("9.0.0"), std::nullopt), "badResponse"},
        {"untrusted final host", answer(feedBody("9.0.0"), 200, QUrl("https://evil.example/pallowmere.json")),
         "badRedirect"},
        {"look-alike host", answer(feedBody("9.0.0"), 200, QUrl("https://evilpallowmere.test/p.json")),
         "badRedirect"},
        {"http final address", answer(feedBody("9.0.0"), 200, QUrl("http://pallowmere.test/p.json")),
         "badRedirect"},
        {"no final address", answer(feedBody("9.0.0"), 200, QUrl()), "badRedirect"},
        {"not json", answer("<html>"), nullptr},
        {"build as text", answer(R"({"version":"9.0.0","downloadUrl":"https://x.example/d","build":"7"})"),
         nullptr},
        {"two-part version", answer(feedBody("9.0")), "badVersion"},
        {"ftp download", answer(feedBody("9.0.0", QStringLiteral("ftp://x.example/d"))), "badDownloadURL"},
        {"download without host", answer(feedBody("9.0.0", QStringLiteral("https:///d"))), "badDownloadURL"},
        {"older feed, bad download", answer(feedBody("1.0.0", QStringLiteral("file:///etc"))),
         "badDownloadURL"},
        {"request failed", requestFailure(QStringLiteral("Connection refused")), "Connection refused"},
    };
    for (const auto& c : cases) {
        store = std::make_shared<MemoryDefaultsStore>();
        auto checker = makeChecker();
        succeedManually(*checker, "2.0.5");
        // A snapshot of the raw record proves that a failure writes nothing.
        const auto storedBefore = store->data(UpdatePreferences::lastSuccessfulCheckKey);
        updateLog.clear();

        checker->checkNow();
        transport->complete(0, c.result);
        // Each failure logs exactly one line; for decoding errors only the prefix is checked.
        ASSERT_EQ(updateLog.lines().size(), 1) << c.name;
        EXPECT_TRUE(updateLog.lines()[0].startsWith(QStringLiteral("Update check failed: "))) << c.name;
        if (c.logged) {
            EXPECT_EQ(updateLog.lines()[0],
                      QStringLiteral("Update check failed: ") + QString::fromUtf8(c.logged))
                << c.name;
        }
        // A failed manual check opens the Failed case with failedCheckMessage.
        EXPECT_EQ(checker->panel(), failedPanel(UpdateChecker::failedCheckMessage)) << c.name;
        EXPECT_FALSE(checker->isChecking()) << c.name;
        EXPECT_EQ(store->data(UpdatePreferences::lastSuccessfulCheckKey), storedBefore) << c.name;

        // Reopening the status brings back the last success instead of the failure.
        checker->showStatus();
        EXPECT_EQ(checker->panel(), updatePanel(expectedUpdate("2.0.5"))) << c.name;
    }
}

TEST_F(UpdateCheckerTest, FailureBeforeAnySuccessLeavesNothingKnown)
{
    auto checker = makeChecker();
    checker->checkNow();
    // A 500 status before any success saves nothing, so showStatus later reports
    // notCheckedYetMessage.
    transport->complete(0, answer("{}", 500));
    EXPECT_EQ(checker->lastCheckedVersion(), std::nullopt);
    checker->showStatus();
    EXPECT_EQ(checker->panel(), failedPanel(UpdateChecker::notCheckedYetMessage));
}

// A product address that is not https, or null, is dropped, but the update is still offered.
TEST_F(UpdateCheckerTest, ProductAddressThatIsNotHttpsIsDropped)
{
    auto checker = makeChecker();
    checker->checkNow();
    transport->complete(0, answer(feedBody("2.1.0", downloadText, "\"javascript:alert(1)\"")));
    AvailableUpdate expected = expectedUpdate("2.1.0");
    expected.productURL.reset();
    EXPECT_EQ(checker->panel(), updatePanel(expected));

    checker->checkNow();
    transport->complete(0, answer(feedBody("2.1.0", downloadText, "null")));
    EXPECT_EQ(checker->availableUpdate(), expected);
}

TEST_F(UpdateCheckerTest, StoredAddressesAreCheckedAgainWhenTheUpdateIsRebuilt)
{
    // Writes a raw record by hand. The inner "x" and "y" versions are ignored: the rebuilt update
    // takes its version from the record and its current version from the running checker.
    const auto storeRecord = [&](const char* download, const char* product) {
        store->setData(UpdatePreferences::lastSuccessfulCheckKey,
                       QStringLiteral(R"({"version":"3.0.0","update":{"version":"x","currentVersion":"y",)"
                                      R"("downloadURL":"%1","productURL":"%2","notes":"n"}})")
                           .arg(QString::fromUtf8(download), QString::fromUtf8(product))
                           .toUtf8());
    };
    storeRecord("https://x.example/d", "https://x.example/");
    EXPECT_EQ(
        makeChecker()->availableUpdate(),
        (AvailableUpdate{"3.0.0", "2.0.0", QUrl("https://x.example/d"), QUrl("https://x.example/"), "n"}));
    // A non-https product address is dropped on rebuild, and the update is kept.
    storeRecord("https://x.example/d", "smb://share/x");
    EXPECT_EQ(makeChecker()->availableUpdate(),
              (AvailableUpdate{"3.0.0", "2.0.0", QUrl("https://x.example/d"), std::nullopt, "n"}));
    // A non-https download address discards the whole update, but the recorded version survives.
    storeRecord("file:///usr/bin/x", "https://x.example/");
    EXPECT_EQ(makeChecker()->availableUpdate(), std::nullopt);
    EXPECT_EQ(makeChecker()->lastCheckedVersion(), QStringLiteral("3.0.0"));
}

// changed fires even when dismissPanel has nothing to close. A refused checkNow emits nothing, and
// a completed check emits once.
TEST_F(UpdateCheckerTest, AnnouncesEveryChangeOfItsState)
{
    auto checker = makeChecker();
    QSignalSpy changes(checker.get(), &AbstractUpdateChecker::changed);
    checker->dismissPanel();
    EXPECT_EQ(changes.count(), 1);
    checker->checkNow();
    EXPECT_EQ(changes.count(), 2);
    checker->checkNow();
    EXPECT_EQ(changes.count(), 2);
    transport->complete(0, answer(feedBody("2.1.0")));
    EXPECT_EQ(changes.count(), 3);
    checker->showStatus();
    EXPECT_EQ(changes.count(), 4);
}

// Only the Update case puts its version into the id; the other cases have fixed ids. Equality
// still compares the message, so two Failed panels with the same id can differ.
TEST(UpdatePanel, IdsNameTheCaseAndTheUpdate)
{
    EXPECT_EQ(updatePanel(expectedUpdate("2.1.0")).id(), QStringLiteral("update-2.1.0"));
    EXPECT_NE(updatePanel(expectedUpdate("2.1.0")).id(), updatePanel(expectedUpdate("2.2.0")).id());
    EXPECT_EQ(upToDatePanel(QStringLiteral("1.0.0")).id(), QStringLiteral("up-to-date"));
    EXPECT_EQ(upToDatePanel(QStringLiteral("2.0.0")).id(), QStringLiteral("up-to-date"));
    EXPECT_EQ(failedPanel(QStringLiteral("a")).id(), failedPanel(QStringLiteral("b")).id());
    EXPECT_EQ(failedPanel(QStringLiteral("a")).id(), QStringLiteral("failed"));
    EXPECT_NE(failedPanel(QStringLiteral("a")), failedPanel(QStringLiteral("b")));
}

TEST(UpdateChecker, RunningVersionDefaultsToTheBuildsVersion)
{
    // Passing std::nullopt as the running version makes the checker use buildVersion(), which must
    // itself parse as three parts.
    auto checker = UpdateChecker(UpdatePreferences(std::make_shared<MemoryDefaultsStore>()), std::nullopt,
                                 std::make_unique<FakeFeedTransport>());
    EXPECT_EQ(checker.currentVersion(), UpdateChecker::buildVersion());
    EXPECT_TRUE(versionComponents(UpdateChecker::buildVersion()).has_value());
}

} // namespace
} // namespace pallowmere
