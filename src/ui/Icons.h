#pragma once

#include <QIcon>

namespace pallowmere {

// The few icons the views show, by meaning: the desktop's icon theme where it has them, else drawings
// of our own in the palette's colours. The mapping from meaning to theme names lives only here.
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
// it at the system's icon folders with Adwaita as the fallback. Call once after the application exists.
void setUpTheme();

// Tests and screenshots use only our own drawings, so their pictures do not depend on the machine.
void setOwnIconsOnly(bool ownOnly);

} // namespace Icons

} // namespace pallowmere
