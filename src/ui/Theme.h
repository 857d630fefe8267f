#pragma once

#include "ui/Presentation.h"

#include <QColor>
#include <QFont>
#include <QPalette>

namespace pallowmere {

// The text styles the views use, from the largest down, relative to the application font.
enum class TextStyle
{
    appTitle, // the application's name atop the window
    title,    // a screen's or a pane's subject
    heading,  // always bold
    body,     // the application font itself
    compact,  // a little smaller than body: names in cards and rows, the status line
    small,
    smallest,
};

// The colour a text is drawn in, resolved from the palette when it is painted.
enum class TextInk
{
    normal, // the window's text colour
    dimmed, // supporting text
    faint,  // the least important text

    accent,
    orange, // warnings
    red,    // errors
};

// Colours and fonts of the views, taken from the palette in force so light and dark palettes both work.
// Linux has no system green, red or orange: those three are the only colours the application defines.
namespace Theme {

bool isDark(const QPalette& palette);

// The status colour for the palette's background; dimmed is the dimmed text colour.
QColor color(StatusTone tone, const QPalette& palette);

QColor color(TextInk ink, const QPalette& palette);

QColor accent(const QPalette& palette);
QColor dimmed(const QPalette& palette);
QColor faint(const QPalette& palette);
QColor controlBackground(const QPalette& palette);
QColor separator(const QPalette& palette);

// The same colour at a fraction of its opacity.
QColor withAlpha(QColor color, double opacity);

QFont font(TextStyle style, QFont::Weight weight = QFont::Normal);
QFont monospaceFont(TextStyle style, QFont::Weight weight = QFont::Normal);

} // namespace Theme

} // namespace pallowmere
