/*
 * Builds one window's command actions, connects each action's trigger to the matching AppModel
 * slot, and keeps their enabled state in step with the model. follow() reads the model's canX()
 * queries on every changed signal and once at construction, so the actions start in the model's
 * current state. bind lets a button share an action's enabled state and run it on a click, so a
 * menu item and a button go through the same action.
 */
#include "ui/CommandActions.h"

#include "app/AppModel.h"

#include <QAbstractButton>
#include <QAction>

namespace pallowmere {

namespace {

// The action is parented to the caller, which owns it and deletes it along with itself.
QAction* makeAction(const QString& objectName, const QString& text, QObject* parent)
{
    auto* action = new QAction(text, parent);
    action->setObjectName(objectName);
    // Each window has its own actions: a shortcut acts on the window it is pressed in.
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

} // namespace

CommandActions::CommandActions(AppModel& model, QObject* parent)
    : QObject(parent)
    , model_(model)
    , chooseFolder_(makeAction(QStringLiteral("chooseFolderAction"), QStringLiteral("Choose Folder…"), this))
    , addFiles_(makeAction(QStringLiteral("addFilesAction"), QStringLiteral("Add Files…"), this))
    , runCheck_(makeAction(QStringLiteral("runCheckAction"), QStringLiteral("Run Check"), this))
    , cancelRun_(makeAction(QStringLiteral("cancelRunAction"), QStringLiteral("Cancel"), this))
    , exportReceipt_(
          makeAction(QStringLiteral("exportReceiptAction"), QStringLiteral("Export Receipt…"), this))
    , revealReceipt_(
          makeAction(QStringLiteral("revealReceiptAction"), QStringLiteral("Show in Folder"), this))
    , importSpec_(makeAction(QStringLiteral("importSpecAction"), QStringLiteral("Import Spec…"), this))
    , exportSpec_(makeAction(QStringLiteral("exportSpecAction"), QStringLiteral("Export Spec…"), this))
{
    // QKeySequence::Open can stand for more than one key on a platform, hence setShortcuts rather
    // than setShortcut.
    chooseFolder_->setShortcuts(QKeySequence::Open);
    // No standard key adds to an open document; Shift beside Open's key is the common choice.
    addFiles_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    // Both Return keys.
    runCheck_->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    exportReceipt_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));

    // Each action's triggered signal goes straight to the model; the window only decides where the
    // actions appear.
    connect(chooseFolder_, &QAction::triggered, &model_, &AppModel::chooseFolder);
    connect(addFiles_, &QAction::triggered, &model_, &AppModel::addFiles);
    connect(runCheck_, &QAction::triggered, &model_, &AppModel::runCheck);
    connect(cancelRun_, &QAction::triggered, &model_, &AppModel::cancelRun);
    connect(exportReceipt_, &QAction::triggered, &model_, &AppModel::exportReceipt);
    connect(revealReceipt_, &QAction::triggered, &model_, &AppModel::revealReceipt);
    connect(importSpec_, &QAction::triggered, &model_, &AppModel::importSpec);
    connect(exportSpec_, &QAction::triggered, &model_, &AppModel::exportSpec);

    // Every change of the model re-reads every canX(); the call after it sets the starting state
    // before any change arrives.
    connect(&model_, &AppModel::changed, this, &CommandActions::follow);
    follow();
}

QList<QAction*> CommandActions::all() const
{
    // In declaration order; a window that adds them all takes every shortcut.
    return {chooseFolder_,  addFiles_,      runCheck_,   cancelRun_,
            exportReceipt_, revealReceipt_, importSpec_, exportSpec_};
}

void CommandActions::bind(QAbstractButton* button, QAction* action)
{
    // The current state is copied first, because enabledChanged only reports later changes.
    button->setEnabled(action->isEnabled());
    connect(action, &QAction::enabledChanged, button, &QAbstractButton::setEnabled);
    // A click goes through the action, so the button and the menu item make the same model call.
    connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
}

void CommandActions::follow()
{
    // Both file actions share canChangeFiles, so they are always enabled together.
    chooseFolder_->setEnabled(model_.canChangeFiles());
    addFiles_->setEnabled(model_.canChangeFiles());
    runCheck_->setEnabled(model_.canRunCheck());
    cancelRun_->setEnabled(model_.canCancelRun());
    exportReceipt_->setEnabled(model_.canExportReceipt());
    revealReceipt_->setEnabled(model_.canRevealReceipt());
    importSpec_->setEnabled(model_.canImportSpec());
    exportSpec_->setEnabled(model_.canExportSpec());
}

} // namespace pallowmere
