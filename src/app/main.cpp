#include "app/AppModel.h"
#include "app/DesktopIntegration.h"
#include "updates/UpdateChecker.h"

#include <QApplication>
#include <QMainWindow>

#include <memory>

int main(int argc, char** argv)
{
    using namespace pallowmere;

    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Pallowmere"));
    QApplication::setApplicationName(QStringLiteral("Pallowmere"));
    QApplication::setApplicationVersion(UpdateChecker::buildVersion());

    int status = 0;
    {
        // The one model every window shares; it lives until the event loop has ended.
        AppModelDependencies dependencies;
        dependencies.desktop = std::make_shared<SystemDesktopServices>();
        dependencies.openFileChooser = std::make_shared<FileDialogOpenFileChooser>();
        dependencies.saveLocationChooser = std::make_shared<FileDialogSaveLocationChooser>();
        AppModel model(std::move(dependencies));

        QMainWindow window;
        window.setWindowTitle(QStringLiteral("Pallowmere"));
        window.resize(900, 620);
        window.show();

        status = QApplication::exec();
    }
    return status;
}
