#pragma once

#include <QAbstractButton>

namespace pallowmere {

struct Spec;
class Badge;
class ClampedLabel;

// One card of the spec chooser: who publishes the spec, where its rules come from and when its source
// was checked. The whole card is one button; a click anywhere emits clicked().
class SpecCard final : public QAbstractButton
{
    Q_OBJECT

public:
    explicit SpecCard(const Spec& spec, bool isSelected = false, QWidget* parent = nullptr);

    // Shows another spec, or the same spec changed.
    void setSpec(const Spec& spec);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool selected_ = false;
    ClampedLabel* name_ = nullptr;
    Badge* badge_ = nullptr;
    ClampedLabel* issuer_ = nullptr;
    ClampedLabel* origins_ = nullptr;
    ClampedLabel* checked_ = nullptr;
    ClampedLabel* imported_ = nullptr;
};

} // namespace pallowmere
