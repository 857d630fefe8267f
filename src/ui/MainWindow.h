#pragma once

#include <QMainWindow>

class QMessageBox;
class QStackedWidget;

namespace pallowmere {

class AppModel;
class BatchControls;
class CommandActions;
class DesktopServices;
class MenuCommands;
class PreRunArea;
class ResultsArea;
class SpecChooser;
class SpecDetailView;
class UpdateOverlay;

// One window over the shared model: the spec chooser, the batch controls and the status line above a
// main area that shows the spec detail screen, the results, or the file box. Files and folders dropped
// anywhere on it join the batch. It shows the model's error alert and asks what to do with an imported
// spec whose id is taken; both dialogs are window-modal and follow the model both ways, so every window
// opens and closes them together. The update panel lies over it while the model offers one, and its
// menus run the same model actions as its buttons.
class MainWindow final : public QMainWindow
{
    Q_OBJECT

public:
    // Links of the spec detail screen open through `desktop`, which must outlive the window.
    MainWindow(AppModel& model, DesktopServices& desktop, QWidget* parent = nullptr);

    // The size a window opens at on a screen with this much room, before the minimum size is applied.
    static QSize openingSize(const QSize& screenRoom);

    // True while a drag carrying files hovers over the window.
    bool isDropTarget() const { return isDropTarget_; }

signals:
    // "About Pallowmere" or "Preferences…": the application's one settings window.
    void settingsWindowRequested();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void showMainArea();
    void followDuplicateImport();
    void followErrorMessage();
    void openDuplicateDialog(const QString& message);
    void openErrorAlert();
    void setDropTarget(bool isTarget);
    void updateTabOrder();

    AppModel& model_;
    QWidget* root_ = nullptr;
    SpecChooser* chooser_ = nullptr;
    BatchControls* controls_ = nullptr;
    QStackedWidget* mainArea_ = nullptr;
    SpecDetailView* specDetailScreen_ = nullptr;
    ResultsArea* resultsArea_ = nullptr;
    PreRunArea* preRunArea_ = nullptr;
    UpdateOverlay* updateOverlay_ = nullptr;
    CommandActions* commands_ = nullptr;
    MenuCommands* menus_ = nullptr;
    QWidget* dropHighlight_ = nullptr;
    bool isDropTarget_ = false;
    // Present while shown; the window owns them.
    QMessageBox* errorAlert_ = nullptr;
    QMessageBox* duplicateDialog_ = nullptr;
};

} // namespace pallowmere
