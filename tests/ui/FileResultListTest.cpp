/*
 * Tests FileResultListModel, which turns a vector of FileCheckResult into list rows, and
 * FileResultDelegate, which paints each row. The model is checked through its display, path,
 * accessible-text and result roles, and through its lookup of a row by path. The delegate is
 * checked by rendering rows into QImages, either counting strong red pixels or comparing whole
 * images, so no assertion depends on exact pixel positions. A model with 500 rows shown in a
 * QListView checks that rows are painted rather than built from widgets.
 */
#include "base/ShownText.h"
#include "ui/FileResultDelegate.h"
#include "ui/FileResultListModel.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QSignalSpy>
#include <QSortFilterProxyModel>

#include <gtest/gtest.h>

#include <vector>

namespace pallowmere {
namespace {

// Size and page count are fixed, so only the name, conclusion and outcomes differ between rows.
// The path is the name under /filings/.
FileCheckResult result(const std::string& name, FileConclusion conclusion,
                       std::vector<RuleOutcome> outcomes = {})
{
    FileCheckResult made;
    made.path = "/filings/" + name;
    made.fileName = name;
    made.byteSize = 120'000;
    made.pageCount = 3;
    made.conclusion = conclusion;
    made.outcomes = std::move(outcomes);
    return made;
}

// One failed blocking rule, which makes this the only kind of row the tests expect to draw red.
FileCheckResult failing()
{
    return result(
        "motion.pdf", FileConclusion::doesNotMatchThisSpec,
        {RuleOutcome{RuleID::pageGeometry, Severity::blocking, RuleStatus::fail, {}, std::nullopt}});
}

// Pixels of a strong red, as the failed codes and the conclusion of a failing file are drawn.
int redPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // A pixel counts when red is above 150 and both green and blue are below 110. So (200,
            // 40, 40) counts, while white and the blue highlight (20, 40, 200) do not.
            count += pixel.red() > 150 && pixel.green() < 110 && pixel.blue() < 110 ? 1 : 0;
        }
    }
    return count;
}

TEST(FileResultListTest, RowsAreTheResultsFoundByPath)
{
    FileResultListModel model;
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.setResults({result("a.pdf", FileConclusion::passesThisSpec), failing(),
                      result("c.pdf", FileConclusion::skipped)});

    // One model reset for the whole list, so setResults replaces the rows in a single step instead
    // of inserting them one by one.
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(model.rowCount(), 3);
    const QModelIndex second = model.index(1);
    EXPECT_EQ(second.data().toString(), QStringLiteral("motion.pdf"));
    EXPECT_EQ(second.data(FileResultListModel::PathRole).toString(), QStringLiteral("/filings/motion.pdf"));
    // Accessible text joins the file name and the label of its conclusion with a comma.
    EXPECT_EQ(second.data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("motion.pdf, Does not match this spec"));
    EXPECT_EQ(model.result(second)->conclusion, FileConclusion::doesNotMatchThisSpec);
    // row() finds a path among the current results. A path that is not listed gives nullopt.
    EXPECT_EQ(model.row("/filings/c.pdf"), 2);
    EXPECT_EQ(model.row("/filings/missing.pdf"), std::nullopt);
    // An index past the last row makes result() return null.
    EXPECT_EQ(model.result(model.index(3)), nullptr);
}

TEST(FileResultListTest, DelegatePaintsThroughAProxyAndKeepsSelectedRowsReadable)
{
    FileResultListModel model;
    model.setResults({failing()});
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    const QModelIndex index = proxy.index(0, 0);
    // The delegate receives proxy indexes, so the result pointer has to come through the proxy's
    // data() unchanged.
    ASSERT_NE(index.data(FileResultListModel::ResultRole).value<const FileCheckResult*>(), nullptr);

    FileResultDelegate delegate;
    QStyleOptionViewItem option;
    option.font = QApplication::font();
    option.palette = QApplication::palette();
    // A strong blue highlight with white text, so any red still drawn on a selected row would show
    // up in the count.
    option.palette.setColor(QPalette::Highlight, QColor(20, 40, 200));
    option.palette.setColor(QPalette::HighlightedText, Qt::white);
    option.state = QStyle::State_Enabled;
    const QSize size = delegate.sizeHint(option, index);
    // Two lines of text need a hint at least twice the font height.
    EXPECT_GE(size.height(), QFontMetrics(option.font).height() * 2);
    option.rect = QRect(QPoint(0, 0), QSize(420, size.height()));

    // Paints the same row on a fresh white image with only the given state added, so the two calls
    // below differ only in selection.
    const auto paint = [&](QStyle::State state) {
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem row = option;
        row.state |= state;
        delegate.paint(&painter, row, index);
        return image;
    };
    // An unselected failing row draws red, while the same row when selected draws none on the
    // highlight.
    EXPECT_GT(redPixels(paint(QStyle::State_None)), 20);
    EXPECT_EQ(redPixels(paint(QStyle::State_Selected)), 0);
}

// The row as the list paints it, 420 wide on white.
QImage paintedRow(const FileCheckResult& shown)
{
    // A model of its own holding just this result, so the image depends on nothing but that
    // result.
    FileResultListModel model;
    model.setResults({shown});
    const QModelIndex index = model.index(0);
    FileResultDelegate delegate;
    QStyleOptionViewItem option;
    option.font = QApplication::font();
    option.palette = QApplication::palette();
    option.state = QStyle::State_Enabled;
    option.rect = QRect(QPoint(0, 0), QSize(420, delegate.sizeHint(option, index).height()));
    QImage image(option.rect.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    delegate.paint(&painter, option, index);
    return image;
}

// The window shows each name as the receipt draws it: direction controls as spaces, so "\u202Efdp.exe"
// never shows as "exe.pdf", and right-to-left names as they are.
TEST(FileResultListTest, NamesAreDrawnAsTheReceiptDrawsThem)
{
    // Right-to-left names with no control characters, which must come through unchanged.
    const std::string hebrew = "\u05DB\u05EA\u05D1 \u05EA\u05D1\u05D9\u05E2\u05D4";
    const std::string arabic = "\u0645\u0630\u0643\u0631\u0629 \u062F\u0641\u0627\u0639";
    struct Case
    {
        std::string name;
        std::string shown;
    };
    // Each control character becomes one space and everything else stays as it is. For example,
    // "brief\nfinal.pdf" becomes "brief final.pdf", and the isolate pair around the Arabic name
    // becomes a space at each end.
    for (const Case& item : {
             Case{"\u202Efdp.exe", " fdp.exe"},
             Case{"invoice\u202Egnp.pdf", "invoice gnp.pdf"},
             Case{"\u202Breport.pdf", " report.pdf"},
             Case{"\u202D" + hebrew + ".pdf", " " + hebrew + ".pdf"},
             Case{"\u2067" + arabic + ".pdf\u2069", " " + arabic + ".pdf "},
             Case{hebrew + ".pdf", hebrew + ".pdf"},
             Case{arabic + ".pdf", arabic + ".pdf"},
             Case{"brief\nfinal.pdf", "brief final.pdf"},
         }) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(ShownText::line(item.name), item.shown) << "as the receipt draws it";
        // Equal images mean the row applies the same conversion as ShownText::line before it
        // draws.
        EXPECT_TRUE(paintedRow(result(item.name, FileConclusion::passesThisSpec)) ==
                    paintedRow(result(item.shown, FileConclusion::passesThisSpec)));
    }
}

TEST(FileResultListTest, FiveHundredResultsAreRowsOfOneViewNotWidgets)
{
    std::vector<FileCheckResult> results;
    for (int index = 0; index < 500; ++index) {
        results.push_back(result("filing-" + std::to_string(index) + ".pdf", FileConclusion::passesThisSpec));
    }
    FileResultListModel model;
    model.setResults(std::move(results));
    QListView view;
    // Uniform sizes let the view use one hint for all 500 rows.
    view.setUniformItemSizes(true);
    view.setItemDelegate(new FileResultDelegate(&view));
    view.setModel(&model);
    view.resize(500, 400);
    view.show();
    // Grabbing a shown view forces layout and painting, so any per-row widgets would exist by this
    // point.
    view.grab();

    EXPECT_EQ(view.model()->rowCount(), 500);
    // No child widgets in the viewport means each row exists only as delegate painting.
    EXPECT_TRUE(view.viewport()->findChildren<QWidget*>().isEmpty());
    // A point near the top of the viewport maps to row 0.
    EXPECT_EQ(view.indexAt(QPoint(10, 5)).row(), 0);
}

} // namespace
} // namespace pallowmere
