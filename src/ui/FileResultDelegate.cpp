/*
 * Paints a result row's panel, then the name and conclusion on one line and the toned details on a
 * second, all from the FileCheckResult the model passes through ResultRole. sizeHint gives the
 * matching height from the same paddings and fonts.
 */
#include "ui/FileResultDelegate.h"

#include "ui/FileResultListModel.h"
#include "ui/FileRowDelegate.h"
#include "ui/Presentation.h"
#include "ui/ShownText.h"
#include "ui/Theme.h"

#include <QPainter>

#include <algorithm>

namespace pallowmere {

namespace {

// These are pixels; paint insets the top by verticalPadding only, while sizeHint counts it above
// and below.
constexpr int horizontalPadding = 8;
constexpr int verticalPadding = 3;
constexpr int lineSpacing = 3;
// The conclusion keeps its distance from the name: the stack's spacing plus the spacer's minimum.
constexpr int nameGap = 8 + 4;
constexpr int detailSpacing = 10;

QFont conclusionFont()
{
    return Theme::font(TextStyle::small, QFont::DemiBold);
}

QFont detailFont()
{
    return Theme::font(TextStyle::small);
}

} // namespace

void FileResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    const auto* result = index.data(FileResultListModel::ResultRole).value<const FileCheckResult*>();
    // An index without a result, such as one from another model, is painted the default way.
    if (result == nullptr) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }

    QStyleOptionViewItem panel = option;
    initStyleOption(&panel, index);
    paintRowPanel(painter, panel);

    // On the selection colour the status colours would not read; the row takes the highlighted text colour.
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QPalette& palette = option.palette;
    const auto ink = [&](StatusTone tone) {
        return selected ? palette.color(QPalette::HighlightedText) : Theme::color(tone, palette);
    };

    painter->save();
    // The area is inset 8 px on each side and 3 px at the top; the clip keeps all text inside the
    // row.
    const QRect area = option.rect.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, 0);
    painter->setClipRect(option.rect);

    const QFontMetrics nameMetrics(option.font);
    const QFont conclusion = conclusionFont();
    const QFontMetrics conclusionMetrics(conclusion);
    const QString conclusionText = QString::fromUtf8(label(result->conclusion));
    const int conclusionWidth = conclusionMetrics.horizontalAdvance(conclusionText);
    const QRect line1(area.left(), area.top(), area.width(), nameMetrics.height());
    // This is the room left for the name: a 300 px area with a 60 px conclusion leaves 300 − 60 −
    // 12 = 228 px. It never goes below zero.
    const int nameWidth = std::max(0, area.width() - conclusionWidth - nameGap);
    painter->setFont(option.font);
    painter->setPen(selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text));
    // Drawn as the receipt draws it, so neither can show a name reordered by its direction controls.
    painter->drawText(QRect(line1.left(), line1.top(), nameWidth, line1.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(shownLine(result->fileName), Qt::ElideMiddle, nameWidth));
    painter->setFont(conclusion);
    painter->setPen(ink(Presentation::tone(result->conclusion)));
    // The conclusion is right-aligned across the whole first line, in its status colour.
    painter->drawText(line1, Qt::AlignRight | Qt::AlignVCenter, conclusionText);

    const QFont details = detailFont();
    const QFontMetrics detailMetrics(details);
    painter->setFont(details);
    int x = area.left();
    // The second line starts 3 px below the first line's bottom edge.
    const int top = line1.bottom() + 1 + lineSpacing;
    for (const Presentation::TonedText& item : Presentation::resultDetails(*result)) {
        const QString text = QString::fromStdString(item.text);
        painter->setPen(ink(item.tone));
        painter->drawText(QRect(x, top, area.right() - x + 1, detailMetrics.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, text);
        // Each detail moves x on by its text width plus 10 px; details that run past the right
        // edge are cut by the clip.
        x += detailMetrics.horizontalAdvance(text) + detailSpacing;
    }
    painter->restore();
}

QSize FileResultDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // For example, with a 16 px high name font and a 14 px high detail font: 3 + 16 + 3 + 14 + 3 =
    // 39 px per row.
    const int height = verticalPadding + QFontMetrics(option.font).height() + lineSpacing +
                       QFontMetrics(detailFont()).height() + verticalPadding;
    return {option.rect.width(), height};
}

} // namespace pallowmere
