#pragma once

#include <QPointer>
#include <QWidget>

class QPropertyAnimation;

namespace pallowmere {

class AppModel;
class UpdatePanelView;

// Lays the update panel over a dimmed window while the model offers one. It covers its host (the main
// window's central widget) and takes every click and the keyboard focus from what lies underneath:
// the dimming has no action of its own. Escape dismisses any panel; Return presses the panel's default
// button. A panel of a new identity fades in; changes that keep the identity redraw in place.
class UpdateOverlay final : public QWidget
{
    Q_OBJECT

public:
    UpdateOverlay(AppModel& model, QWidget* host);

    UpdatePanelView* panelView() const { return panel_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void follow();
    void placePanel();
    void fadeIn();

    AppModel& model_;
    UpdatePanelView* panel_;
    QPropertyAnimation* fade_ = nullptr;
    QString shownID_;
    // Where the focus goes back to when the panel closes.
    QPointer<QWidget> focusBefore_;
};

} // namespace pallowmere
