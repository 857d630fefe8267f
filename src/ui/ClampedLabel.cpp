#include "ui/ClampedLabel.h"

#include "ui/ShownText.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>

namespace pallowmere {

namespace {

// A line's height: the font's line spacing, and room below the baseline for what is drawn lowest. The
// whole-pixel descent is rounded down at some sizes, and some fonts draw the underscore below their
// descent: either way a file name would lose its underscores.
int lineHeight(const QFont& font)
{
    const QFontMetrics metrics(font);
    const QFontMetricsF exact(font);
    const double lowest = std::max(exact.descent(), exact.boundingRect(QLatin1Char('_')).bottom());
    return std::max(metrics.lineSpacing(), metrics.ascent() + qCeil(lowest));
}

} // namespace

ClampedLabel::ClampedLabel(const QString& text, int maxLines, Qt::TextElideMode elideMode, QWidget* parent)
    : QWidget(parent)
    , text_(shownLine(text))
    , maxLines_(std::max(1, maxLines))
    , elideMode_(elideMode)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text_);
}

void ClampedLabel::setText(const QString& text)
{
    const QString shown = shownLine(text);
    if (shown == text_) {
        return;
    }
    text_ = shown;
    setAccessibleName(text_);
    updateGeometry();
    update();
}

void ClampedLabel::setInk(TextInk ink)
{
    ink_ = ink;
    update();
}

void ClampedLabel::setOpacity(double opacity)
{
    opacity_ = opacity;
    update();
}

QString ClampedLabel::shownText() const
{
    return lines(width()).join(QLatin1Char('\n'));
}

QStringList ClampedLabel::lines(int width) const
{
    const QFontMetrics metrics(font());
    if (maxLines_ == 1) {
        return {metrics.elidedText(text_, elideMode_, width)};
    }

    QTextLayout layout(text_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList shown;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(width);
        if (shown.size() == maxLines_ - 1) {
            // The last line takes everything left and is cut at its end.
            shown << metrics.elidedText(text_.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        shown << text_.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return shown.isEmpty() ? QStringList{QString()} : shown;
}

int ClampedLabel::heightForWidth(int width) const
{
    return static_cast<int>(lines(width).size()) * lineHeight(font());
}

QSize ClampedLabel::sizeHint() const
{
    // The width the text takes as it is laid out for wrapping, rounded up: the font's own advance can be
    // a pixel less, which would wrap or elide the text this width was measured for.
    QTextLayout layout(text_, font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    int width = 0;
    if (line.isValid()) {
        line.setLineWidth(0);
        width = qCeil(line.naturalTextWidth());
    }
    layout.endLayout();
    return {width, heightForWidth(std::max(width, 1))};
}

QSize ClampedLabel::minimumSizeHint() const
{
    // Any width will do: the text elides. The height is one line, the layout asks heightForWidth for more.
    return {0, lineHeight(font())};
}

void ClampedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(opacity_);
    painter.setPen(Theme::color(ink_, palette()));
    const int height = lineHeight(font());
    const int ascent = QFontMetrics(font()).ascent();
    int y = 0;
    for (const QString& line : lines(width())) {
        painter.drawText(QPoint(0, y + ascent), line);
        y += height;
    }
}

void ClampedLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) {
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

ClampedLabel* makeClampedLabel(const QString& text, int maxLines, const QFont& font, TextInk ink,
                               QWidget* parent)
{
    auto* label = new ClampedLabel(text, maxLines, Qt::ElideRight, parent);
    label->setFont(font);
    label->setInk(ink);
    return label;
}

} // namespace pallowmere
