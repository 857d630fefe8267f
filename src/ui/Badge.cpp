/*
 * Draws a short label as a rounded capsule filled with a faint wash of its text colour, choosing
 * that colour from the tint at paint time. Free functions build the source, edited and severity
 * badges.
 */
#include "ui/Badge.h"

#include "ui/Theme.h"

#include <QPainter>
#include <QtMath>

namespace pallowmere {

namespace {

// Pixels between the text and the capsule's edge on each side.
constexpr int horizontalPadding = 7;
constexpr int verticalPadding = 2;

QFont badgeFont()
{
    return Theme::font(TextStyle::smallest, QFont::DemiBold);
}

} // namespace

Badge::Badge(const QString& text, Tint tint, QWidget* parent)
    : QWidget(parent)
    , text_(text)
    , tint_(tint)
{
    setFont(badgeFont());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void Badge::setText(const QString& text)
{
    if (text != text_) {
        text_ = text;
        setAccessibleName(text);
        updateGeometry();
        update();
    }
}

void Badge::setOpacity(double opacity)
{
    opacity_ = opacity;
    update();
}

QSize Badge::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Text advance and font height are rounded up, then padding is added: a 30.2 px text gives 31
    // + 14 = 45 wide.
    return {qCeil(metrics.horizontalAdvance(text_)) + 2 * horizontalPadding,
            qCeil(metrics.height()) + 2 * verticalPadding};
}

QSize Badge::minimumSizeHint() const
{
    // With the fixed size policy, the badge is never squeezed below the width its text needs.
    return sizeHint();
}

void Badge::paintEvent(QPaintEvent*)
{
    QColor foreground;
    // The fill is the text colour at this alpha, and the orange tint uses a slightly stronger
    // 0.14.
    double fillOpacity = 0.12;
    switch (tint_) {
    case Tint::accent:
        foreground = Theme::accent(palette());
        break;
    case Tint::orange:
        foreground = Theme::color(StatusTone::orange, palette());
        fillOpacity = 0.14;
        break;
    case Tint::dimmed:
        foreground = Theme::dimmed(palette());
        break;
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Applies to the fill and the text alike.
    painter.setOpacity(opacity_);
    // A half-pixel inset keeps the antialiased edge inside the widget, and a radius of half the
    // height makes the ends round.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = capsule.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::withAlpha(foreground, fillOpacity));
    painter.drawRoundedRect(capsule, radius, radius);
    painter.setPen(foreground);
    painter.drawText(rect(), Qt::AlignCenter, text_);
}

Badge* makeSourceBadge(const QString& text, QWidget* parent)
{
    return new Badge(text, Badge::Tint::accent, parent);
}

Badge* makeEditedByYouBadge(QWidget* parent)
{
    return new Badge(QString::fromUtf8(Presentation::editedByYouBadge), Badge::Tint::orange, parent);
}

Badge* makeSeverityBadge(std::optional<Severity> severity, QWidget* parent)
{
    return new Badge(QString::fromStdString(Presentation::severityBadge(severity)), Badge::Tint::dimmed,
                     parent);
}

} // namespace pallowmere
