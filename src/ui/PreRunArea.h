#pragma once

#include <QWidget>

#include <filesystem>
#include <vector>

class QAction;
class QLabel;
class QListView;
class QProgressBar;
class QPushButton;

namespace pallowmere {

class AppModel;
class ClampedLabel;
class FileListModel;
class FileRowDelegate;

// The main area before a batch result exists: an invitation while the file list is empty, else the
// file box that lists the next batch's files, removes them, and shows a running batch's progress.
class PreRunArea final : public QWidget
{
    Q_OBJECT

public:
    explicit PreRunArea(AppModel& model, QWidget* parent = nullptr);

    // Follows the model; the list's rows are set again only when the file list changed.
    void refresh();

protected:
    void changeEvent(QEvent* event) override;

private:
    void showFiles(const std::vector<std::filesystem::path>& files);
    void removeRow(int row);
    void paintEmptyStateIcon();

    AppModel& model_;
    QWidget* emptyState_ = nullptr;
    QLabel* emptyStateIcon_ = nullptr;
    QWidget* fileBox_ = nullptr;
    ClampedLabel* headline_ = nullptr;
    QPushButton* removeAll_ = nullptr;
    QProgressBar* progress_ = nullptr;
    ClampedLabel* lastFinished_ = nullptr;
    ClampedLabel* hint_ = nullptr;
    FileListModel* files_ = nullptr;
    FileRowDelegate* rowDelegate_ = nullptr;
    QListView* fileList_ = nullptr;
    QAction* removeCurrent_ = nullptr;
};

} // namespace pallowmere
