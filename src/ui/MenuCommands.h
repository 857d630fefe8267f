#pragma once

#include <QObject>

class QAction;
class QMenu;
class QMenuBar;

namespace pallowmere {

class AppModel;
class CommandActions;

// A main window's menus: File, Edit and Help. The file and spec items are the window's command actions,
// which its buttons share. The update items follow the model: "Check for Updates…" reads "Checking for
// Updates…" and is disabled only while a check the user started runs; "Update Available (…)…" is there
// only while the update is not skipped.
class MenuCommands final : public QObject
{
    Q_OBJECT

public:
    MenuCommands(AppModel& model, const CommandActions& commands, QMenuBar* menuBar);

    QMenu* fileMenu() const { return fileMenu_; }
    QMenu* editMenu() const { return editMenu_; }
    QMenu* helpMenu() const { return helpMenu_; }

signals:
    // "About Pallowmere" and "Preferences…": the settings window, whose About section is all it has.
    void settingsWindowRequested();

private:
    void follow();

    AppModel& model_;
    QMenu* fileMenu_;
    QMenu* editMenu_;
    QMenu* helpMenu_;
    QAction* updateAvailable_;
    QAction* checkForUpdates_;
};

} // namespace pallowmere
