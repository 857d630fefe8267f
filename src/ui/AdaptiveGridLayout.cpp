/*
 * Lays out items in a grid of equal columns whose count follows the width, each row as tall as its
 * tallest item at that column width. columnCount, columnWidth and rowHeights are recomputed on
 * every call from the width given. The height methods and setGeometry build on them, so the height
 * a parent asks for matches the rows that get placed. Items whose isEmpty() is true take no cell.
 */
#include "ui/AdaptiveGridLayout.h"

#include <QWidget>

#include <algorithm>

namespace pallowmere {

namespace {

// An item that trades height for width is asked at the column width, and it never gets less than
// its minimum height.
int itemHeight(const QLayoutItem& item, int width)
{
    const int wanted = item.hasHeightForWidth() ? item.heightForWidth(width) : item.sizeHint().height();
    return std::max(wanted, item.minimumSize().height());
}

} // namespace

AdaptiveGridLayout::AdaptiveGridLayout(int minimumColumnWidth, int spacing, QWidget* parent)
    : QLayout(parent)
    , minimumColumnWidth_(minimumColumnWidth)
{
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGridLayout::~AdaptiveGridLayout()
{
    // Items still held belong to the layout and are deleted with it.
    qDeleteAll(items_);
}

int AdaptiveGridLayout::columnCount(int width) const
{
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    // Gaps come only between columns, so one spacing is added back: width 500, spacing 10 and
    // minimum 150 give 510 / 160 = 3 columns.
    const int fitting = (inner + spacing()) / (minimumColumnWidth_ + spacing());
    // No empty columns: a few items share the width, so a card's title gets the room there is.
    const auto shown =
        std::count_if(items_.begin(), items_.end(), [](const QLayoutItem* item) { return !item->isEmpty(); });
    // At least one column even when nothing fits or nothing is shown, so the divisions by the
    // column count never divide by zero.
    return std::max(1, std::min(fitting, static_cast<int>(shown)));
}

int AdaptiveGridLayout::columnWidth(int innerWidth) const
{
    const QMargins margins = contentsMargins();
    const int columns = columnCount(innerWidth + margins.left() + margins.right());
    // The width left after the gaps, shared equally: 500 with 3 columns and spacing 10 gives (500
    // - 20) / 3 = 160.
    return std::max(0, (innerWidth - (columns - 1) * spacing()) / columns);
}

QList<int> AdaptiveGridLayout::rowHeights(int innerWidth) const
{
    const QMargins margins = contentsMargins();
    const int columns = columnCount(innerWidth + margins.left() + margins.right());
    const int width = columnWidth(innerWidth);
    QList<int> heights;
    int index = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        // Every columns-th shown item starts a new row, so index counts only items that take a
        // cell.
        if (index % columns == 0) {
            heights.append(0);
        }
        heights.back() = std::max(heights.back(), itemHeight(*item, width));
        ++index;
    }
    return heights;
}

int AdaptiveGridLayout::heightOfRows(int rows, int width) const
{
    const QMargins margins = contentsMargins();
    const QList<int> heights = rowHeights(width - margins.left() - margins.right());
    const int shown = std::min(rows, static_cast<int>(heights.size()));
    int height = margins.top() + margins.bottom();
    for (int row = 0; row < shown; ++row) {
        // Spacing goes before each row but the first: rows 40 and 60 tall with spacing 10 and no
        // margins give 110.
        height += heights[row] + (row > 0 ? spacing() : 0);
    }
    return height;
}

int AdaptiveGridLayout::heightForWidth(int width) const
{
    // The item count is never below the row count, so every row is included.
    return heightOfRows(static_cast<int>(items_.size()), width);
}

void AdaptiveGridLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
    invalidate();
}

QLayoutItem* AdaptiveGridLayout::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* AdaptiveGridLayout::takeAt(int index)
{
    if (index < 0 || index >= items_.size()) {
        return nullptr;
    }
    // Ownership of the item passes to the caller.
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

// The height comes from heightForWidth(); one column stacked is no minimum of the layout.
QSize AdaptiveGridLayout::minimumSize() const
{
    const QMargins margins = contentsMargins();
    return {minimumColumnWidth_ + margins.left() + margins.right(), 0};
}

// All items side by side: the height that wants is one row, which a layout above takes as the least
// the grid asks for; the height it gets follows its width.
QSize AdaptiveGridLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const auto shown = static_cast<int>(std::count_if(
        items_.begin(), items_.end(), [](const QLayoutItem* item) { return !item->isEmpty(); }));
    // Shown columns at the minimum width with gaps between them: three items, minimum 150 and
    // spacing 10 give 470.
    const int width =
        margins.left() + margins.right() + std::max(1, shown) * (minimumColumnWidth_ + spacing()) - spacing();
    return {width, heightForWidth(width)};
}

void AdaptiveGridLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    // columnCount takes the outer width and the others the inner width, the same split the height
    // methods use, so cells match the reported heights.
    const int columns = columnCount(rect.width());
    const int width = columnWidth(inner.width());
    const QList<int> heights = rowHeights(inner.width());
    int index = 0;
    int y = inner.top();
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) {
            continue;
        }
        const int row = index / columns;
        const int column = index % columns;
        if (column == 0 && row > 0) {
            // y moves down only when a new row starts, by the row above plus one spacing.
            y += heights[row - 1] + spacing();
        }
        // Cards of one row share its height, so the row reads as one band.
        item->setGeometry(QRect(inner.left() + column * (width + spacing()), y, width, heights[row]));
        ++index;
    }
}

} // namespace pallowmere
