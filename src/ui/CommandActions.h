#pragma once

#include <QObject>

class QAbstractButton;
class QAction;

namespace pallowmere {

class AppModel;

// The model's commands as one window's actions, shared by its menus and its buttons: each runs the
// model's action, and each is enabled exactly when the model's canX() says the action would be taken.
class CommandActions final : public QObject
{
    Q_OBJECT

public:
    explicit CommandActions(AppModel& model, QObject* parent = nullptr);

    QAction* chooseFolder() const { return chooseFolder_; }
    QAction* addFiles() const { return addFiles_; }
    QAction* runCheck() const { return runCheck_; }
    QAction* cancelRun() const { return cancelRun_; }
    QAction* exportReceipt() const { return exportReceipt_; }
    QAction* revealReceipt() const { return revealReceipt_; }
    QAction* importSpec() const { return importSpec_; }
    QAction* exportSpec() const { return exportSpec_; }

    // Every action, for a window to take their shortcuts.
    QList<QAction*> all() const;

    // The button runs the action and is enabled while it is; its text and look stay its own.
    static void bind(QAbstractButton* button, QAction* action);

private:
    void follow();

    AppModel& model_;
    QAction* chooseFolder_;
    QAction* addFiles_;
    QAction* runCheck_;
    QAction* cancelRun_;
    QAction* exportReceipt_;
    QAction* revealReceipt_;
    QAction* importSpec_;
    QAction* exportSpec_;
};

} // namespace pallowmere
