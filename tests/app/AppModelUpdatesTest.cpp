/*
 * Tests how AppModel passes on the update checker's state and the user's update actions: status
 * text, skipped versions, the manual-check state, panels, and the download and changelog links.
 * The fixture's model is built over a FakeUpdateChecker whose public fields each test sets
 * directly. The model reads those fields on each query, so changing a field between expectations
 * changes the next answer without any signal. Desktop openings are recorded by
 * RecordingDesktopServices and checked afterwards.
 */
#include "AppModelTestSupport.h"

namespace pallowmere {
namespace {

// Members are initialised in declaration order, so the fixture exists before makeModel() runs, and
// checker refers to the same fake the model holds.
class AppModelUpdatesTest : public testing::Test
{
protected:
    AppModelFixture fixture;
    std::unique_ptr<AppModel> model = fixture.makeModel();
    FakeUpdateChecker& checker = *fixture.checker;
};

TEST_F(AppModelUpdatesTest, StatusTextFollowsTheCheckerAndMarksASkippedVersion)
{
    // The text moves from never checked, to up to date once a version was checked, to naming the
    // available version, and then gets a skipped marker.
    EXPECT_EQ(model->updateStatusText(), "Not checked");

    checker.lastChecked = QStringLiteral("1.0.0");
    EXPECT_EQ(model->updateStatusText(), "Up to date");

    checker.available = sampleUpdate(QStringLiteral("2.4.0"));
    EXPECT_EQ(model->updateStatusText(), "Update available (2.4.0)");
    EXPECT_EQ(model->visibleUpdate(), checker.available);
    EXPECT_TRUE(model->hasVisibleUpdate());

    checker.skipped = true;
    EXPECT_EQ(model->updateStatusText(), "Update available (2.4.0) · Skipped");
    // A skipped update is hidden from visibleUpdate but stays in availableUpdate.
    EXPECT_EQ(model->visibleUpdate(), std::nullopt);
    EXPECT_FALSE(model->hasVisibleUpdate());
    EXPECT_EQ(model->availableUpdate(), checker.available);
}

TEST_F(AppModelUpdatesTest, OnlyTheAvailableVersionCanBeSkipped)
{
    // An update counts as skipped only when the checker has one available, it is marked skipped,
    // and the version strings match exactly: a different product link still matches, while 2.5.0
    // and 2.4 do not.
    const AvailableUpdate known = sampleUpdate(QStringLiteral("2.4.0"));
    EXPECT_FALSE(model->isSkipped(known)) << "nothing available";

    checker.available = known;
    EXPECT_FALSE(model->isSkipped(known)) << "not skipped";

    checker.skipped = true;
    EXPECT_TRUE(model->isSkipped(known));
    EXPECT_TRUE(model->isSkipped(
        sampleUpdate(QStringLiteral("2.4.0"), QUrl(QStringLiteral("https://other.example")))))
        << "the version decides";
    EXPECT_FALSE(model->isSkipped(sampleUpdate(QStringLiteral("2.5.0"))));
    EXPECT_FALSE(model->isSkipped(sampleUpdate(QStringLiteral("2.4"))));
}

TEST_F(AppModelUpdatesTest, ManualCheckRunsOnlyWhileTheCheckerChecksForTheUser)
{
    // Each case gives the checker's checking and manual flags and the expected answer; only both
    // flags set together mean a manual check is running.
    struct Case
    {
        bool checking;
        bool manual;
        bool running;
    };
    for (const Case& c : {Case{false, false, false}, Case{true, false, false}, Case{false, true, false},
                          Case{true, true, true}}) {
        checker.checking = c.checking;
        checker.manualCheck = c.manual;
        EXPECT_EQ(model->isManualUpdateCheckRunning(), c.running) << c.checking << c.manual;
    }
}

TEST_F(AppModelUpdatesTest, ActionsReachTheChecker)
{
    // checkForUpdatesNow hands its callback to the checker, which keeps it in pendingDone; it runs
    // only when the test calls it, as it would when the check ends.
    bool done = false;
    model->checkForUpdatesNow([&] { done = true; });
    EXPECT_EQ(checker.manualChecks, 1);
    EXPECT_FALSE(done);
    checker.pendingDone();
    EXPECT_TRUE(done);

    model->showUpdateStatus();
    model->dismissUpdatePanel();
    model->skipUpdate(sampleUpdate(QStringLiteral("2.4.0")));
    EXPECT_EQ(checker.statusRequests, 1);
    EXPECT_EQ(checker.dismissals, 1);
    EXPECT_EQ(checker.skippedUpdates, std::vector<AvailableUpdate>{sampleUpdate(QStringLiteral("2.4.0"))});

    checker.shownPanel = UpdatePanel{UpdatePanel::UpToDate{QStringLiteral("1.0.0")}};
    EXPECT_EQ(model->updatePanel(), checker.shownPanel);
    checker.version = QStringLiteral("1.2.3");
    EXPECT_EQ(model->appVersion(), "1.2.3");
}

TEST_F(AppModelUpdatesTest, DownloadReportsWhetherTheDesktopTookTheAddress)
{
    const AvailableUpdate offered = sampleUpdate(QStringLiteral("2.4.0"));
    // openDownload returns the desktop's answer and asks to open the download URL either way, so
    // both calls appear in the record.
    EXPECT_TRUE(model->openDownload(offered));
    fixture.desktop->accepts = false;
    EXPECT_FALSE(model->openDownload(offered));
    EXPECT_EQ(fixture.desktop->opened, (std::vector<QUrl>{offered.downloadURL, offered.downloadURL}));
}

TEST_F(AppModelUpdatesTest, WhatsNewOpensTheChangelogUnderTheProductPage)
{
    // Without a product URL, nothing is opened.
    model->openWhatsNew(sampleUpdate(QStringLiteral("2.4.0")));
    EXPECT_TRUE(fixture.desktop->opened.empty()) << "no product page";

    struct Case
    {
        const char* productURL;
        const char* changelog;
    };
    // The changelog segment joins the product path with exactly one slash, whether or not the path
    // ends in one, and keeps the query and fragment; the percent escape stays as it is in the
    // fully encoded form.
    for (const Case& c : {
             Case{"https://example.com/product/", "https://example.com/product/changelog"},
             Case{"https://example.com/product", "https://example.com/product/changelog"},
             Case{"https://example.com", "https://example.com/changelog"},
             Case{"https://example.com/a%20b/?lang=en#top",
                  "https://example.com/a%20b/changelog?lang=en#top"},
         }) {
        fixture.desktop->opened.clear();
        model->openWhatsNew(sampleUpdate(QStringLiteral("2.4.0"), QUrl(QString::fromUtf8(c.productURL))));
        ASSERT_EQ(fixture.desktop->opened.size(), 1U);
        EXPECT_EQ(fixture.desktop->opened.front().toString(QUrl::FullyEncoded),
                  QString::fromUtf8(c.changelog));
    }
}

} // namespace
} // namespace pallowmere
