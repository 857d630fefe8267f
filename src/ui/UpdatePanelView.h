#pragma once

#include "updates/UpdatePanel.h"

#include <QFrame>

#include <optional>

class QPushButton;
class QVBoxLayout;

namespace pallowmere {

class AppModel;

// The floating card that shows the update checker's panel: a found update with its actions, "up to
// date", or a failed check. It never downloads anything; "Download" and the links only open web pages.
// Every text is read from the panel and the model each time it is built, so a skip redraws it at once.
class UpdatePanelView final : public QFrame
{
    Q_OBJECT

public:
    static constexpr int fixedWidth = 480;

    explicit UpdatePanelView(AppModel& model, QWidget* parent = nullptr);

    // Shows the panel, rebuilt from the model's current state. A panel of another identity starts over
    // with the normal buttons; one that keeps its identity keeps a failed download.
    void setPanel(const UpdatePanel& panel);
    // Forgets the panel, so the next one shown starts over whatever its identity.
    void clearPanel();

    // The button Return presses.
    QPushButton* defaultButton() const { return defaultButton_; }
    bool downloadFailed() const { return downloadFailed_; }

    // The fixed width and the height its texts need there.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void buildUpdate(QVBoxLayout& layout, const AvailableUpdate& update);
    void buildUpToDate(QVBoxLayout& layout, const UpdatePanel::UpToDate& upToDate);
    void buildFailed(QVBoxLayout& layout, const UpdatePanel::Failed& failed);
    // "Close" at the trailing edge, the default button.
    void addCloseRow(QVBoxLayout& layout);
    void download(const AvailableUpdate& update);

    AppModel& model_;
    std::optional<UpdatePanel> panel_;
    bool downloadFailed_ = false;
    QWidget* content_ = nullptr;
    QPushButton* defaultButton_ = nullptr;
};

} // namespace pallowmere
