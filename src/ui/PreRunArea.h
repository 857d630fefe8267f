#pragma once

#include <QWidget>

#include <filesystem>
#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace pallowmere {

class AppModel;
class ClampedLabel;

// The main area before a batch result exists: an invitation while the file list is empty, else the
// file box that lists the next batch's files, removes them, and shows a running batch's progress.
class PreRunArea final : public QWidget
{
    Q_OBJECT

public:
    explicit PreRunArea(AppModel& model, QWidget* parent = nullptr);

    // Follows the model; the file rows are made again only when the file list changed.
    void refresh();

protected:
    void changeEvent(QEvent* event) override;

private:
    void showFiles(const std::vector<std::filesystem::path>& files);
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
    QScrollArea* fileList_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    std::vector<std::filesystem::path> shownFiles_;
    std::vector<QWidget*> removeButtons_;
};

} // namespace pallowmere
