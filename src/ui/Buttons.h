#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace pallowmere {

// A push button named `name` whose text is also its accessible name. It never takes Return for itself
// when it has the focus: Return belongs to the window's default button.
QPushButton* makeButton(const QString& text, const QString& name, QWidget* parent);

// The same in the caption font, for the small buttons inside a pane.
QPushButton* makeSmallButton(const QString& text, const QString& name, QWidget* parent);

} // namespace pallowmere
