#pragma once

#include "specs/SpecRule.h"

#include <QWidget>

class QPushButton;

namespace pallowmere {

// One rule of the spec detail screen: code, title, status in this spec, badges and a line on its
// threshold. The row changes nothing itself; its buttons only ask the screen to edit or restore.
class SpecRuleRow final : public QWidget
{
    Q_OBJECT

public:
    // `sourceBadge` is the rule's badge in the spec shown ("Court-published" or "Baseline").
    SpecRuleRow(const SpecRule& rule, const QString& sourceBadge, QWidget* parent = nullptr);

    const SpecRule& rule() const { return rule_; }

signals:
    void changeThresholdRequested();
    void restoreDefaultRequested();

private:
    SpecRule rule_;
};

} // namespace pallowmere
