/*
 * Makes the application's icons as QIcons backed by an engine that draws vector shapes when asked,
 * and makes the application icon from bundled PNGs. Each themed icon names one Drawing, and
 * DrawnIconEngine scales its 24 × 24 grid to the requested rectangle and reads the application
 * palette at each paint, so an icon made before a palette change paints in the new colours. Export
 * receipt and import spec share the arrow-into-tray drawing. setUpTheme only changes Qt's theme
 * lookup when no theme or only hicolor is set.
 */
#include "ui/Icons.h"

#include "ui/Theme.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>

#include <algorithm>
#include <array>

namespace pallowmere::Icons {

namespace {

// The sizes rendered from resources/icons/pallowmere.svg.
constexpr std::array applicationIconSizes{16, 32, 48, 64, 128, 256};
// The badge sits on the icon, not on a window background, so it needs no dark variant.
constexpr QRgb applicationBadgeRed = 0xe0342b;

// One value per distinct picture; several public icons can name the same one.
enum class Drawing
{
    findInDocument,
    warning,
    removeFile,
    arrowIntoTray,
    arrowOutOfTray,
    back,
};

void drawTray(QPainter& painter)
{
    // An open-topped tray: down the left side from y 12 to 19, across the bottom, and back up the
    // right side.
    painter.drawPolyline(QPolygonF({{5, 12}, {5, 19}, {19, 19}, {19, 12}}));
}

void drawArrow(QPainter& painter, double fromY, double toY)
{
    painter.drawLine(QPointF(12, fromY), QPointF(12, toY));
    // The barbs point back along the shaft. Into the tray, from 3 to 14, head is -4, so the barbs
    // start at y 10 and meet at the tip at 14; out of the tray, from 15 to 3, they start at y 7.
    const double head = toY > fromY ? -4 : 4;
    painter.drawPolyline(QPolygonF({{8, toY + head}, {12, toY}, {16, toY + head}}));
}

// Each drawing is made on a 24 × 24 grid in the palette's text colour, so it suits light and dark.
void draw(Drawing drawing, QPainter& painter, const QPalette& palette)
{
    // Pen widths are in grid units, so they scale with the icon: 1.8 units on a 16-pixel icon is
    // 1.2 pixels.
    const QColor ink = palette.color(QPalette::WindowText);
    QPen pen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (drawing) {
    case Drawing::findInDocument:
        painter.drawPolyline(QPolygonF({{13, 20}, {5, 20}, {5, 3}, {13, 3}, {17, 7}, {17, 9}}));
        painter.drawEllipse(QPointF(15, 15), 3.5, 3.5);
        painter.drawLine(QPointF(17.6, 17.6), QPointF(21, 21));
        break;
    case Drawing::warning: {
        QPainterPath triangle;
        // The triangle is both stroked and filled in orange; the mark is then drawn in the Base
        // colour so it reads as cut out of the triangle.
        triangle.addPolygon(QPolygonF({{12, 3}, {22, 20}, {2, 20}, {12, 3}}));
        painter.setPen(
            QPen(Theme::color(StatusTone::orange, palette), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Theme::color(StatusTone::orange, palette));
        painter.drawPath(triangle);
        painter.setPen(QPen(palette.color(QPalette::Base), 2.2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(12, 9), QPointF(12, 13.5));
        painter.drawPoint(QPointF(12, 17));
        break;
    }
    case Drawing::removeFile:
        // A filled dimmed disc of radius 9 with a cross in the Base colour, so the cross shows in
        // the background colour through the disc.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::dimmed(palette));
        painter.drawEllipse(QPointF(12, 12), 9, 9);
        painter.setPen(QPen(palette.color(QPalette::Base), 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(8.5, 8.5), QPointF(15.5, 15.5));
        painter.drawLine(QPointF(15.5, 8.5), QPointF(8.5, 15.5));
        break;
    case Drawing::arrowIntoTray:
        drawTray(painter);
        drawArrow(painter, 3, 14);
        break;
    case Drawing::arrowOutOfTray:
        drawTray(painter);
        drawArrow(painter, 15, 3);
        break;
    case Drawing::back:
        painter.drawPolyline(QPolygonF({{15, 5}, {8, 12}, {15, 19}}));
        break;
    }
}

// Paints at whatever size is asked, in the application palette of the moment.
class DrawnIconEngine final : public QIconEngine
{
public:
    explicit DrawnIconEngine(Drawing drawing)
        : drawing_(drawing)
    {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.topLeft());
        // Translating first and then scaling maps the grid onto the rectangle: grid point (12, 12)
        // in a 16 × 16 rectangle at (4, 4) lands at 4 + 12 × 16 / 24 = 12.
        painter->scale(rect.width() / 24.0, rect.height() / 24.0);
        if (mode == QIcon::Disabled) {
            // Only the disabled mode looks different, at 40 % opacity; active and selected draw as
            // normal, and the state argument is ignored.
            painter->setOpacity(0.4);
        }
        draw(drawing_, *painter, QApplication::palette());
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pixmap(size);
        // The pixmap's content is undefined until filled; the transparent fill keeps everything
        // outside the strokes clear.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // A copy draws the same picture, as the engine holds nothing but the drawing.
    QIconEngine* clone() const override { return new DrawnIconEngine(drawing_); }
    QString key() const override { return QStringLiteral("pallowmere-drawn"); }

private:
    Drawing drawing_;
};

QIcon drawn(Drawing drawing)
{
    // QIcon takes ownership of the engine.
    return QIcon(new DrawnIconEngine(drawing));
}

} // namespace

QIcon findInDocument()
{
    return drawn(Drawing::findInDocument);
}

QIcon warning()
{
    return drawn(Drawing::warning);
}

QIcon removeFile()
{
    return drawn(Drawing::removeFile);
}

QIcon exportReceipt()
{
    return drawn(Drawing::arrowIntoTray);
}

QIcon importSpec()
{
    return drawn(Drawing::arrowIntoTray);
}

QIcon exportSpec()
{
    return drawn(Drawing::arrowOutOfTray);
}

QIcon back()
{
    return drawn(Drawing::back);
}

QIcon application()
{
    QIcon icon;
    for (const int size : applicationIconSizes) {
        // Each size comes from its own resource, for example ":/icons/pallowmere-48.png" at 48 ×
        // 48, and Qt picks the nearest one for a requested size.
        icon.addFile(QStringLiteral(":/icons/pallowmere-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

QIcon applicationWithBadge()
{
    const QIcon plain = application();
    QIcon badged;
    for (const int size : applicationIconSizes) {
        // Each size is badged on its own pixmap, so the dot keeps its proportions rather than
        // being scaled from a single image.
        QPixmap pixmap = plain.pixmap(size, size);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // A red dot in the top right corner, ringed so it stands out from the tile.
        const double radius = size * 0.2;
        // At size 64 the radius is 12.8, the margin 1.28, the centre (49.92, 14.08), and the white
        // ring max(1, 2) = 2 pixels wide.
        const QPointF centre(size - radius - size * 0.02, radius + size * 0.02);
        painter.setPen(QPen(Qt::white, std::max(1.0, size / 32.0)));
        painter.setBrush(QColor::fromRgb(applicationBadgeRed));
        painter.drawEllipse(centre, radius, radius);
        // The painter is ended before the pixmap is added, so the icon gets the finished drawing.
        painter.end();
        badged.addPixmap(pixmap);
    }
    return badged;
}

void setUpTheme()
{
    const QString theme = QIcon::themeName();
    // A theme other than hicolor means the desktop supplied one, which is left untouched.
    if (!theme.isEmpty() && theme != QStringLiteral("hicolor")) {
        return;
    }
    QStringList searchPaths = QIcon::themeSearchPaths();
    // Each generic data folder's icons subfolder joins the paths Qt already searches.
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        searchPaths << folder + QStringLiteral("/icons");
    }
    // removeDuplicates keeps the first of each, so existing paths stay ahead of the added ones.
    searchPaths.removeDuplicates();
    QIcon::setThemeSearchPaths(searchPaths);
    // The fallback theme supplies the icons the current theme lacks.
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}

} // namespace pallowmere::Icons
