/*
 * Checks what UpdatePanelView shows and does for each UpdatePanel case, using an AppModel from
 * AppModelFixture with its fake update checker and fake desktop. The shown() helper flattens the
 * panel's visible widgets into one list of strings, so each case is compared with a single
 * expected list. Tests push a panel through setPanel, then click buttons or links with QTest and
 * read the results from the fake checker's counters, the fake desktop's opened URLs, or a
 * LinkRecorder installed as the https URL handler. Download failures are driven by setting the
 * fake desktop to refuse URLs.
 */
#include "ui/UpdatePanelView.h"

#include "AppModelTestSupport.h"
#include "ui/ClampedLabel.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace pallowmere {

// Takes the links the panel hands to the desktop, so no browser opens.
class LinkRecorder final : public QObject
{
    Q_OBJECT

public slots:
    // Declared as a slot because QDesktopServices::setUrlHandler calls the receiver's method by
    // its name, here "open", passing the URL.
    void open(const QUrl& url) { opened.push_back(url); }

public:
    std::vector<QUrl> opened;
};

namespace {

const QString someNotes = QStringLiteral("Faster checks of scanned exhibits.");

AvailableUpdate update(const QString& version, bool withProductPage, std::optional<QString> notes = {})
{
    return AvailableUpdate{
        version, QStringLiteral("1.0.0"), QUrl(QStringLiteral("https://pallowmere.org/download/") + version),
        withProductPage ? std::optional(QUrl(QStringLiteral("https://pallowmere.org/app"))) : std::nullopt,
        std::move(notes)};
}

UpdatePanel panelFor(const AvailableUpdate& available)
{
    return UpdatePanel{UpdatePanel::Update{available}};
}

// Readable in a failure message.
std::vector<std::string> strings(const QStringList& texts)
{
    std::vector<std::string> converted;
    for (const QString& text : texts) {
        converted.push_back(text.toStdString());
    }
    return converted;
}

// What a person sees, top to bottom and left to right: texts, buttons and links.
std::vector<std::string> shown(const UpdatePanelView& panel)
{
    QStringList texts;
    // The list follows findChildren order, and each widget adds at most one string.
    for (const QWidget* widget : panel.findChildren<QWidget*>()) {
        // Visibility is judged relative to the panel, so rows and buttons a case hides are left
        // out even though they still exist as children.
        if (!widget->isVisibleTo(&panel)) {
            continue;
        }
        // ClampedLabel is tested before the plain QLabel branch, so only labels that are not
        // ClampedLabels end up being read as links.
        if (const auto* text = qobject_cast<const ClampedLabel*>(widget)) {
            texts << text->text();
        } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
            texts << button->text();
        } else if (const auto* link = qobject_cast<const QLabel*>(widget)) {
            // Links are read by their accessible name rather than their text, so the expected
            // lists can hold plain names such as "Learn more".
            texts << link->accessibleName();
        }
    }
    return strings(texts);
}

QPushButton* button(const UpdatePanelView& panel, const char* objectName)
{
    return panel.findChild<QPushButton*>(QString::fromLatin1(objectName));
}

class UpdatePanelViewTest : public testing::Test
{
protected:
    // The panel is shown so that isVisibleTo reflects each case and layout can run before the
    // tests read clamped text.
    UpdatePanelViewTest() { panel.show(); }

    // Members are built in declaration order: the fixture first, then the model it makes, then the
    // panel over that model. They are destroyed in reverse, so the panel goes before the model.
    AppModelFixture fixture;
    std::unique_ptr<AppModel> model = fixture.makeModel();
    FakeUpdateChecker& checker = *fixture.checker;
    UpdatePanelView panel{*model};
};

TEST_F(UpdatePanelViewTest, ShowsEachCaseWithItsDefaultButton)
{
    const QString found = QStringLiteral("A newer version of Pallowmere is available.");
    const QString explanation = QStringLiteral(
        "Download opens the Pallowmere page in your browser. The app never downloads or replaces itself.");
    struct Case
    {
        const char* name;
        UpdatePanel panel;
        bool skipped;
        QStringList texts;
        QString defaultButton;
    };
    const AvailableUpdate full = update(QStringLiteral("2.4.0"), true, someNotes);
    // The bare update has no product page. Its case expects no notes text, no What's New button
    // and no Learn more link.
    const AvailableUpdate bare = update(QStringLiteral("2.4.0"), false, QString());
    const std::vector<Case> cases{
        {"update with page and notes",
         panelFor(full),
         false,
         {found, QStringLiteral("Version 2.4.0 · you have 1.0.0"), someNotes, explanation,
          QStringLiteral("Later"), QStringLiteral("Skip this version"), QStringLiteral("What's New"),
          QStringLiteral("Download"), QStringLiteral("Learn more")},
         QStringLiteral("Download")},
        {"skipped update without page or notes",
         panelFor(bare),
         true,
         {found, QStringLiteral("Version 2.4.0 · you have 1.0.0"), QStringLiteral("Skipped"), explanation,
          QStringLiteral("Later"), QStringLiteral("Download")},
         QStringLiteral("Download")},
        {"up to date",
         UpdatePanel{UpdatePanel::UpToDate{QStringLiteral("1.0.0")}},
         false,
         {QStringLiteral("You're up to date."), QStringLiteral("Pallowmere 1.0.0 is the latest version."),
          QStringLiteral("Close")},
         QStringLiteral("Close")},
        {"failed",
         UpdatePanel{UpdatePanel::Failed{QStringLiteral("<b>Try again later.</b>")}},
         false,
         {QStringLiteral("Couldn't check for updates."), QStringLiteral("<b>Try again later.</b>"),
          QStringLiteral("Close")},
         QStringLiteral("Close")},
    };
    for (const Case& c : cases) {
        // Every case uses the same available update; only the checker's skipped flag changes. When
        // that flag is set, the "Skipped" text replaces the notes and the "Skip this version"
        // button is gone.
        checker.available = full;
        checker.skipped = c.skipped;
        panel.setPanel(c.panel);
        EXPECT_EQ(shown(panel), strings(c.texts)) << c.name;
        // ASSERT ends the test here, because the next two lines dereference the default button.
        ASSERT_NE(panel.defaultButton(), nullptr) << c.name;
        EXPECT_EQ(panel.defaultButton()->text(), c.defaultButton) << c.name;
        EXPECT_TRUE(panel.defaultButton()->isDefault()) << c.name;
    }
}

TEST_F(UpdatePanelViewTest, LongNotesAreCutToTwoLines)
{
    // 40 copies of a 15-character sentence make 600 characters, far more than two lines at the
    // panel's width.
    const QString longNotes = QStringLiteral("Faster checks. ").repeated(40);
    panel.setPanel(panelFor(update(QStringLiteral("2.4.0"), true, longNotes)));
    // Lets layout settle, so the label has its real width before its clamped text is read.
    QApplication::processEvents();
    const auto* shownNotes = panel.findChild<ClampedLabel*>(QStringLiteral("updateNotes"));
    ASSERT_NE(shownNotes, nullptr);
    const QStringList lines = shownNotes->shownText().split(u'\n');
    EXPECT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(QStringLiteral("…")));
}

TEST_F(UpdatePanelViewTest, ButtonsAskTheModel)
{
    const AvailableUpdate available = update(QStringLiteral("2.4.0"), true);
    checker.available = available;
    panel.setPanel(panelFor(available));

    // Later only counts a dismissal, and Skip hands the exact update to the checker. Neither of
    // them opens anything on the desktop.
    QTest::mouseClick(button(panel, "updateLaterButton"), Qt::LeftButton);
    EXPECT_EQ(checker.dismissals, 1);
    QTest::mouseClick(button(panel, "skipUpdateButton"), Qt::LeftButton);
    EXPECT_EQ(checker.skippedUpdates, std::vector{available});
    QTest::mouseClick(button(panel, "whatsNewButton"), Qt::LeftButton);
    QTest::mouseClick(button(panel, "downloadUpdateButton"), Qt::LeftButton);
    // What's New opens the product page with /changelog appended, and Download opens the update's
    // download URL, in that order.
    EXPECT_EQ(
        fixture.desktop->opened,
        (std::vector{QUrl(QStringLiteral("https://pallowmere.org/app/changelog")), available.downloadURL}));
    // Only a successful download open closes the panel; the failure test below expects zero
    // dismissals.
    EXPECT_EQ(checker.dismissals, 2) << "an opened download page closes the panel";
    EXPECT_FALSE(panel.downloadFailed());
}

TEST_F(UpdatePanelViewTest, AFailedDownloadOffersThePageUntilTheIdentityChanges)
{
    // With the fake desktop refusing every URL, clicking Download fails, and the panel switches to
    // its failure layout.
    fixture.desktop->accepts = false;
    const AvailableUpdate available = update(QStringLiteral("2.4.0"), true, someNotes);
    panel.setPanel(panelFor(available));
    QTest::mouseClick(panel.defaultButton(), Qt::LeftButton);
    QApplication::processEvents();

    // The failure layout drops the explanation and the Later, Skip, What's New and Download
    // buttons. It adds the failure message, a link to the product page, and Close.
    const QStringList failed{QStringLiteral("A newer version of Pallowmere is available."),
                             QStringLiteral("Version 2.4.0 · you have 1.0.0"),
                             someNotes,
                             QStringLiteral("The download page could not be opened."),
                             QStringLiteral("Open the Pallowmere page"),
                             QStringLiteral("Close")};
    EXPECT_TRUE(panel.downloadFailed());
    EXPECT_EQ(shown(panel), strings(failed));
    EXPECT_EQ(checker.dismissals, 0);

    // Setting the same update again must not reset the failure; only a different version does, as
    // the next step shows.
    panel.setPanel(panelFor(available));
    EXPECT_EQ(shown(panel), strings(failed)) << "the same identity keeps the failure";

    panel.setPanel(panelFor(update(QStringLiteral("2.5.0"), true)));
    EXPECT_FALSE(panel.downloadFailed()) << "a newer version starts over";
    EXPECT_EQ(panel.defaultButton()->text(), QStringLiteral("Download"));

    // Without a product page, the failure layout has no page link. Only the message and Close
    // follow the heading and version rows, which the slice skips.
    panel.setPanel(panelFor(update(QStringLiteral("2.5.0"), false)));
    QTest::mouseClick(panel.defaultButton(), Qt::LeftButton);
    const std::vector<std::string> withoutPage = shown(panel);
    EXPECT_EQ(std::vector(withoutPage.begin() + 2, withoutPage.end()),
              (std::vector<std::string>{"The download page could not be opened.", "Close"}));
    // After the failure, Close is the default button, and clicking it counts as one dismissal.
    QTest::mouseClick(panel.defaultButton(), Qt::LeftButton);
    EXPECT_EQ(checker.dismissals, 1);

    // Clearing the panel forgets the failure, so the same update shown again starts with Download.
    panel.clearPanel();
    panel.setPanel(panelFor(update(QStringLiteral("2.5.0"), false)));
    EXPECT_FALSE(panel.downloadFailed()) << "a panel that reappears starts over";
}

TEST_F(UpdatePanelViewTest, LinksOpenTheProductPage)
{
    LinkRecorder recorder;
    // Routes every https URL that goes through QDesktopServices to the recorder, so nothing opens
    // in a browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    // Makes Download fail, so the productPageLink label appears after the second click.
    fixture.desktop->accepts = false;
    panel.setPanel(panelFor(update(QStringLiteral("2.4.0"), true)));
    QApplication::processEvents();

    auto* learnMore = panel.findChild<QLabel*>(QStringLiteral("learnMoreLink"));
    ASSERT_NE(learnMore, nullptr);
    // Clicks at the label's center so the click lands on the link text.
    QTest::mouseClick(learnMore, Qt::LeftButton, {}, learnMore->rect().center());
    QTest::mouseClick(panel.defaultButton(), Qt::LeftButton);
    QApplication::processEvents();
    auto* productPage = panel.findChild<QLabel*>(QStringLiteral("productPageLink"));
    ASSERT_NE(productPage, nullptr);
    QTest::mouseClick(productPage, Qt::LeftButton, {}, productPage->rect().center());
    // Removed before the recorder, a local, is destroyed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    const QUrl page(QStringLiteral("https://pallowmere.org/app"));
    // Only the two link clicks are expected, and both lead to the product page.
    EXPECT_EQ(recorder.opened, (std::vector{page, page}));
}

} // namespace
} // namespace pallowmere

#include "UpdatePanelViewTest.moc"
