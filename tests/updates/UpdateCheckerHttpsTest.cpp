/*
 * Runs UpdateChecker with the real NetworkFeedTransport against LocalHttpsServer on the loopback
 * address. TLS material is generated once per suite, and each checker trusts only the generated
 * authority. A test routes paths on the server, runs a manual check by pumping the event loop
 * until its callback fires, then checks the resulting panel and the captured update log. It also
 * checks what was stored in the MemoryDefaultsStore and how many requests reached the server.
 * After each test, teardown waits for extra threads to finish.
 */
#include "LocalHttpsServer.h"
#include "LogCapture.h"
#include "TestCertificates.h"
#include "updates/MemoryDefaultsStore.h"
#include "updates/NetworkFeedTransport.h"
#include "updates/UpdateChecker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QNetworkProxy>
#include <QSslSocket>
#include <QThread>

#include <gtest/gtest.h>

namespace pallowmere {
namespace {

using namespace std::chrono_literals;

const QString feedPath = QStringLiteral("/updates/pallowmere.json");

// The notes hold two lines, but the expected update keeps only "Faster checks.", the part before
// the newline.
const QByteArray goodFeed = R"({"version":"2.1.0","build":12,"url":"https://pallowmere.org/",
    "downloadUrl":"https://pallowmere.org/download/2.1.0","notes_en":"Faster checks.\nMore."})";

class UpdateCheckerHttpsTest : public ::testing::Test
{
protected:
    // Made once the application exists, and gone before it is.
    static void SetUpTestSuite()
    {
        // Proxy settings of the environment must not reroute the local connections.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        // Generated once for the whole suite rather than per test, since every test uses the same
        // certificates.
        certificates = std::make_unique<TestCertificates>(TestCertificates::generate());
    }
    static void TearDownTestSuite() { certificates.reset(); }

    // Fails early when no TLS backend is available, since every test here needs HTTPS.
    void SetUp() override { ASSERT_TRUE(QSslSocket::supportsSsl()); }
    void TearDown() override { waitForNetworkThreadsToEnd(); }

    // The network manager's worker thread may still be running its exit handlers after the manager is
    // gone; were the process to end meanwhile, LeakSanitizer would report its TLS state as leaked.
    static void waitForNetworkThreadsToEnd()
    {
        const auto threadCount = [] {
            // On Linux, /proc/self/task holds one directory per thread of the process.
            return QDir(QStringLiteral("/proc/self/task"))
                .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                .size();
        };
        QDeadlineTimer deadline(60s);
        // Polls every 5 ms until only the main thread is left, giving up after 60 seconds without
        // failing the test.
        while (threadCount() > 1 && !deadline.hasExpired()) {
            QThread::msleep(5);
        }
    }

    // A checker that trusts only the test authority, with 127.0.0.1 as the trusted domain.
    std::unique_ptr<UpdateChecker> makeChecker(const LocalHttpsServer& server, const QString& path = feedPath,
                                               std::chrono::milliseconds timeout = 10s)
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // Replaces the default CA list with the test authority alone, so system roots are not
        // trusted and the rogue certificate is refused.
        tls.setCaCertificates({certificates->authority});
        return std::make_unique<UpdateChecker>(UpdatePreferences(store), QStringLiteral("2.0.0"),
                                               std::make_unique<NetworkFeedTransport>(tls),
                                               FeedEndpoint{server.url(QStringLiteral("127.0.0.1"), path),
                                                            QStringLiteral("127.0.0.1"), timeout});
    }

    static bool waitFor(const std::function<bool()>& condition)
    {
        QDeadlineTimer deadline(120s);
        // Processes events in 20 ms slices for up to two minutes, then returns the condition's
        // final value.
        while (!condition() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return condition();
    }

    static void runManualCheck(UpdateChecker& checker)
    {
        bool done = false;
        // The callback only marks completion; results are read afterwards from the checker, the
        // log and the store.
        checker.checkNow([&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
    }

    static inline std::unique_ptr<TestCertificates> certificates;
    // Shared by every checker the fixture makes, so a second checker over it reads what the first
    // stored.
    std::shared_ptr<MemoryDefaultsStore> store = std::make_shared<MemoryDefaultsStore>();
    testing::LogCapture updateLog{"org.pallowmere.updates", QtCriticalMsg};
};

TEST_F(UpdateCheckerHttpsTest, GoodFeedOffersTheUpdate)
{
    LocalHttpsServer server(certificates->server, certificates->serverKey);
    server.route(feedPath.toUtf8(), {200, goodFeed, {}, {}});
    server.route("/moved", {301, "<html>Moved</html>", feedPath.toUtf8(), {}});
    // The /moved route answers with a 301 to the feed path on the same host, so both iterations
    // should reach the same feed.
    for (const QString& path : {feedPath, QStringLiteral("/moved")}) {
        // Fresh preferences for each path, so the second iteration does not start from what the
        // first stored.
        store = std::make_shared<MemoryDefaultsStore>();
        auto checker = makeChecker(server, path);
        runManualCheck(*checker);
        const AvailableUpdate expected{QStringLiteral("2.1.0"), QStringLiteral("2.0.0"),
                                       QUrl(QStringLiteral("https://pallowmere.org/download/2.1.0")),
                                       QUrl(QStringLiteral("https://pallowmere.org/")),
                                       QStringLiteral("Faster checks.")};
        EXPECT_EQ(checker->panel(), (UpdatePanel{UpdatePanel::Update{expected}})) << path.toStdString();
        // A new checker that has run no check still reports the update, so the result must have
        // been kept in the shared store.
        EXPECT_EQ(makeChecker(server)->availableUpdate(), expected) << path.toStdString();
        EXPECT_TRUE(updateLog.lines().isEmpty()) << updateLog.lines().join('\n').toStdString();
    }
}

TEST_F(UpdateCheckerHttpsTest, RefusedAnswersFailTheCheck)
{
    LocalHttpsServer server(certificates->server, certificates->serverKey);
    // Same server and port, but under the host name localhost, which is not the trusted domain
    // 127.0.0.1.
    const QByteArray elsewhere =
        server.url(QStringLiteral("localhost"), QStringLiteral("/elsewhere.json")).toEncoded();
    const QByteArray plain =
        server.url(QStringLiteral("127.0.0.1"), QStringLiteral("/plain.json"), QStringLiteral("http"))
            .toEncoded();
    // A non-2xx status fails the check even when the body holds a valid feed.
    server.route("/missing", {404, goodFeed, {}, {}});
    server.route("/broken", {500, goodFeed, {}, {}});
    server.route("/empty", {204, {}, {}, {}});
    server.route("/away", {302, {}, elsewhere, {}});
    server.route("/elsewhere.json", {200, goodFeed, {}, {}});
    server.route("/insecure", {302, {}, plain, {}});
    // 200 * 1024 = 204800 bytes, above the 65536-byte limit named in the expected log line.
    server.route("/huge", {200, QByteArray(200 * 1024, ' '), {}, {}});
    // One byte every 100 ms against a 700 ms timeout: the announced million bytes never arrive, so
    // the timeout ends the check.
    server.route("/trickle", {200, {}, {}, 100ms});

    const struct
    {
        const char* path;
        std::chrono::milliseconds timeout;
        QString logged;
    } cases[] = {
        {"/missing", 10s, QStringLiteral("badResponse")},
        {"/broken", 10s, QStringLiteral("badResponse")},
        {"/empty", 10s, QStringLiteral("badResponse")},
        {"/away", 10s, QStringLiteral("badRedirect")},
        {"/insecure", 10s, QStringLiteral("badRedirect")},
        {"/huge", 10s, QStringLiteral("the answer is larger than 65536 bytes")},
        {"/trickle", 700ms, QStringLiteral("no complete answer within 700 ms")},
    };
    for (const auto& c : cases) {
        updateLog.clear();
        auto checker = makeChecker(server, QString::fromUtf8(c.path), c.timeout);
        runManualCheck(*checker);
        EXPECT_EQ(updateLog.lines(), QStringList{QStringLiteral("Update check failed: ") + c.logged})
            << c.path;
        EXPECT_EQ(checker->panel(), (UpdatePanel{UpdatePanel::Failed{UpdateChecker::failedCheckMessage}}))
            << c.path;
        // A failed check records no last checked version.
        EXPECT_EQ(checker->lastCheckedVersion(), std::nullopt) << c.path;
    }
    // Redirects off the trusted domain or to http are refused before anything is sent there.
    EXPECT_EQ(server.requestCount("/elsewhere.json"), 0);
    EXPECT_EQ(server.requestCount("/plain.json"), 0);
    // The store is shared across all seven cases, so this shows that none of them recorded a
    // successful check.
    EXPECT_FALSE(store->contains(UpdatePreferences::lastSuccessfulCheckKey));
}

TEST_F(UpdateCheckerHttpsTest, UntrustedCertificateFailsTheCheck)
{
    LocalHttpsServer rogue(certificates->rogue, certificates->rogueKey);
    rogue.route(feedPath.toUtf8(), {200, goodFeed, {}, {}});
    auto checker = makeChecker(rogue);
    runManualCheck(*checker);
    ASSERT_EQ(updateLog.lines().size(), 1);
    EXPECT_TRUE(updateLog.lines()[0].startsWith(QStringLiteral("Update check failed: SSL")))
        << updateLog.lines()[0].toStdString();
    EXPECT_EQ(checker->panel(), (UpdatePanel{UpdatePanel::Failed{UpdateChecker::failedCheckMessage}}));
    // The TLS handshake fails before any HTTP request is read, so the server counts nothing.
    EXPECT_EQ(rogue.requestCount(), 0);
    EXPECT_FALSE(store->contains(UpdatePreferences::lastSuccessfulCheckKey));
}

TEST_F(UpdateCheckerHttpsTest, PlainHttpFeedAddressIsNeverRequested)
{
    LocalHttpsServer server(certificates->server, certificates->serverKey);
    // The plain http feed address is refused before any connection, so this checker's TLS settings
    // never come into play.
    UpdateChecker checker(
        UpdatePreferences(store), QStringLiteral("2.0.0"), std::make_unique<NetworkFeedTransport>(),
        FeedEndpoint{server.url(QStringLiteral("127.0.0.1"), feedPath, QStringLiteral("http")),
                     QStringLiteral("127.0.0.1")});
    runManualCheck(checker);
    EXPECT_EQ(updateLog.lines(),
              QStringList{QStringLiteral("Update check failed: the feed address is not https")});
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(UpdateCheckerHttpsTest, CheckerCanGoAwayWhileARequestRuns)
{
    LocalHttpsServer server(certificates->server, certificates->serverKey);
    // The trickling route keeps the request open, so the checker can be destroyed while a reply is
    // still under way.
    server.route(feedPath.toUtf8(), {200, {}, {}, 50ms});
    auto checker = makeChecker(server);
    bool done = false;
    checker->checkNow([&] { done = true; });
    // Waits until the server has counted the request, so the request is known to be under way when
    // the checker goes.
    ASSERT_TRUE(waitFor([&] { return server.requestCount() == 1; }));
    checker.reset();
    QDeadlineTimer settle(300ms);
    // Keeps delivering network events for 300 ms after the checker is gone, giving any late
    // callback a chance to run.
    while (!settle.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The completion passed to checkNow is not called once the checker is destroyed, and nothing
    // is logged.
    EXPECT_FALSE(done);
    EXPECT_TRUE(updateLog.lines().isEmpty());
}

} // namespace
} // namespace pallowmere
