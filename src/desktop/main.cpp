#include "desktop/DesktopIntegration.h"
#include "ui/Application.h"
#include "ui/MainWindow.h"

#include <QApplication>

#include <memory>

int main(int argc, char** argv)
{
    using namespace pallowmere;

    QApplication qtApplication(argc, argv);

    AppModelDependencies dependencies;
    dependencies.desktop = std::make_shared<SystemDesktopServices>();
    dependencies.openFileChooser = std::make_shared<FileDialogOpenFileChooser>();
    dependencies.saveLocationChooser = std::make_shared<FileDialogSaveLocationChooser>();
    // The one model every window shares; it lives until the event loop has ended.
    Application application(std::move(dependencies));
    application.mainWindow().show();

    return QApplication::exec();
}
