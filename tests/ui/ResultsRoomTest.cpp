#include "FiftyFileBatch.h"
#include "MainWindowTestSupport.h"
#include "ui/ClampedLabel.h"

#include <QAbstractButton>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>

namespace pallowmere {
namespace {

using testing::MainWindowTest;

// How much of a checked batch a laptop screen shows: the window after a check of fifty files, with the
// not-checked banner showing, at the size it opens at on a 1366 × 768 screen and at its minimum size.
class ResultsRoomTest : public MainWindowTest
{
protected:
    // Measured in the font the screenshots use, a common desktop size, whatever the test machine's is.
    ResultsRoomTest()
        : machineFont_(QApplication::font())
    {
        QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    }
    ~ResultsRoomTest() override { QApplication::setFont(machineFont_); }

    void SetUp() override
    {
        makeWindow();
        fixture.finishBatch(*model, testing::fiftyFileResults(*model->selectedSpec()));
        ASSERT_TRUE(model->hasResults());
    }

    void showAt(QSize size)
    {
        window->resize(size);
        // Wrapped texts settle their heights over a few turns of the event loop.
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(find(QStringLiteral("notCheckedBanner")).isVisible());
    }

    // Result rows shown whole in the list.
    int visibleRows() const
    {
        const auto& list = find<QListView>(QStringLiteral("resultsList"));
        int rows = 0;
        for (int row = 0; row < list.model()->rowCount(); ++row) {
            rows += list.viewport()->rect().contains(list.visualRect(list.model()->index(row, 0))) ? 1 : 0;
        }
        return rows;
    }

    // Rule rows of the detail pane whose title line, with the rule's status, is in sight.
    int visibleRules() const
    {
        const auto& scroll = find<QScrollArea>(QStringLiteral("detailScroll"));
        const QWidget* viewport = scroll.viewport();
        int rules = 0;
        for (const QWidget* status :
             scroll.widget()->findChildren<QWidget*>(QStringLiteral("outcomeStatus"))) {
            const QRect shown(status->mapTo(viewport, QPoint(0, 0)), status->size());
            rules += viewport->rect().contains(shown) ? 1 : 0;
        }
        return rules;
    }

    // The compacted sections still show every control whole: each rule's filter cell.
    void expectEveryRuleCellWhole() const
    {
        const auto& bar = find(QStringLiteral("ruleFilterBar"));
        const QList<QAbstractButton*> cells = bar.findChildren<QAbstractButton*>();
        EXPECT_EQ(static_cast<std::size_t>(cells.size()), model->selectedSpec()->rules.size());
        for (const QAbstractButton* cell : cells) {
            EXPECT_TRUE(cell->isVisible()) << cell->objectName().toStdString();
            EXPECT_TRUE(bar.rect().contains(cell->geometry())) << cell->objectName().toStdString();
        }
    }

private:
    QFont machineFont_;
};

TEST_F(ResultsRoomTest, ALaptopScreenShowsTenResultsAndFourRules)
{
    showAt(MainWindow::openingSize(QSize(1366, 768)));
    EXPECT_GE(window->width(), 1000);
    EXPECT_LE(window->height() + 40, 768) << "the window and its title bar fit the screen";
    RecordProperty("visibleRows", visibleRows());
    RecordProperty("visibleRules", visibleRules());
    EXPECT_GE(visibleRows(), 10);
    EXPECT_GE(visibleRules(), 4);
    expectEveryRuleCellWhole();
}

TEST_F(ResultsRoomTest, TheSmallestWindowShowsFiveResultsAndTwoRules)
{
    showAt(QSize(0, 0));
    EXPECT_EQ(window->size(), window->minimumSize().expandedTo(window->minimumSizeHint()));
    RecordProperty("visibleRows", visibleRows());
    RecordProperty("visibleRules", visibleRules());
    EXPECT_GE(visibleRows(), 5);
    EXPECT_GE(visibleRules(), 2);
    expectEveryRuleCellWhole();
}

// Asked for, the folded spec chooser shows every card again, and folds again for the next batch.
TEST_F(ResultsRoomTest, TheChosenSpecLineOpensTheCards)
{
    auto& showSpecs = find<QPushButton>(QStringLiteral("showSpecsButton"));
    EXPECT_TRUE(showSpecs.isVisible());
    EXPECT_FALSE(find(QStringLiteral("specCardScrollArea")).isVisible());
    EXPECT_EQ(find<ClampedLabel>(QStringLiteral("chosenSpecName")).text(),
              QStringLiteral("Checked with ") + QString::fromStdString(model->selectedSpec()->name));
    QTest::mouseClick(&showSpecs, Qt::LeftButton);
    EXPECT_TRUE(find(QStringLiteral("specCardScrollArea")).isVisible());
    EXPECT_EQ(showSpecs.text(), QStringLiteral("Hide Specs"));
    model->startOver();
    EXPECT_FALSE(showSpecs.isVisible());
    EXPECT_TRUE(find(QStringLiteral("specCardScrollArea")).isVisible());
    fixture.finishBatch(*model, testing::fiftyFileResults(*model->selectedSpec()));
    EXPECT_FALSE(find(QStringLiteral("specCardScrollArea")).isVisible()) << "folded again";
    showSpecs.setFocus();
    QTest::keyClick(&showSpecs, Qt::Key_Space);
    EXPECT_TRUE(find(QStringLiteral("specCardScrollArea")).isVisible()) << "the keyboard opens it too";
}

} // namespace
} // namespace pallowmere
