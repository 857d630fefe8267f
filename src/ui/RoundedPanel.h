#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace pallowmere {

// A rounded block filled with a colour of the palette in force, optionally outlined in the separator
// colour: the file box, the result panes, the spec screen's blocks and the not-checked notes. The fill is
// taken from the palette at each paint, so the block follows a change between light and dark.
class RoundedPanel final : public QWidget
{
    Q_OBJECT

public:
    using Fill = std::function<QColor(const QPalette&)>;

    RoundedPanel(Fill fill, bool outlined, double radius, QWidget* parent = nullptr);

    // The text background, as the file lists and the result panes have it.
    static QColor textBackground(const QPalette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Fill fill_;
    bool outlined_;
    double radius_;
};

} // namespace pallowmere
