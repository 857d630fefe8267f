#pragma once

#include "ui/Theme.h"

#include <QWidget>

namespace pallowmere {

// Plain text that wraps onto at most `maxLines` lines and elides what does not fit: in the middle for a
// one-line label that asks for it (a file name keeps its beginning and its end), else at the end of the
// last line. Never reads its text as HTML and shows it as one line of outside text (shownLine), so it is
// the label for every text that comes from a file or a spec.
class ClampedLabel final : public QWidget
{
    Q_OBJECT

public:
    ClampedLabel(const QString& text, int maxLines, Qt::TextElideMode elideMode = Qt::ElideRight,
                 QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    TextInk ink() const { return ink_; }
    void setInk(TextInk ink);
    // Draws the text at this opacity, for rows shown dimmed.
    void setOpacity(double opacity);

    // The text as drawn at the current width, lines joined by "\n".
    QString shownText() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QStringList lines(int width) const;

    QString text_;
    int maxLines_;
    Qt::TextElideMode elideMode_;
    TextInk ink_ = TextInk::normal;
    double opacity_ = 1.0;
};

// A label in this font and ink that elides at the end of its last line.
ClampedLabel* makeClampedLabel(const QString& text, int maxLines, const QFont& font, TextInk ink,
                               QWidget* parent);

} // namespace pallowmere
