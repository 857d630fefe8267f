/*
 * Resolves the views' colours and fonts from the palette and application font in force at each
 * call, so nothing is cached between palette changes. Green, red and orange come from fixed pairs,
 * and the dark member is taken when the window background's lightness is below 128. Every other
 * ink comes from a palette role, and dimmed and faint are the window text colour with its alpha
 * scaled down. Fonts scale the base point size by a per-style factor, never go below 7.5 points,
 * and are forced to at least bold for appTitle and heading.
 */
#include "ui/Theme.h"

#include <QApplication>
#include <QFontDatabase>

#include <algorithm>

namespace pallowmere::Theme {

namespace {

// Tones chosen to stay readable on a light and on a dark window background.
struct TonePair
{
    QRgb light;
    QRgb dark;
};
constexpr TonePair green{0x2a7d3a, 0x5cc96e};
constexpr TonePair red{0xc0281e, 0xf0605a};
constexpr TonePair orange{0xb35900, 0xf2a33a};

// Multipliers on the window text's alpha, not absolute alphas.
constexpr double dimmedOpacity = 0.6;
constexpr double faintOpacity = 0.4;
// Small styles stay legible whatever the application font.
constexpr double smallestPointSize = 7.5;

QColor pick(const TonePair& pair, const QPalette& palette)
{
    return QColor::fromRgb(isDark(palette) ? pair.dark : pair.light);
}

// Factors against the base size: with a 10 pt application font, small gives 8.5 pt and smallest
// gives 8 pt, while a 9 pt font makes smallest 7.2 pt, which the floor below lifts to 7.5 pt. The
// final return covers a value outside the enum.
double scale(TextStyle style)
{
    switch (style) {
    case TextStyle::appTitle:
        return 1.9;
    case TextStyle::title:
        return 1.2;
    case TextStyle::heading:
    case TextStyle::body:
        return 1.0;
    case TextStyle::compact:
        return 0.95;
    case TextStyle::small:
        return 0.85;
    case TextStyle::smallest:
        return 0.8;
    }
    return 1.0;
}

QFont styled(QFont base, TextStyle style, QFont::Weight weight)
{
    // Qt reports a negative point size for a font sized in pixels, so 10 points is assumed in that
    // case.
    const double basePoints = base.pointSizeF() > 0 ? base.pointSizeF() : 10.0;
    base.setPointSizeF(std::max(smallestPointSize, basePoints * scale(style)));
    const bool alwaysBold = style == TextStyle::appTitle || style == TextStyle::heading;
    // A requested weight heavier than bold is kept; a lighter one is raised to bold.
    base.setWeight(alwaysBold ? std::max(weight, QFont::Bold) : weight);
    return base;
}

} // namespace

bool isDark(const QPalette& palette)
{
    // Lightness runs from 0 to 255, so this splits the range at its midpoint.
    return palette.color(QPalette::Window).lightness() < 128;
}

// The dimmed tone, and any value not listed, falls through to the dimmed text colour.
QColor color(StatusTone tone, const QPalette& palette)
{
    switch (tone) {
    case StatusTone::green:
        return pick(green, palette);
    case StatusTone::red:
        return pick(red, palette);
    case StatusTone::orange:
        return pick(orange, palette);
    case StatusTone::dimmed:
        break;
    }
    return dimmed(palette);
}

// Normal ink, and any value not listed, ends at the window text colour.
QColor color(TextInk ink, const QPalette& palette)
{
    switch (ink) {
    case TextInk::normal:
        break;
    case TextInk::dimmed:
        return dimmed(palette);
    case TextInk::faint:
        return faint(palette);
    case TextInk::accent:
        return accent(palette);
    case TextInk::orange:
        return pick(orange, palette);
    case TextInk::red:
        return pick(red, palette);
    }
    return palette.color(QPalette::WindowText);
}

QColor accent(const QPalette& palette)
{
    return palette.color(QPalette::Highlight);
}

QColor dimmed(const QPalette& palette)
{
    return withAlpha(palette.color(QPalette::WindowText), dimmedOpacity);
}

QColor faint(const QPalette& palette)
{
    return withAlpha(palette.color(QPalette::WindowText), faintOpacity);
}

QColor controlBackground(const QPalette& palette)
{
    return palette.color(QPalette::Base);
}

QColor separator(const QPalette& palette)
{
    return palette.color(QPalette::Mid);
}

QColor withAlpha(QColor color, double opacity)
{
    // The existing alpha is scaled, not replaced: opaque text at 0.6 gets alpha 0.6, but text
    // already at alpha 0.5 ends at 0.3.
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

QFont font(TextStyle style, QFont::Weight weight)
{
    return styled(QApplication::font(), style, weight);
}

QFont monospaceFont(TextStyle style, QFont::Weight weight)
{
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system fixed font can have its own size, so it is brought to the application font's size
    // first, and monospace styles then scale from the same base as the others.
    fixed.setPointSizeF(QApplication::font().pointSizeF());
    return styled(fixed, style, weight);
}

} // namespace pallowmere::Theme
