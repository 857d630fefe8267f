/*
 * Paints each file row itself and answers clicks and tooltips over its remove button, all worked
 * out from the row's rectangle. removeButtonRect is the one piece of geometry shared by paint,
 * editorEvent and helpEvent, so a click or hover lands exactly where the button is drawn. A
 * removal goes to the callback given at construction, and only while removalEnabled_ is true; the
 * same flag picks the icon's disabled look.
 */
#include "ui/FileRowDelegate.h"

#include "ui/Icons.h"
#include "ui/Theme.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace pallowmere {

namespace {

const QString removeFileHelp = QStringLiteral("Remove this file from the batch");

constexpr int verticalPadding = 5;
constexpr int spacing = 8;
// The button is a 22-pixel square at the row's trailing edge, with the 16-pixel icon inside it.
constexpr int buttonSize = 22;
constexpr int iconSize = 16;
constexpr int dividerHeight = 1;

} // namespace

void paintRowPanel(QPainter* painter, QStyleOptionViewItem option)
{
    // The option is a copy, so clearing its text leaves the caller's alone and makes the style
    // draw only the panel; paint draws the name itself, elided.
    option.text.clear();
    const QWidget* widget = option.widget;
    // With no widget in the option the application's style draws the panel.
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
}

FileRowDelegate::FileRowDelegate(std::function<void(int row)> removeRow, QObject* parent)
    : QStyledItemDelegate(parent)
    , removeRow_(std::move(removeRow))
{}

void FileRowDelegate::removeFileOfRow(int row) const
{
    // While removal is off, a click on the button is still consumed by editorEvent but removes
    // nothing.
    if (removalEnabled_) {
        removeRow_(row);
    }
}

QString FileRowDelegate::removeButtonHelp()
{
    return removeFileHelp;
}

QRect FileRowDelegate::removeButtonRect(const QRect& row)
{
    // The divider is left out so the button centres on the content. For a row at top 100 with
    // height 33, content is 32 and the button's top is 100 + (32 - 22) / 2 = 105; its left is
    // right + 1 - 22, so its last column is the row's right edge.
    const int content = row.height() - dividerHeight;
    return {row.right() + 1 - buttonSize, row.top() + (content - buttonSize) / 2, buttonSize, buttonSize};
}

void FileRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    // The keyboard's current row shows as the style's selection, so Delete has a visible target.
    paintRowPanel(painter, option);

    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QPalette& palette = option.palette;
    const QRect button = removeButtonRect(option.rect);
    // The name runs from the row's left edge to 8 pixels before the button, over the full height
    // less the divider.
    const QRect text(option.rect.left(), option.rect.top(), button.left() - spacing - option.rect.left(),
                     option.rect.height() - dividerHeight);
    painter->save();
    painter->setFont(option.font);
    painter->setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(index.data().toString(), Qt::ElideMiddle, text.width()));
    // For a button at left L, QRect::center() gives L + 10, and subtracting 7 rather than 8 puts
    // the icon at L + 3 to L + 18, leaving 3 pixels on each side.
    const QRect icon(button.center() - QPoint(iconSize / 2 - 1, iconSize / 2 - 1), QSize(iconSize, iconSize));
    Icons::removeFile().paint(painter, icon, Qt::AlignCenter,
                              removalEnabled_ ? QIcon::Normal : QIcon::Disabled);
    // The divider takes the row's last pixel row, the same one that sizeHint adds beyond the
    // content.
    painter->fillRect(QRect(option.rect.left(), option.rect.bottom() + 1 - dividerHeight, option.rect.width(),
                            dividerHeight),
                      Theme::separator(palette));
    painter->restore();
}

QSize FileRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // For a font 17 pixels high the row is 5 + 22 + 5 + 1 = 33 pixels; a font taller than the
    // button sets the height instead.
    const int content = std::max(option.fontMetrics.height(), buttonSize);
    return {option.rect.width(), verticalPadding + content + verticalPadding + dividerHeight};
}

bool FileRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                  const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            removeButtonRect(option.rect).contains(mouse->position().toPoint())) {
            removeFileOfRow(index.row());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool FileRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Over the button the help text replaces the tooltip; anywhere else in the row the base class
    // shows the model's own tooltip.
    if (event->type() == QEvent::ToolTip && removeButtonRect(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), removeFileHelp, view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace pallowmere
