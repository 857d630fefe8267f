/*
 * Makes push buttons that share naming and accessibility setup, plus a variant in the smaller
 * caption font.
 */
#include "ui/Buttons.h"

#include "ui/Theme.h"

#include <QPushButton>

namespace pallowmere {

QPushButton* makeButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setAutoDefault(false);
    return button;
}

QPushButton* makeSmallButton(const QString& text, const QString& name, QWidget* parent)
{
    QPushButton* button = makeButton(text, name, parent);
    // Only the font differs from makeButton.
    button->setFont(Theme::font(TextStyle::small));
    return button;
}

} // namespace pallowmere
