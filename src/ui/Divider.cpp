/*
 * Paints a full-width, one-pixel-high strip in the theme's separator colour, read from the current
 * palette at each paint.
 */
#include "ui/Divider.h"

#include "ui/Theme.h"

#include <QPainter>

namespace pallowmere {

Divider::Divider(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Divider::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Theme::separator(palette()));
}

} // namespace pallowmere
