#pragma once

#include "ui/LauncherEntry.h"

#include <QObject>

namespace pallowmere {

class AppModel;

// Shows the application icon on every window, with a "•" badge while the model knows an update that
// the user has not skipped. A dock that only reads window icons still tells the user of it; one that
// reads the launcher entry shows its own badge.
class WindowIconBadge final : public QObject
{
    Q_OBJECT

public:
    explicit WindowIconBadge(AppModel& model, LauncherEntry launcher = {}, QObject* parent = nullptr);

    bool isShown() const { return shown_; }

private:
    void follow();

    AppModel& model_;
    LauncherEntry launcher_;
    bool shown_ = false;
};

} // namespace pallowmere
