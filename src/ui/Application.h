#pragma once

#include "app/AppModel.h"

#include <memory>

namespace pallowmere {

class DesktopServices;
class MainWindow;
class SettingsWindow;
class WindowIconBadge;

// Everything a run of Pallowmere shows over its one model: the main window with its update overlay and
// menus, the settings window they open, and the badge on the window icon. main() makes one over the
// system's dialogs and desktop; the smoke tests make it the same way over fakes at those edges.
class Application final
{
public:
    // Names the application for the desktop and its settings first, so the model's stores find their
    // place. Needs a QApplication; the main window is made but not shown.
    explicit Application(AppModelDependencies dependencies);
    ~Application();

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    AppModel& model() { return *model_; }
    MainWindow& mainWindow() { return *mainWindow_; }
    SettingsWindow& settingsWindow() { return *settingsWindow_; }

private:
    // Kept here too: the model holds it as well, but the spec detail screen's links need a reference
    // that outlives the window.
    std::shared_ptr<DesktopServices> desktop_;
    std::unique_ptr<AppModel> model_;
    std::unique_ptr<SettingsWindow> settingsWindow_;
    std::unique_ptr<WindowIconBadge> badge_;
    std::unique_ptr<MainWindow> mainWindow_;
};

} // namespace pallowmere
