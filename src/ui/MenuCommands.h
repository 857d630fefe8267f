#pragma once

#include <QObject>

class QAction;
class QMenu;
class QMenuBar;

namespace pallowmere {

class AppModel;

// A main window's menus: File, Edit and Help. The update items and the enabled states follow the model;
// the file and spec items ask their window, through the signals below, to run the model's action, as
// the window's own buttons do. "Check for Updates…" reads "Checking for Updates…" and is disabled only
// while a check the user started runs; "Update Available (…)…" is there only while the update is not
// skipped.
class MenuCommands final : public QObject
{
    Q_OBJECT

public:
    MenuCommands(AppModel& model, QMenuBar* menuBar);

    QMenu* fileMenu() const { return fileMenu_; }
    QMenu* editMenu() const { return editMenu_; }
    QMenu* helpMenu() const { return helpMenu_; }

signals:
    void chooseFolderRequested();
    void addFilesRequested();
    void exportReceiptRequested();
    void importSpecRequested();
    void exportSpecRequested();
    // "About Pallowmere" and "Preferences…": the settings window, whose About section is all it has.
    void settingsWindowRequested();

private:
    void follow();

    AppModel& model_;
    QMenu* fileMenu_;
    QMenu* editMenu_;
    QMenu* helpMenu_;
    QAction* chooseFolder_;
    QAction* addFiles_;
    QAction* exportReceipt_;
    QAction* importSpec_;
    QAction* exportSpec_;
    QAction* updateAvailable_;
    QAction* checkForUpdates_;
};

} // namespace pallowmere
