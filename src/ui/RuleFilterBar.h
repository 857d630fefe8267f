#pragma once

#include "checking/CheckResults.h"

#include <QWidget>

#include <vector>

namespace pallowmere {

class AppModel;
class RuleCell;

// How many results of a batch fail a rule, warn on it and leave it undetermined.
struct RuleProblemCounts
{
    int fail = 0;
    int warn = 0;
    int undetermined = 0;

    bool operator==(const RuleProblemCounts&) const = default;
};

// One cell per rule of the selected spec, each counting the problems of every result of the batch, also
// those the filter hides. Clicking a cell filters the model's results by its rule; clicking the selected
// cell again removes the filter. The cells take as many columns as the width allows.
class RuleFilterBar final : public QWidget
{
    Q_OBJECT

public:
    explicit RuleFilterBar(AppModel& model, QWidget* parent = nullptr);

    static RuleProblemCounts count(const std::vector<FileCheckResult>& results, RuleID rule);
    // "2 fail · 0 warn · 1 undet"
    static QString countsText(const RuleProblemCounts& counts);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void placeCells();
    int columns(int width) const;
    int cellMinimumWidth() const;
    int cellHeight() const;

    AppModel& model_;
    std::vector<RuleCell*> cells_;
};

} // namespace pallowmere
