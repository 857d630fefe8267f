#pragma once

#include "ui/Presentation.h"

#include <QColor>
#include <QFont>
#include <QPalette>

namespace pallowmere {

// The text styles the views use, relative to the application font.
enum class TextStyle
{
    largeTitle,
    title3,
    headline,
    body,
    callout,
    caption,
    caption2,
};

// The colour a text is drawn in, resolved from the palette when it is painted.
enum class TextInk
{
    primary,
    secondary,
    tertiary,
    accent,
    orange, // warnings
    red,    // errors
};

// Colours and fonts of the views, taken from the palette in force so light and dark palettes both work.
// Linux has no system green, red or orange: those three are the only colours the application defines.
namespace Theme {

bool isDark(const QPalette& palette);

// The status colour for the palette's background; secondary is the dimmed text colour.
QColor color(StatusTone tone, const QPalette& palette);

QColor color(TextInk ink, const QPalette& palette);

QColor accent(const QPalette& palette);
QColor secondary(const QPalette& palette);
QColor tertiary(const QPalette& palette);
QColor controlBackground(const QPalette& palette);
QColor separator(const QPalette& palette);

// The same colour at a fraction of its opacity.
QColor withAlpha(QColor color, double opacity);

QFont font(TextStyle style, QFont::Weight weight = QFont::Normal);
QFont monospaceFont(TextStyle style, QFont::Weight weight = QFont::Normal);

} // namespace Theme

} // namespace pallowmere
