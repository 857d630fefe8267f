#include "ui/ClampedLabel.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace pallowmere {
namespace {

// Sizes the text styles come to from the usual application fonts; whole-pixel metrics round the
// descent down at some of them.
const std::vector<double> pointSizes{7.5, 7.65, 8.0, 8.5, 8.55, 9.0, 9.5, 10.0, 11.0};

QFont fontOf(double points)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(points);
    return font;
}

int inkPixels(const QImage& image, QRgb background)
{
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ink += image.pixel(x, y) != background ? 1 : 0;
        }
    }
    return ink;
}

// Underscores sit at the bottom of the descent: a label that cuts its last pixel row drops them.
TEST(ClampedLabelTest, ALineKeepsItsDescenders)
{
    const QString text = QStringLiteral("doc__texlive_2023__final.pdf");
    for (const double points : pointSizes) {
        SCOPED_TRACE(points);
        ClampedLabel label(text, 1, Qt::ElideMiddle);
        label.setFont(fontOf(points));
        label.setAutoFillBackground(true);
        label.resize(label.sizeHint());
        const QImage shown = label.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRgb background = label.palette().color(QPalette::Window).rgb();

        // The same text drawn with room to spare all round.
        QImage whole(shown.width() + 20, shown.height() * 3, QImage::Format_RGB32);
        whole.fill(background);
        QPainter painter(&whole);
        painter.setFont(label.font());
        painter.setPen(Theme::color(TextInk::normal, label.palette()));
        painter.drawText(QPoint(10, shown.height() + QFontMetrics(label.font()).ascent()), text);
        painter.end();

        EXPECT_GT(inkPixels(shown, background), 0);
        EXPECT_EQ(inkPixels(shown, background), inkPixels(whole, background)) << "some of the text is cut";
    }
}

// At the width it asks for, a label shows its whole text on one line, whether it wraps or elides.
TEST(ClampedLabelTest, AtItsOwnWidthATextNeitherWrapsNorElides)
{
    const QStringList texts{QStringLiteral("Checking 1 of 3 — 2 files left"),
                            QStringLiteral("Checking 1 of 2 — 1 file left"),
                            QStringLiteral("· Last finished: doc__texlive_2023__final.pdf")};
    for (const double points : pointSizes) {
        for (const QString& text : texts) {
            for (const int maxLines : {1, 3}) {
                SCOPED_TRACE(testing::Message()
                             << points << " pt, " << maxLines << " lines: " << text.toStdString());
                ClampedLabel label(text, maxLines, maxLines == 1 ? Qt::ElideMiddle : Qt::ElideRight);
                label.setFont(fontOf(points));
                label.resize(label.sizeHint());
                EXPECT_EQ(label.shownText(), text);
                EXPECT_EQ(label.height(), label.heightForWidth(label.width()));
            }
        }
    }
}

} // namespace
} // namespace pallowmere
