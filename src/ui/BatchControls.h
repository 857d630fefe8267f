#pragma once

#include <QWidget>

class QCheckBox;
class QProgressBar;
class QPushButton;

namespace pallowmere {

class AppModel;
class ClampedLabel;
class CommandActions;

// The controls row and the status line under the spec chooser: gather the batch's files, run and
// cancel it, save and show its receipt, and read the model's progress. Its buttons run the window's
// command actions and are enabled with them.
class BatchControls final : public QWidget
{
    Q_OBJECT

public:
    BatchControls(AppModel& model, const CommandActions& commands, QWidget* parent = nullptr);

    // The controls in tab order.
    QList<QWidget*> focusOrder() const;

    void refresh();

private:
    AppModel& model_;
    QPushButton* chooseFolder_ = nullptr;
    QPushButton* addFiles_ = nullptr;
    QCheckBox* includeSubfolders_ = nullptr;
    ClampedLabel* folderText_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* runCheck_ = nullptr;
    QPushButton* exportReceipt_ = nullptr;
    QPushButton* showInFolder_ = nullptr;
    QProgressBar* progress_ = nullptr;
    ClampedLabel* statusText_ = nullptr;
    ClampedLabel* lastFinished_ = nullptr;
};

} // namespace pallowmere
