/*
 * Covers its host widget with a dimmed layer and centres the update panel view on it whenever the
 * model offers an update panel. The constructor connects the model's updateStateChanged signal to
 * follow(), which shows, refreshes or hides the overlay; shownID_ holds the identity on screen and
 * stays empty while hidden. Event filters on the host and the panel re-centre the card on resizes
 * and layout changes. paintEvent draws the dimming and a ring shadow around wherever the card
 * sits. The mouse and wheel handlers swallow input, and focusNextPrevChild keeps Tab inside the
 * panel.
 */
#include "ui/UpdateOverlay.h"

#include "app/AppModel.h"
#include "ui/UpdatePanelView.h"

#include <QApplication>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QShortcut>

namespace pallowmere {

namespace {

// Alpha of the black wash over the whole host; shadowOpacity is the sum of the alphas of the rings
// drawn next to the card.
constexpr double dimmingOpacity = 0.25;
constexpr double shadowOpacity = 0.33;
constexpr int shadowRadius = 24;
constexpr double panelCornerRadius = 12;
constexpr int fadeMilliseconds = 150;

} // namespace

UpdateOverlay::UpdateOverlay(AppModel& model, QWidget* host)
    : QWidget(host)
    , model_(model)
    , panel_(new UpdatePanelView(model, this))
{
    setObjectName(QStringLiteral("updateOverlay"));
    setAccessibleName(QStringLiteral("Update overlay"));
    setFocusPolicy(Qt::NoFocus);
    hide();
    host->installEventFilter(this);
    panel_->installEventFilter(this);
    setGeometry(host->rect());

    // Window-wide, but a shortcut of a hidden widget never fires: both act only while a panel shows.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
        // With no panel offered, Escape does nothing even though the shortcut stays registered.
        if (model_.updatePanel()) {
            model_.dismissUpdatePanel();
        }
    });
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* confirm = new QShortcut(QKeySequence(key), this);
        confirm->setContext(Qt::WindowShortcut);
        connect(confirm, &QShortcut::activated, this, [this] {
            // defaultButton() is null when the built content has no default button, and the guard
            // skips the click then.
            if (QPushButton* button = panel_->defaultButton()) {
                button->click();
            }
        });
    }

    connect(&model_, &AppModel::updateStateChanged, this, &UpdateOverlay::follow);
    follow();
}

void UpdateOverlay::follow()
{
    const std::optional<UpdatePanel> panel = model_.updatePanel();
    if (!panel) {
        // Only an overlay that was showing something tears down, so a repeated empty state does
        // nothing.
        if (!shownID_.isEmpty()) {
            hide();
            panel_->clearPanel();
            shownID_.clear();
            // QPointer turns null if that widget was deleted meanwhile, and focus is then left
            // where it is.
            if (focusBefore_) {
                focusBefore_->setFocus();
            }
        }
        return;
    }
    // Both flags are taken before shownID_ is overwritten. Example: hidden then panel "a" sets
    // both; "a" changed in place sets neither; "a" replaced by "b" sets only newIdentity, so it
    // fades and refocuses without recording the earlier focus again.
    const bool appearing = shownID_.isEmpty();
    const bool newIdentity = panel->id() != shownID_;
    shownID_ = panel->id();
    panel_->setPanel(*panel);
    placePanel();
    if (appearing) {
        // Recorded only on appearing, so switching between panels keeps the focus from before the
        // first one.
        focusBefore_ = QApplication::focusWidget();
        raise();
        show();
    }
    if (newIdentity) {
        fadeIn();
        if (QPushButton* button = panel_->defaultButton()) {
            button->setFocus();
        }
    }
}

void UpdateOverlay::placePanel()
{
    // Example: a 1000×700 overlay and a 480×200 hint put the card's top-left at (260, 250);
    // update() repaints the shadow around the new spot.
    QRect geometry(QPoint(), panel_->sizeHint());
    geometry.moveCenter(rect().center());
    panel_->setGeometry(geometry);
    update();
}

void UpdateOverlay::fadeIn()
{
    // A fade that restarts midway drops the old animation, and setGraphicsEffect below replaces
    // and deletes the panel's previous effect.
    if (fade_) {
        fade_->stop();
        delete fade_;
    }
    auto* effect = new QGraphicsOpacityEffect(panel_);
    panel_->setGraphicsEffect(effect);
    fade_ = new QPropertyAnimation(effect, "opacity", this);
    fade_->setDuration(fadeMilliseconds);
    fade_->setStartValue(0.0);
    fade_->setEndValue(1.0);
    fade_->setEasingCurve(QEasingCurve::OutCubic);
    // The effect costs a redraw through an offscreen buffer, so it goes once the panel is opaque.
    connect(fade_, &QPropertyAnimation::finished, panel_, [this] { panel_->setGraphicsEffect(nullptr); });
    fade_->start();
}

bool UpdateOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        placePanel();
    } else if (watched == panel_ && event->type() == QEvent::LayoutRequest) {
        // The panel's content changed, and with it perhaps its height.
        placePanel();
    }
    return QWidget::eventFilter(watched, event);
}

void UpdateOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor::fromRgbF(0, 0, 0, dimmingOpacity));
    // A soft shadow without blur: rings that grow fainter outwards add up to the shadow's opacity.
    painter.setPen(Qt::NoPen);
    // Twelve rings (spread 24, 22, … 2) at 0.33 / 24 × 2 = 0.0275 each; next to the card all
    // twelve overlap, while at the outer edge only one does.
    painter.setBrush(QColor::fromRgbF(0, 0, 0, shadowOpacity / shadowRadius * 2));
    const QRectF card = panel_->geometry();
    for (int spread = shadowRadius; spread > 0; spread -= 2) {
        painter.drawRoundedRect(card.adjusted(-spread, -spread, spread, spread), panelCornerRadius + spread,
                                panelCornerRadius + spread);
    }
}

void UpdateOverlay::mousePressEvent(QMouseEvent* event)
{
    // Accepting the event keeps it from propagating to the host, so a click on the dimming has no
    // effect.
    event->accept();
}

void UpdateOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

void UpdateOverlay::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

void UpdateOverlay::wheelEvent(QWheelEvent* event)
{
    event->accept();
}

bool UpdateOverlay::focusNextPrevChild(bool next)
{
    // Tab cycles through the panel's controls and never reaches the window underneath.
    QList<QWidget*> chain;
    for (QWidget* widget : panel_->findChildren<QWidget*>()) {
        if ((widget->focusPolicy() & Qt::TabFocus) != 0 && widget->isVisibleTo(panel_) &&
            widget->isEnabled()) {
            chain << widget;
        }
    }
    if (chain.isEmpty()) {
        return true;
    }
    // Example with three controls: from index 2, Tab gives (2 + 1) % 3 = 0 and Shift+Tab gives (2
    // + 2) % 3 = 1; focus outside the chain goes to index 0. Returning true, even for an empty
    // chain, tells Qt the focus move was handled.
    const qsizetype current = chain.indexOf(QApplication::focusWidget());
    const qsizetype count = chain.size();
    const qsizetype target = current < 0 ? 0 : (current + (next ? 1 : count - 1)) % count;
    chain[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace pallowmere
