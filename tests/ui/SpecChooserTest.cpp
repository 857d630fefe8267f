/*
 * Tests the grid of spec cards in the main window's chooser: one card per spec, selection, opening
 * a spec's detail screen, following imports, and how the grid scrolls inside its strip instead of
 * growing the window. Tests first fill the fixture's spec store, then call makeWindow, so the
 * window is built with those specs. cards() sorts the card widgets into reading order so indexes
 * mean grid positions, and expectEveryCardWhole checks card and strip geometry against the scroll
 * bar and the batch controls below.
 */
#include "MainWindowTestSupport.h"
#include "TemporaryFolder.h"
#include "ui/SpecCard.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>

namespace pallowmere {
namespace {

using testing::MainWindowTest;

class SpecChooserTest : public MainWindowTest
{
protected:
    // findChildren gives creation order, not layout order, so cards are sorted by row (y) and then
    // column (x); with three columns, index 3 is then the first card of the second row.
    std::vector<SpecCard*> cards() const
    {
        std::vector<SpecCard*> found;
        for (SpecCard* card : window->findChildren<SpecCard*>()) {
            found.push_back(card);
        }
        std::sort(found.begin(), found.end(), [](const SpecCard* left, const SpecCard* right) {
            return left->y() != right->y() ? left->y() < right->y() : left->x() < right->x();
        });
        return found;
    }
    QStringList cardNames() const
    {
        QStringList names;
        for (const SpecCard* card : cards()) {
            names << card->objectName();
        }
        return names;
    }
    QScrollArea& scrollArea() const { return find<QScrollArea>(QStringLiteral("specCardScrollArea")); }

    // Every card lies inside the strip, in sight or in reach of its scroll bar, and the strip does not
    // reach under the controls below the chooser, which would cut it.
    void expectEveryCardWhole() const
    {
        const QWidget& grid = *scrollArea().widget();
        for (const SpecCard* card : cards()) {
            // bottom() is y + height − 1, so a card passes only if its last pixel row lies inside
            // the grid widget.
            EXPECT_LE(card->geometry().bottom(), grid.height() - 1) << card->objectName().toStdString();
        }
        // Pixels of the grid below the viewport; for example a 400 px grid in a 300 px viewport
        // hides 100 px, so the scroll bar must be visible with a maximum of at least 100 to reach
        // the last card.
        const int hidden = grid.height() - scrollArea().viewport()->height();
        if (hidden > 0) {
            EXPECT_TRUE(scrollArea().verticalScrollBar()->isVisible());
            EXPECT_GE(scrollArea().verticalScrollBar()->maximum(), hidden);
        }
        // The strip's bottom edge, mapped into window coordinates, must not pass the top of the
        // batch controls; otherwise those controls would cover the last row.
        EXPECT_LE(scrollArea().mapTo(window.get(), QPoint(0, scrollArea().height())).y(),
                  find(QStringLiteral("batchControls")).mapTo(window.get(), QPoint()).y());
    }
};

TEST_F(SpecChooserTest, OneCardPerSpecInListOrderWithTheSelectedOneMarked)
{
    // Two saved user specs plus the built-in specs give the four cards checked below.
    fixture.specStore->saved = {userSpecDocument("imported-a"), userSpecDocument("imported-b")};
    makeWindow();

    QStringList expected;
    for (const Spec& spec : model->specs()) {
        expected << QStringLiteral("specCard:") + QString::fromStdString(spec.id);
    }
    EXPECT_EQ(cardNames(), expected) << "reading order, row by row";
    EXPECT_EQ(cards().size(), 4U);
    for (const SpecCard* card : cards()) {
        EXPECT_EQ(card->isSelected(),
                  card->objectName() ==
                      QStringLiteral("specCard:") + QString::fromStdString(*model->selectedSpecID()));
    }
    // At the minimum width three columns of at least 260 fit.
    EXPECT_EQ(cards()[0]->y(), cards()[2]->y());
    // The fourth card sits on a lower row, so the grid wrapped after three columns.
    EXPECT_GT(cards()[3]->y(), cards()[0]->y());
    EXPECT_GE(cards()[0]->width(), 260);
}

TEST_F(SpecChooserTest, ACardOpensItsSpecsDetailScreenAndSelectsIt)
{
    makeWindow();
    // Since cards are in reading order and match the model's spec list, the second card belongs to
    // the second spec.
    SpecCard* other = cards()[1];
    const std::string otherID = model->specs()[1].id;
    QTest::mouseClick(other, Qt::LeftButton);

    EXPECT_EQ(model->selectedSpecID(), otherID);
    EXPECT_EQ(model->specDetailID(), otherID);
    EXPECT_TRUE(other->isSelected());
    EXPECT_FALSE(cards()[0]->isSelected());
    EXPECT_EQ(find<QStackedWidget>(QStringLiteral("mainArea")).currentWidget()->objectName(),
              QStringLiteral("specDetailView"));

    // The keyboard reaches the same action.
    model->closeSpecDetail();
    // Focus is set first so the Space key goes to the card.
    cards()[0]->setFocus();
    QTest::keyClick(cards()[0], Qt::Key_Space);
    EXPECT_EQ(model->specDetailID(), model->specs()[0].id);
}

TEST_F(SpecChooserTest, CardsFollowImportsAndKeepTheirWidgets)
{
    makeWindow();
    // Kept to check that an import adds a card without rebuilding the ones already there.
    SpecCard* first = cards()[0];
    testing::TemporaryFolder folder;
    const auto file =
        folder.write("new.json", userSpecDocument("brand-new").toJSON(JSONValue::Layout::pretty));
    // The fake file chooser hands this answer to the next import, so importSpec reads the written
    // file without a dialog.
    fixture.openFileChooser->answers.push_back({file});
    model->importSpec();

    ASSERT_EQ(cards().size(), 3U);
    EXPECT_EQ(cards()[0], first);
    EXPECT_EQ(cards()[2]->objectName(), QStringLiteral("specCard:brand-new"));
    EXPECT_TRUE(cards()[2]->isSelected());
}

TEST_F(SpecChooserTest, WithoutSpecsTheGridIsEmptyAndNothingRuns)
{
    AppModelDependencies dependencies = fixture.dependencies();
    // A library with no specs; the store is the fixture's, so nothing else about the model
    // changes.
    dependencies.specLibrary = std::make_unique<SpecLibrary>(
        std::vector<Spec>{}, std::make_unique<MemorySpecStore>(fixture.specStore));
    makeWindow(std::move(dependencies));
    // Files are listed so the disabled run button can only be due to the missing spec.
    listFiles();

    EXPECT_TRUE(cards().empty());
    // With no cards the strip collapses to zero height rather than keeping empty space.
    EXPECT_EQ(scrollArea().height(), 0);
    EXPECT_FALSE(find<QPushButton>(QStringLiteral("runCheckButton")).isEnabled());
}

// Many imported specs must not push the file box and the results out of the window: past two and a
// half rows the cards scroll inside the chooser.
TEST_F(SpecChooserTest, ManyCardsScrollInsteadOfSqueezingTheMainArea)
{
    for (int index = 0; index < 14; ++index) {
        // Fourteen imports plus the built-ins give sixteen cards, far more than two and a half
        // rows.
        fixture.specStore->saved.push_back(userSpecDocument("imported-" + std::to_string(index)));
    }
    makeWindow();
    QCoreApplication::processEvents();
    const QSize opened = window->size();

    const std::vector<SpecCard*> all = cards();
    ASSERT_EQ(all.size(), 16U);
    // With three columns, card 3 starts the second row, so the difference of y values is one row's
    // height including spacing; the strip must be between two and three of these.
    const int rowHeight = all[3]->y() - all[0]->y();
    EXPECT_LT(scrollArea().height(), 3 * rowHeight);
    EXPECT_GT(scrollArea().height(), 2 * rowHeight);
    EXPECT_TRUE(scrollArea().verticalScrollBar()->isVisible());
    EXPECT_GT(scrollArea().verticalScrollBar()->maximum(), 0);
    EXPECT_GE(find(QStringLiteral("mainArea")).height(), 200);
    EXPECT_LE(find(QStringLiteral("windowContent")).height(), 880)
        << "the cards do not make the window open taller";
    // The strip is expected to absorb the extra cards, so the window keeps the size it opened at.
    EXPECT_EQ(window->size(), opened) << "the window did not grow";
    std::vector<std::filesystem::path> files;
    for (int index = 0; index < 40; ++index) {
        files.push_back("/cases/file-" + std::to_string(index) + ".pdf");
    }
    listFiles(files);
    // Layout requests travel up the widget tree one posted event at a time.
    for (int round = 0; round < 8; ++round) {
        // Each round delivers the events posted in the round before, so a request can climb one
        // more level of the tree; eight rounds give it room to reach the window.
        QCoreApplication::sendPostedEvents();
    }
    EXPECT_EQ(window->size(), opened) << "nor with a long file list";

    // A focused card out of sight is scrolled into view.
    all.back()->setFocus();
    QCoreApplication::processEvents();
    const QRect shown = scrollArea().viewport()->rect();
    // The card's rectangle in viewport coordinates, so it can be compared with the viewport's own
    // rectangle.
    const QRect card(all.back()->mapTo(scrollArea().viewport(), QPoint(0, 0)), all.back()->size());
    EXPECT_TRUE(shown.contains(card));
}

// Cards that wrap to a second row are whole at every window size, also beside a long file list.
TEST_F(SpecChooserTest, WrappedCardsAreNeverCut)
{
    std::vector<std::filesystem::path> manyFiles;
    for (int index = 0; index < 40; ++index) {
        manyFiles.push_back("/cases/file-" + std::to_string(index) + ".pdf");
    }
    // Three imports give five cards and ten give twelve, so both a short second row and several
    // rows are tried.
    for (const int imported : {3, 10}) {
        fixture.specStore->saved.clear();
        for (int index = 0; index < imported; ++index) {
            fixture.specStore->saved.push_back(userSpecDocument("imported-" + std::to_string(index)));
        }
        makeWindow();
        ASSERT_EQ(cards().size(), static_cast<std::size_t>(imported + 2));
        // The files stay listed once added, so the empty case must run first for each window.
        for (const std::size_t files : {std::size_t{0}, manyFiles.size()}) {
            if (files > 0) {
                listFiles(manyFiles);
            }
            for (const QSize& size :
                 {QSize(0, 0), MainWindow::openingSize(QSize(1366, 768)), QSize(1600, 1000)}) {
                window->resize(size);
                for (int round = 0; round < 8; ++round) {
                    QCoreApplication::processEvents();
                }
                SCOPED_TRACE(QStringLiteral("%1 cards, %2 files, %3 × %4")
                                 .arg(cards().size())
                                 .arg(files)
                                 .arg(window->width())
                                 .arg(window->height())
                                 .toStdString());
                expectEveryCardWhole();
            }
        }
    }
}

TEST_F(SpecChooserTest, AFewCardsShowWhole)
{
    makeWindow();
    QCoreApplication::processEvents();
    // The built-in cards alone fit the strip, so no scroll bar shows and the strip is at least one
    // card tall.
    EXPECT_FALSE(scrollArea().verticalScrollBar()->isVisible());
    EXPECT_GE(scrollArea().height(), cards()[0]->height());
    EXPECT_GE(cards()[0]->height(), 78);
}

} // namespace
} // namespace pallowmere
