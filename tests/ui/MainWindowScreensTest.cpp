/*
 * Checks MainWindow's screens through the MainWindowTest fixture, which builds the window over an
 * AppModel with fake choosers and a fake update checker. Tests move between screens either by
 * calling the model or by clicking named buttons. The results are read back through object names:
 * the current page of the mainArea stack, the requests the fake choosers recorded, the checker's
 * dismissals, and the order of widgets Tab visits.
 */
#include "MainWindowTestSupport.h"
#include "ui/SpecDetailView.h"
#include "ui/UpdateOverlay.h"
#include "ui/UpdatePanelView.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

namespace pallowmere {
namespace {

using testing::child;
using testing::MainWindowTest;

class MainWindowScreensTest : public MainWindowTest
{
protected:
    // Each test starts from a window made with the default fixture.
    void SetUp() override { makeWindow(); }

    // The page the mainArea stack currently shows, which follows the model's state.
    QWidget* shownScreen() const { return find<QStackedWidget>(QStringLiteral("mainArea")).currentWidget(); }

    // Throws instead of returning null, so an action with a changed name fails the test with that
    // name rather than crashing.
    QAction& action(const QString& name) const
    {
        auto* found = window->findChild<QAction*>(name);
        if (found == nullptr) {
            throw std::runtime_error("no action named " + name.toStdString());
        }
        return *found;
    }

    // The focused widgets' names after each of `count` Tabs from `start`.
    QStringList tabFrom(QWidget& start, int count) const
    {
        // Each Tab is sent to whatever widget has focus at that moment, so the list follows the
        // window's real tab chain, including where it wraps around.
        start.setFocus();
        QStringList order;
        for (int step = 0; step < count; ++step) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            order << QApplication::focusWidget()->objectName();
        }
        return order;
    }
};

TEST_F(MainWindowScreensTest, TheSpecDetailScreenShowsTheOpenedSpecAndImportsAndExports)
{
    const Spec& second = model->specs()[1];
    model->showSpecDetail(second.id);
    auto& detail = find<SpecDetailView>(QStringLiteral("specDetailView"));
    EXPECT_EQ(shownScreen(), &detail);
    EXPECT_TRUE(detail.isVisible());
    ASSERT_TRUE(detail.spec());
    EXPECT_EQ(detail.spec()->id, second.id);

    QTest::mouseClick(&child<QPushButton>(detail, QStringLiteral("importSpecButton")), Qt::LeftButton);
    // The import button makes one open request for a JSON file, which the fake chooser records.
    ASSERT_EQ(fixture.openFileChooser->requests.size(), 1U);
    EXPECT_EQ(fixture.openFileChooser->requests[0].mimeType, "application/json");
    QTest::mouseClick(&child<QPushButton>(detail, QStringLiteral("exportSpecButton")), Qt::LeftButton);
    ASSERT_EQ(fixture.saveLocationChooser->requests.size(), 1U) << "the shown spec is exported";

    QTest::mouseClick(&child<QPushButton>(detail, QStringLiteral("backButton")), Qt::LeftButton);
    // Back closes the detail in the model, which brings the pre-run area back.
    EXPECT_EQ(model->specDetailID(), std::nullopt);
    EXPECT_EQ(shownScreen()->objectName(), QStringLiteral("preRunArea"));
}

TEST_F(MainWindowScreensTest, TheResultsAreaShowsAFinishedBatchUntilStartOver)
{
    showResults();
    QWidget& results = find(QStringLiteral("resultsArea"));
    EXPECT_EQ(shownScreen(), &results);
    EXPECT_TRUE(find(QStringLiteral("summaryText")).isVisible());
    EXPECT_FALSE(find(QStringLiteral("resultsList")).acceptDrops()) << "drops go on to the window";

    QTest::mouseClick(&find<QPushButton>(QStringLiteral("startOverButton")), Qt::LeftButton);
    // Start Over clears the model's results as well as switching the screen.
    EXPECT_FALSE(model->hasResults());
    EXPECT_EQ(shownScreen()->objectName(), QStringLiteral("preRunArea"));
}

TEST_F(MainWindowScreensTest, TheMenusRunTheModelsActions)
{
    QStringList menus;
    for (const QAction* menu : window->menuBar()->actions()) {
        menus << menu->text();
    }
    EXPECT_EQ(menus,
              (QStringList{QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("&Help")}));

    action(QStringLiteral("chooseFolderAction")).trigger();
    action(QStringLiteral("addFilesAction")).trigger();
    action(QStringLiteral("importSpecAction")).trigger();
    // Requests are recorded in trigger order: folder, then files, then the JSON import.
    ASSERT_EQ(fixture.openFileChooser->requests.size(), 3U);
    EXPECT_EQ(fixture.openFileChooser->requests[0].selection, OpenFileRequest::Selection::oneFolder);
    EXPECT_EQ(fixture.openFileChooser->requests[1].selection, OpenFileRequest::Selection::files);
    EXPECT_EQ(fixture.openFileChooser->requests[2].mimeType, "application/json");

    // Exporting a spec needs a shown spec, so the detail screen is opened first and closed again
    // afterwards.
    model->showSpecDetail(model->specs()[0].id);
    action(QStringLiteral("exportSpecAction")).trigger();
    EXPECT_EQ(fixture.saveLocationChooser->requests.size(), 1U);
    model->closeSpecDetail();
    showResults();
    action(QStringLiteral("exportReceiptAction")).trigger();
    EXPECT_EQ(fixture.saveLocationChooser->requests.size(), 2U) << "no receipt folder is remembered yet";

    QSignalSpy settings(window.get(), &MainWindow::settingsWindowRequested);
    action(QStringLiteral("aboutAction")).trigger();
    action(QStringLiteral("preferencesAction")).trigger();
    // About and Preferences both fire the same settingsWindowRequested signal, so it is counted
    // twice.
    EXPECT_EQ(settings.count(), 2);
}

TEST_F(MainWindowScreensTest, TheUpdatePanelLiesOverTheWholeWindowAndEscapeDismissesIt)
{
    auto& overlay = find<UpdateOverlay>(QStringLiteral("updateOverlay"));
    EXPECT_FALSE(overlay.isVisible());

    // Announcing an up-to-date panel through the fake checker is what shows the overlay.
    fixture.checker->shownPanel = UpdatePanel{UpdatePanel::UpToDate{QStringLiteral("1.0.0")}};
    fixture.checker->announce();
    EXPECT_TRUE(overlay.isVisible());
    // The overlay covers exactly the rectangle of windowContent.
    EXPECT_EQ(overlay.geometry(), find(QStringLiteral("windowContent")).rect());
    EXPECT_TRUE(overlay.panelView()->isVisible());

    QTest::keyClick(window.get(), Qt::Key_Escape);
    // Escape reaches the checker as exactly one dismissal.
    EXPECT_EQ(fixture.checker->dismissals, 1);
}

TEST_F(MainWindowScreensTest, TabGoesFromTheControlsIntoTheShownScreenAndRoundToTheCards)
{
    // Card object names are "specCard:" followed by the spec's id.
    const QString firstCard = QStringLiteral("specCard:") + QString::fromStdString(model->specs()[0].id);
    const QString secondCard = QStringLiteral("specCard:") + QString::fromStdString(model->specs()[1].id);
    model->showSpecDetail(model->specs()[0].id);
    const QStringList detailOrder = tabFrom(find(firstCard), 40);
    // From the first card, Tab goes to the second card, then the control row, then the detail
    // screen's own buttons.
    EXPECT_EQ(detailOrder.mid(0, 7),
              (QStringList{secondCard, QStringLiteral("chooseFolderButton"), QStringLiteral("addFilesButton"),
                           QStringLiteral("includeSubfoldersToggle"), QStringLiteral("backButton"),
                           QStringLiteral("importSpecButton"), QStringLiteral("exportSpecButton")}));
    // Controls further into the detail screen, such as the threshold control for R01, are in the
    // chain too.
    EXPECT_TRUE(detailOrder.contains(QStringLiteral("changeThreshold:R01")));
    EXPECT_TRUE(detailOrder.contains(firstCard)) << "round to the cards";

    model->closeSpecDetail();
    showResults();
    // The cards and the file buttons are disabled while results show.
    const QStringList resultsOrder = tabFrom(find(QStringLiteral("includeSubfoldersToggle")), 40);
    // The chain from the subfolders toggle goes straight into the results screen's buttons and
    // rule cells.
    EXPECT_EQ(resultsOrder.mid(0, 3),
              (QStringList{QStringLiteral("exportReceiptButton"), QStringLiteral("startOverButton"),
                           QStringLiteral("ruleCell:R01")}));
    const auto list = resultsOrder.indexOf(QStringLiteral("resultsList"));
    // indexOf gives -1 when the list is never reached, so the check requires it to be found
    // somewhere after the first step.
    ASSERT_GT(list, 0);
    // Round to the top: the folded chooser's one control, then the first enabled one of the controls row.
    EXPECT_EQ(resultsOrder.mid(list, 4),
              (QStringList{QStringLiteral("resultsList"), QStringLiteral("detailScroll"),
                           QStringLiteral("showSpecsButton"), QStringLiteral("includeSubfoldersToggle")}));
}

} // namespace
} // namespace pallowmere
