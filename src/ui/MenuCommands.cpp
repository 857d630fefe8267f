#include "ui/MenuCommands.h"

#include "app/AppModel.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

namespace pallowmere {

namespace {

const QString fileTitle = QStringLiteral("&File");
const QString editTitle = QStringLiteral("&Edit");
const QString helpTitle = QStringLiteral("&Help");
const QString chooseFolderText = QStringLiteral("Choose Folder…");
const QString addFilesText = QStringLiteral("Add Files…");
const QString exportReceiptText = QStringLiteral("Export Receipt…");
const QString importSpecText = QStringLiteral("Import Spec…");
const QString exportSpecText = QStringLiteral("Export Spec…");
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
    menu->setAccessibleName(QString(title).remove(u'&'));
    return menu;
}

QAction* addAction(QMenu* menu, const QString& objectName, const QString& text,
                   const QKeySequence& shortcut = {})
{
    QAction* action = menu->addAction(text);
    action->setObjectName(objectName);
    action->setShortcut(shortcut);
    return action;
}

} // namespace

MenuCommands::MenuCommands(AppModel& model, QMenuBar* menuBar)
    : QObject(menuBar)
    , model_(model)
{
    fileMenu_ = addMenu(menuBar, QStringLiteral("fileMenu"), fileTitle);
    chooseFolder_ = addAction(fileMenu_, QStringLiteral("chooseFolderAction"), chooseFolderText,
                              QKeySequence(Qt::CTRL | Qt::Key_O));
    addFiles_ = addAction(fileMenu_, QStringLiteral("addFilesAction"), addFilesText,
                          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    fileMenu_->addSeparator();
    exportReceipt_ = addAction(fileMenu_, QStringLiteral("exportReceiptAction"), exportReceiptText,
                               QKeySequence(Qt::CTRL | Qt::Key_E));
    fileMenu_->addSeparator();
    importSpec_ = addAction(fileMenu_, QStringLiteral("importSpecAction"), importSpecText);
    exportSpec_ = addAction(fileMenu_, QStringLiteral("exportSpecAction"), exportSpecText);
    fileMenu_->addSeparator();
    QAction* closeWindow = addAction(fileMenu_, QStringLiteral("closeWindowAction"), closeWindowText,
                                     QKeySequence(Qt::CTRL | Qt::Key_W));
    QAction* quit =
        addAction(fileMenu_, QStringLiteral("quitAction"), quitText, QKeySequence(Qt::CTRL | Qt::Key_Q));

    editMenu_ = addMenu(menuBar, QStringLiteral("editMenu"), editTitle);
    QAction* preferences = addAction(editMenu_, QStringLiteral("preferencesAction"), preferencesText,
                                     QKeySequence(Qt::CTRL | Qt::Key_Comma));
    preferences->setMenuRole(QAction::PreferencesRole);

    // The update items carry no shortcuts.
    helpMenu_ = addMenu(menuBar, QStringLiteral("helpMenu"), helpTitle);
    QAction* about = addAction(helpMenu_, QStringLiteral("aboutAction"), aboutText);
    about->setMenuRole(QAction::AboutRole);
    updateAvailable_ = addAction(helpMenu_, QStringLiteral("updateAvailableAction"), QString());
    checkForUpdates_ = addAction(helpMenu_, QStringLiteral("checkForUpdatesAction"), checkForUpdatesText);

    connect(chooseFolder_, &QAction::triggered, this, &MenuCommands::chooseFolderRequested);
    connect(addFiles_, &QAction::triggered, this, &MenuCommands::addFilesRequested);
    connect(exportReceipt_, &QAction::triggered, this, &MenuCommands::exportReceiptRequested);
    connect(importSpec_, &QAction::triggered, this, &MenuCommands::importSpecRequested);
    connect(exportSpec_, &QAction::triggered, this, &MenuCommands::exportSpecRequested);
    connect(closeWindow, &QAction::triggered, menuBar, [menuBar] { menuBar->window()->close(); });
    connect(quit, &QAction::triggered, qApp, &QApplication::closeAllWindows);
    connect(preferences, &QAction::triggered, this, &MenuCommands::settingsWindowRequested);
    connect(about, &QAction::triggered, this, &MenuCommands::settingsWindowRequested);
    connect(updateAvailable_, &QAction::triggered, this, [this] { model_.showUpdateStatus(); });
    // The check reports through the model; the menu does not wait for it.
    connect(checkForUpdates_, &QAction::triggered, this, [this] { model_.checkForUpdatesNow(); });

    connect(&model_, &AppModel::changed, this, &MenuCommands::follow);
    follow();
}

void MenuCommands::follow()
{
    const bool running = model_.isRunning();
    // The same guards as the window's buttons, which the model applies itself.
    chooseFolder_->setEnabled(!running && !model_.hasResults());
    addFiles_->setEnabled(!running && !model_.hasResults());
    exportReceipt_->setEnabled(model_.hasResults());
    importSpec_->setEnabled(!running);
    exportSpec_->setEnabled(!running && model_.detailSpec().has_value());

    const std::optional<AvailableUpdate> update = model_.visibleUpdate();
    updateAvailable_->setVisible(update.has_value());
    updateAvailable_->setText(update ? updateAvailablePrefix + update->version + updateAvailableSuffix
                                     : QString());
    const bool checking = model_.isManualUpdateCheckRunning();
    checkForUpdates_->setText(checking ? checkingForUpdatesText : checkForUpdatesText);
    checkForUpdates_->setEnabled(!checking);
}

} // namespace pallowmere
