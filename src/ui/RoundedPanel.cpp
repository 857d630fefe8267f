#include "ui/RoundedPanel.h"

#include "ui/Theme.h"

#include <QPainter>

namespace pallowmere {

RoundedPanel::RoundedPanel(Fill fill, bool outlined, double radius, QWidget* parent)
    : QWidget(parent)
    , fill_(std::move(fill))
    , outlined_(outlined)
    , radius_(radius)
{
    // The outline lies inside the panel's rectangle; content keeps clear of it.
    if (outlined_) {
        setContentsMargins(1, 1, 1, 1);
    }
}

QColor RoundedPanel::textBackground(const QPalette& palette)
{
    return palette.color(QPalette::Base);
}

void RoundedPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(fill_(palette()));
    painter.setPen(outlined_ ? QPen(Theme::separator(palette()), 1) : QPen(Qt::NoPen));
    // Half a pixel in, so a one-pixel outline falls on whole pixels.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
}

} // namespace pallowmere
