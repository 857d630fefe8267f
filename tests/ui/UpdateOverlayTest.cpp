/*
 * Puts an UpdateOverlay on a plain window that holds a button and a line edit, drives it through
 * the fake update checker of an AppModelFixture, and checks what the user can see and reach.
 * offer() sets the checker's shown panel and announces it, which is the only way the tests make
 * the overlay appear or go away. The tests check that the overlay covers and follows the window,
 * that focus moves into the panel and back, that Escape dismisses and Return presses the default
 * button, and that the window below receives no clicks and no Tab focus. A separate test compares
 * one pixel of the application window icon to find out whether the update badge is drawn.
 */
#include "ui/UpdateOverlay.h"

#include "AppModelTestSupport.h"
#include "ui/Icons.h"
#include "ui/UpdatePanelView.h"
#include "ui/WindowIconBadge.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace pallowmere {
namespace {

AvailableUpdate update(const QString& version)
{
    return AvailableUpdate{version, QStringLiteral("1.0.0"),
                           QUrl(QStringLiteral("https://pallowmere.org/download/") + version),
                           QUrl(QStringLiteral("https://pallowmere.org")), std::nullopt};
}

// Holds one panel of each kind. front() is the Update panel and back() is the Failed one, which
// the tests pick by position.
const std::vector<UpdatePanel> everyCase{
    UpdatePanel{UpdatePanel::Update{update(QStringLiteral("2.4.0"))}},
    UpdatePanel{UpdatePanel::UpToDate{QStringLiteral("1.0.0")}},
    UpdatePanel{UpdatePanel::Failed{QStringLiteral("Couldn't check for updates. Try again later.")}},
};

class UpdateOverlayTest : public testing::Test
{
protected:
    // Waits until the window is active so that focus and key clicks reach it. The field is then
    // given focus, so a test can check that focus comes back to it afterwards.
    UpdateOverlayTest()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(underneath);
        layout->addWidget(field);
        layout->addStretch();
        window.resize(900, 620);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setFocus();
    }

    // Passing nullopt withdraws the panel.
    void offer(std::optional<UpdatePanel> panel)
    {
        checker.shownPanel = std::move(panel);
        checker.announce();
    }

    // Members are initialized in declaration order, so the model exists before the checker
    // reference and the overlay use it. The overlay is created as a child of the window before the
    // layout is built.
    AppModelFixture fixture;
    std::unique_ptr<AppModel> model = fixture.makeModel();
    FakeUpdateChecker& checker = *fixture.checker;
    QWidget window;
    // The layout reparents the button and the line edit to the window, which then deletes them.
    QPushButton* underneath = new QPushButton(QStringLiteral("Run Check"));
    QLineEdit* field = new QLineEdit;
    UpdateOverlay* overlay = new UpdateOverlay(*model, &window);
};

TEST_F(UpdateOverlayTest, CoversTheWindowOnlyWhileAPanelIsOffered)
{
    EXPECT_FALSE(overlay->isVisible());

    offer(everyCase.front());
    ASSERT_TRUE(overlay->isVisible());
    EXPECT_EQ(overlay->geometry(), window.rect());
    EXPECT_EQ(overlay->panelView()->geometry().center(), window.rect().center());
    EXPECT_EQ(overlay->panelView()->width(), UpdatePanelView::fixedWidth);
    EXPECT_EQ(QApplication::focusWidget(), overlay->panelView()->defaultButton());

    // Checks that the overlay and the panel's centre follow a window resize.
    window.resize(1200, 800);
    QApplication::processEvents();
    EXPECT_EQ(overlay->geometry(), window.rect());
    EXPECT_EQ(overlay->panelView()->geometry().center(), window.rect().center());

    offer(std::nullopt);
    EXPECT_FALSE(overlay->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), field) << "the focus goes back where it was";
}

TEST_F(UpdateOverlayTest, EscapeDismissesAnyPanelAndNothingElse)
{
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(checker.dismissals, 0);

    int expected = 0;
    for (const UpdatePanel& panel : everyCase) {
        offer(panel);
        // The key goes to whatever has focus, which the first test shows is the panel's default
        // button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_EQ(checker.dismissals, ++expected) << panel.id().toStdString();
    }
}

TEST_F(UpdateOverlayTest, ReturnPressesTheDefaultButtonWhicheverHasTheFocus)
{
    const AvailableUpdate available = update(QStringLiteral("2.4.0"));
    offer(UpdatePanel{UpdatePanel::Update{available}});
    // Found by object name. Giving it focus shows that Return acts on the default button rather
    // than on the focused one.
    auto* later = overlay->panelView()->findChild<QPushButton*>(QStringLiteral("updateLaterButton"));
    ASSERT_NE(later, nullptr);
    later->setFocus();
    QTest::keyClick(later, Qt::Key_Return);
    EXPECT_EQ(fixture.desktop->opened, std::vector{available.downloadURL});
    EXPECT_EQ(checker.dismissals, 1) << "Download, not Later, closed the panel";
}

TEST_F(UpdateOverlayTest, TheWindowUnderneathGetsNeitherClicksNorFocus)
{
    QSignalSpy clicks(underneath, &QPushButton::clicked);
    offer(everyCase.back());
    // One click lands on the covered button and one near a corner of the dimmed area. Neither may
    // reach the button or dismiss the panel.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, underneath->geometry().center());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(5, window.height() - 5));
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(checker.dismissals, 0) << "the dimming has no action";

    offer(everyCase.front());
    // Alternates Tab and Backtab eight times, and after each press focus must still be inside the
    // panel.
    for (int press = 0; press < 8; ++press) {
        QTest::keyClick(QApplication::focusWidget(), press % 2 == 0 ? Qt::Key_Tab : Qt::Key_Backtab);
        EXPECT_TRUE(overlay->panelView()->isAncestorOf(QApplication::focusWidget())) << press;
    }
}

TEST(WindowIconBadgeTest, ShowsWhileAKnownUpdateIsNotSkipped)
{
    AppModelFixture fixture;
    FakeUpdateChecker& checker = *fixture.checker;
    checker.available = update(QStringLiteral("2.4.0"));
    const std::unique_ptr<AppModel> model = fixture.makeModel();
    WindowIconBadge badge(*model);
    // Reads the same pixel of a 64×64 rendering of the current window icon, so it can be compared
    // with the plain application icon.
    const auto cornerOfIcon = [] {
        return QGuiApplication::windowIcon().pixmap(64, 64).toImage().pixelColor(52, 12);
    };
    const QColor plainCorner = Icons::application().pixmap(64, 64).toImage().pixelColor(52, 12);
    EXPECT_TRUE(badge.isShown()) << "found at launch, shown at once";
    EXPECT_NE(cornerOfIcon(), plainCorner);

    // Announcing a skip must remove the badge and restore the plain icon.
    checker.skipped = true;
    checker.announce();
    EXPECT_FALSE(badge.isShown());
    EXPECT_EQ(cornerOfIcon(), plainCorner);

    // A newer version that is not skipped must bring the badge back.
    checker.available = update(QStringLiteral("2.5.0"));
    checker.skipped = false;
    checker.announce();
    EXPECT_TRUE(badge.isShown()) << "a newer version that is not skipped";
    EXPECT_NE(cornerOfIcon(), plainCorner);
}

} // namespace
} // namespace pallowmere
