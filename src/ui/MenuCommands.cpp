/*
 * Builds the File, Edit and Help menus on a menu bar, placing the shared CommandActions next to
 * menu-only actions made here. Close and quit act on windows directly, Preferences and About both
 * emit settingsWindowRequested, and the update items call the model. follow keeps the two update
 * items in step with the model; it runs once at construction and again on each updateStateChanged.
 * The menu bar is this object's parent, so the two live and die together.
 */
#include "ui/MenuCommands.h"

#include "app/AppModel.h"
#include "ui/CommandActions.h"
#include "ui/ShownText.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace pallowmere {

namespace {

const QString fileTitle = QStringLiteral("&File");
const QString editTitle = QStringLiteral("&Edit");
const QString helpTitle = QStringLiteral("&Help");
const QString closeWindowText = QStringLiteral("Close Window");
const QString quitText = QStringLiteral("Quit");
const QString preferencesText = QStringLiteral("Preferences…");
const QString aboutText = QStringLiteral("About Pallowmere");
const QString updateAvailablePrefix = QStringLiteral("Update Available (");
const QString updateAvailableSuffix = QStringLiteral(")…");
const QString checkForUpdatesText = QStringLiteral("Check for Updates…");
const QString checkingForUpdatesText = QStringLiteral("Checking for Updates…");

QMenu* addMenu(QMenuBar* menuBar, const QString& objectName, const QString& title)
{
    QMenu* menu = menuBar->addMenu(title);
    menu->setObjectName(objectName);
    // The accessible name drops the mnemonic marker, so "&File" becomes "File".
    menu->setAccessibleName(QString(title).remove(u'&'));
    return menu;
}

QAction* addAction(QMenu* menu, const QString& objectName, const QString& text,
                   const QList<QKeySequence>& shortcuts = {})
{
    QAction* action = menu->addAction(text);
    action->setObjectName(objectName);
    // An empty list leaves the action with no shortcut.
    action->setShortcuts(shortcuts);
    return action;
}

// The platform's keys for the command, or the given ones where the platform has none.
QList<QKeySequence> standardKeys(QKeySequence::StandardKey key, const QKeySequence& fallback)
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    // Quit falls back to Ctrl+Q and Preferences to Ctrl+Comma on platforms that bind neither.
    return keys.isEmpty() ? QList<QKeySequence>{fallback} : keys;
}

} // namespace

MenuCommands::MenuCommands(AppModel& model, const CommandActions& commands, QMenuBar* menuBar)
    : QObject(menuBar)
    , model_(model)
{
    fileMenu_ = addMenu(menuBar, QStringLiteral("fileMenu"), fileTitle);
    fileMenu_->addAction(commands.chooseFolder());
    fileMenu_->addAction(commands.addFiles());
    fileMenu_->addSeparator();
    fileMenu_->addAction(commands.exportReceipt());
    fileMenu_->addSeparator();
    fileMenu_->addAction(commands.importSpec());
    fileMenu_->addAction(commands.exportSpec());
    fileMenu_->addSeparator();
    // Close Window takes only the platform's own Close keys, and has no shortcut where there are
    // none.
    QAction* closeWindow = addAction(fileMenu_, QStringLiteral("closeWindowAction"), closeWindowText,
                                     QKeySequence::keyBindings(QKeySequence::Close));
    QAction* quit = addAction(fileMenu_, QStringLiteral("quitAction"), quitText,
                              standardKeys(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));

    editMenu_ = addMenu(menuBar, QStringLiteral("editMenu"), editTitle);
    QAction* preferences =
        addAction(editMenu_, QStringLiteral("preferencesAction"), preferencesText,
                  standardKeys(QKeySequence::Preferences, QKeySequence(Qt::CTRL | Qt::Key_Comma)));
    // The menu roles let Qt move Preferences and About to where the platform expects them.
    preferences->setMenuRole(QAction::PreferencesRole);

    // The update items carry no shortcuts.
    helpMenu_ = addMenu(menuBar, QStringLiteral("helpMenu"), helpTitle);
    QAction* about = addAction(helpMenu_, QStringLiteral("aboutAction"), aboutText);
    about->setMenuRole(QAction::AboutRole);
    // The text stays empty until follow sets it, and follow hides the item while no update is
    // known.
    updateAvailable_ = addAction(helpMenu_, QStringLiteral("updateAvailableAction"), QString());
    checkForUpdates_ = addAction(helpMenu_, QStringLiteral("checkForUpdatesAction"), checkForUpdatesText);

    // Only the window that owns this menu bar closes, while Quit closes every window.
    connect(closeWindow, &QAction::triggered, menuBar, [menuBar] { menuBar->window()->close(); });
    connect(quit, &QAction::triggered, qApp, &QApplication::closeAllWindows);
    connect(preferences, &QAction::triggered, this, &MenuCommands::settingsWindowRequested);
    connect(about, &QAction::triggered, this, &MenuCommands::settingsWindowRequested);
    connect(updateAvailable_, &QAction::triggered, this, [this] { model_.showUpdateStatus(); });
    // The check reports through the model; the menu does not wait for it.
    connect(checkForUpdates_, &QAction::triggered, this, [this] { model_.checkForUpdatesNow(); });

    connect(&model_, &AppModel::updateStateChanged, this, &MenuCommands::follow);
    // Run once now so the items match the model before its first signal arrives.
    follow();
}

void MenuCommands::follow()
{
    const std::optional<AvailableUpdate> update = model_.visibleUpdate();
    updateAvailable_->setVisible(update.has_value());
    updateAvailable_->setText(
        update ? updateAvailablePrefix + shownLine(update->version) + updateAvailableSuffix : QString());
    const bool checking = model_.isManualUpdateCheckRunning();
    checkForUpdates_->setText(checking ? checkingForUpdatesText : checkForUpdatesText);
    // While a manual check runs the item is disabled and renamed, so a second click cannot start
    // another check.
    checkForUpdates_->setEnabled(!checking);
}

} // namespace pallowmere
