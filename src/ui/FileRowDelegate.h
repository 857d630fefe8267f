#pragma once

#include <QStyledItemDelegate>

#include <functional>

namespace pallowmere {

// Draws the style's background of a list row, its selection and hover, without any text.
void paintRowPanel(QPainter* painter, QStyleOptionViewItem option);

// Paints one row of the file box: the file's name, middle-elided, with the ⊗ remove button at the
// trailing edge and a divider below. A click on the button asks to remove the row's file, while removal
// is allowed; the button has its own help text. Painting rather than a widget per row keeps a list of
// 500 files quick to show and to change.
class FileRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    FileRowDelegate(std::function<void(int row)> removeRow, QObject* parent);

    // While false the buttons are drawn disabled and clicks on them do nothing.
    void setRemovalEnabled(bool enabled) { removalEnabled_ = enabled; }
    bool removalEnabled() const { return removalEnabled_; }
    // What a click on the row's button does: asks to remove its file, while removal is allowed.
    void removeFileOfRow(int row) const;

    // The button's help text.
    static QString removeButtonHelp();

    // Where the remove button of a row of this rectangle lies.
    static QRect removeButtonRect(const QRect& row);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    std::function<void(int row)> removeRow_;
    bool removalEnabled_ = true;
};

} // namespace pallowmere
