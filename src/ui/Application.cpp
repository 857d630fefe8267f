/*
 * Gives the application its identity, then builds the model and its windows in order and routes
 * the main window's settings request to the settings window.
 */
#include "ui/Application.h"

#include "ui/Icons.h"
#include "ui/MainWindow.h"
#include "ui/SettingsWindow.h"
#include "ui/WindowIconBadge.h"
#include "updates/UpdateChecker.h"

#include <QApplication>

namespace pallowmere {

namespace {

void describeApplication()
{
    QApplication::setOrganizationName(QStringLiteral("Pallowmere"));
    QApplication::setApplicationName(QStringLiteral("Pallowmere"));
    QApplication::setApplicationVersion(UpdateChecker::buildVersion());
    // Matches the window to the launcher entry and its icon, also on Wayland.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.pallowmere.Pallowmere"));
    Icons::setUpTheme();
}

} // namespace

Application::Application(AppModelDependencies dependencies)
    : desktop_(dependencies.desktop)
{
    describeApplication();
    // Members are destroyed in reverse order, so the windows and badge that refer to the model go
    // before it.
    model_ = std::make_unique<AppModel>(std::move(dependencies));
    settingsWindow_ = std::make_unique<SettingsWindow>(*model_);
    badge_ = std::make_unique<WindowIconBadge>(*model_);
    mainWindow_ = std::make_unique<MainWindow>(*model_, *desktop_);
    // settingsWindow_ is the connection's context, so the connection ends when that window is
    // destroyed.
    QObject::connect(mainWindow_.get(), &MainWindow::settingsWindowRequested, settingsWindow_.get(),
                     [this] { settingsWindow_->showAndRaise(mainWindow_.get()); });
}

Application::~Application() = default;

} // namespace pallowmere
