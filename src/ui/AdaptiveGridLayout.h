#pragma once

#include <QLayout>
#include <QList>

namespace pallowmere {

// As many equal columns as the width allows and the items fill, each at least minimumColumnWidth wide;
// items fill the rows in order, and each row is as tall as its tallest item at the column width, so a
// card's height follows its width.
class AdaptiveGridLayout final : public QLayout
{
    Q_OBJECT

public:
    AdaptiveGridLayout(int minimumColumnWidth, int spacing, QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;

    AdaptiveGridLayout(const AdaptiveGridLayout&) = delete;
    AdaptiveGridLayout& operator=(const AdaptiveGridLayout&) = delete;

    int columnCount(int width) const;
    // The height of the first rows at this width (all rows when there are fewer), margins included.
    int heightOfRows(int rows, int width) const;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override { return static_cast<int>(items_.size()); }

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // The heights of the rows at this inner width.
    QList<int> rowHeights(int innerWidth) const;
    int columnWidth(int innerWidth) const;

    int minimumColumnWidth_;
    QList<QLayoutItem*> items_;
};

} // namespace pallowmere
