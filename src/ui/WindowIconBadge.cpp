/*
 * Mirrors the model's update state onto every window's icon and the launcher entry. The
 * constructor sets the plain icon and subscribes to updateStateChanged, and follow switches both
 * only when the visible-update flag flips.
 */
#include "ui/WindowIconBadge.h"

#include "app/AppModel.h"
#include "ui/Icons.h"

#include <QGuiApplication>

namespace pallowmere {

WindowIconBadge::WindowIconBadge(AppModel& model, LauncherEntry launcher, QObject* parent)
    : QObject(parent)
    , model_(model)
    , launcher_(std::move(launcher))
{
    QGuiApplication::setWindowIcon(Icons::application());
    connect(&model_, &AppModel::updateStateChanged, this, &WindowIconBadge::follow);
    // Syncs at once, because shown_ starts false and an update may already be visible before the
    // signal first fires.
    follow();
}

void WindowIconBadge::follow()
{
    const bool show = model_.hasVisibleUpdate();
    if (show == shown_) {
        return;
    }
    shown_ = show;
    QGuiApplication::setWindowIcon(show ? Icons::applicationWithBadge() : Icons::application());
    launcher_.showBadge(show);
}

} // namespace pallowmere
