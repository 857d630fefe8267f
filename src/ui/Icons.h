#pragma once

#include <QIcon>

namespace pallowmere {

// The few icons the views show, by meaning, all drawn here in one flat style in the palette's colours.
// A theme's icons would mix families: on a stock desktop Qt finds only the theme's legacy full-colour
// set, as it draws no symbolic (SVG) icons without the SVG plugin and never recolours them for a dark
// palette.
namespace Icons {

QIcon findInDocument(); // the empty state
QIcon warning();        // banners, page read failures, items not checked
QIcon removeFile();     // always our own circled cross: texts call it "the ⊗ button"
QIcon exportReceipt();
QIcon importSpec();
QIcon exportSpec();
QIcon back();

// Pallowmere's own icon at every size it is drawn in, never one of the theme's.
QIcon application();
// The application icon with the "•" badge that tells of a known update.
QIcon applicationWithBadge();

// Without a desktop session (offscreen, Xvfb, a bare window manager) Qt knows no icon theme; this points
// it at the system's icon folders with Adwaita as the fallback, for the icons of Qt's own dialogs. Call
// once after the application exists.
void setUpTheme();

} // namespace Icons

} // namespace pallowmere
