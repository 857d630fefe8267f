#pragma once

#include <QWidget>

class QPushButton;

namespace pallowmere {

class AppModel;
class ClampedLabel;

// The application's one settings window. Its About section shows the version and the update status,
// starts the update check the user asks for and reopens a known update, skipped or not. Without an
// update checker it is an empty window of the same width.
class SettingsWindow final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int fixedWidth = 480;

    explicit SettingsWindow(AppModel& model, QWidget* parent = nullptr);

    // Shows the window, or brings it to the front when it is open already. A window that opens from
    // `over` opens centred on it.
    void showAndRaise(const QWidget* over = nullptr);

private:
    void follow();

    AppModel& model_;
    ClampedLabel* version_ = nullptr;
    ClampedLabel* status_ = nullptr;
    QPushButton* checkForUpdates_ = nullptr;
    QPushButton* showUpdate_ = nullptr;
};

} // namespace pallowmere
