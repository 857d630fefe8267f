/*
 * Starts the Qt application: names it, takes its version from the update checker's build version
 * and sets up the icon theme, then builds the one model from the system desktop and file-dialog
 * services, shows the main window on it and runs the event loop.
 */
#include "app/AppModel.h"
#include "app/DesktopIntegration.h"
#include "ui/Icons.h"
#include "ui/MainWindow.h"
#include "updates/UpdateChecker.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv)
{
    using namespace pallowmere;

    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Pallowmere"));
    QApplication::setApplicationName(QStringLiteral("Pallowmere"));
    QApplication::setApplicationVersion(UpdateChecker::buildVersion());
    Icons::setUpTheme();

    int status = 0;
    {
        // The one model every window shares; it lives until the event loop has ended.
        AppModelDependencies dependencies;
        dependencies.desktop = std::make_shared<SystemDesktopServices>();
        dependencies.openFileChooser = std::make_shared<FileDialogOpenFileChooser>();
        dependencies.saveLocationChooser = std::make_shared<FileDialogSaveLocationChooser>();
        AppModel model(std::move(dependencies));

        // Declared after the model, so it is destroyed before the model it refers to.
        MainWindow window(model);
        window.show();

        status = QApplication::exec();
    }
    return status;
}
