#pragma once

#include <QStyledItemDelegate>

namespace pallowmere {

// Paints one row of a FileResultListModel (directly or through a proxy) in two lines: the file name,
// middle-elided, with its conclusion at the trailing edge; then pages, size and the failed and warned
// rule codes. Painting rather than a widget per row keeps a list of 500 results quick.
class FileResultDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace pallowmere
