#pragma once

#include "checking/CheckResults.h"

#include <QWidget>

class QItemSelection;
class QListView;
class QPushButton;
class QStackedLayout;

namespace pallowmere {

class AppModel;
class ClampedLabel;
class FileResultListModel;
class ResultDetailPane;
class RuleFilterBar;
class RuleFilterProxy;

// The main area while a finished or cancelled batch is shown: its summary with "Start over", the scope
// note, what this version does not check, the rule filter bar, and the results list beside the detail
// pane of the selected file. Selection and filter live in the model; the area keeps no state of its own.
class ResultsArea final : public QWidget
{
    Q_OBJECT

public:
    explicit ResultsArea(AppModel& model, QWidget* parent = nullptr);

    // "5 files · 3 pass · 1 fail · 0 undetermined · 1 skipped"; the skipped part only when there are any.
    static QString summaryText(const BatchResult& batch);

private:
    void reloadResults();
    void applyRuleFilter();
    void showModelSelection();
    void takeViewSelection(const QItemSelection& selected);
    void refresh();
    void showListOrPlaceholder();

    AppModel& model_;
    ClampedLabel* summary_ = nullptr;
    ClampedLabel* filterText_ = nullptr;
    QPushButton* showAll_ = nullptr;
    QWidget* banner_ = nullptr;
    RuleFilterBar* filterBar_ = nullptr;
    FileResultListModel* results_ = nullptr;
    RuleFilterProxy* filtered_ = nullptr;
    QListView* list_ = nullptr;
    QStackedLayout* listStack_ = nullptr;
    QWidget* listPlaceholder_ = nullptr;
    ClampedLabel* listPlaceholderText_ = nullptr;
    ResultDetailPane* detail_ = nullptr;
    // Set while the view's selection follows the model, so that following is not taken for a choice.
    bool followingModel_ = false;
};

} // namespace pallowmere
