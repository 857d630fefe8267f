#pragma once

#include <QWidget>

namespace pallowmere {

// A one-pixel horizontal line in the separator colour of the palette in force, so it follows a change
// between light and dark palettes.
class Divider final : public QWidget
{
    Q_OBJECT

public:
    explicit Divider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace pallowmere
