#pragma once

#include <QWidget>

#include <vector>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace pallowmere {

class AdaptiveGridLayout;
class AppModel;
class ClampedLabel;
class SpecCard;
struct Spec;

// The top of the main window: what the application is, and one card per spec to choose whom the batch
// is for. The cards scroll once they outgrow two and a half rows, so many imported specs never squeeze
// the file list or the results below out of the window. While results are shown, when no card can be
// chosen, it folds to one line that names the batch's spec and shows the cards again on demand.
class SpecChooser final : public QWidget
{
    Q_OBJECT

public:
    explicit SpecChooser(AppModel& model, QWidget* parent = nullptr);
    ~SpecChooser() override;

    // The cards in list order, for the window's tab order.
    const std::vector<SpecCard*>& cards() const { return cards_; }
    // The button that shows the folded cards, first in the window's tab order.
    QWidget* showCardsButton() const;

    // Follows the model; cards are made again only when the specs changed.
    void refresh();

signals:
    // The cards were added or removed.
    void cardsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSpecs(const std::vector<Spec>& specs);
    void fitGridHeight();

    AppModel& model_;
    QWidget* summaryLine_ = nullptr;
    ClampedLabel* chosenSpec_ = nullptr;
    QPushButton* showCards_ = nullptr;
    QWidget* cardsPart_ = nullptr;
    QVBoxLayout* cardsLayout_ = nullptr;
    QScrollArea* scrollArea_ = nullptr;
    AdaptiveGridLayout* grid_ = nullptr;
    std::vector<Spec> shownSpecs_;
    std::vector<SpecCard*> cards_;
};

} // namespace pallowmere
