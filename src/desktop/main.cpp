#include "desktop/DesktopIntegration.h"
#include "ui/Application.h"
#include "ui/MainWindow.h"
#include "updates/UpdateChecker.h"

#include <sys/prctl.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

namespace {

// The options QGuiApplication and QApplication read themselves, with whether each takes a value; they
// pass through to the window unlisted.
constexpr std::pair<const char*, bool> qtOptions[] = {
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"session", true},
    {"display", true},
    {"geometry", true},
    {"title", true},
    {"icon", true},
    {"name", true},
    {"visual", true},
    {"style", true},
    {"stylesheet", true},
    {"qmljsdebugger", true},
    {"reverse", false},
    {"widgetcount", false},
    {"nograb", false},
    {"dograb", false},
    {"sync", false},
};

// Answers --help and --version and refuses unknown options before anything needs a display. None when
// the window is to start; otherwise the exit status.
std::optional<int> answerCommandLine(int argc, char** argv)
{
    const QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Pallowmere"));
    QCoreApplication::setApplicationVersion(pallowmere::UpdateChecker::buildVersion());

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Checks PDF files against a court's technical filing rules before you file them."));
    // Qt's own options are written with one dash: -platform, -style.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Not addHelpOption(): its --help-all would start the window.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays help on commandline options."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    for (const auto& [name, takesValue] : qtOptions) {
        QCommandLineOption option(QString::fromLatin1(name));
        if (takesValue) {
            option.setValueName(QStringLiteral("value"));
        }
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "pallowmere: %s\nTry 'pallowmere --help' for the options.\n",
                     qUtf8Printable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(help)) {
        std::fputs(qUtf8Printable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("%s %s\n", qUtf8Printable(QCoreApplication::applicationName()),
                    qUtf8Printable(QCoreApplication::applicationVersion()));
        return 0;
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace pallowmere;

    // No process of the same user, a check worker taken over by a hostile file included, may read this
    // one's memory or trace it.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);

    if (const auto status = answerCommandLine(argc, argv)) {
        return *status;
    }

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
