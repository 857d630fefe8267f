#pragma once

#include "specs/RuleThresholdDraft.h"
#include "specs/SpecRule.h"

#include <QDialog>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

class QMessageBox;
class QVBoxLayout;

namespace pallowmere {

class AppModel;
class ClampedLabel;
struct Spec;

// The sheet in which the user changes one rule's thresholds. Input stays in a draft until "Save" has
// validated it and the user has confirmed; validation and save errors show inside the sheet, never in
// the main window's alert. Window-modal and opened with open(); closing it in any way drops the draft.
class ThresholdEditor final : public QDialog
{
    Q_OBJECT

public:
    // `spec` is the spec on screen, read only for the rule's source badge; `rule` is taken as it is now.
    ThresholdEditor(AppModel& model, const Spec& spec, const SpecRule& rule, QWidget* parent = nullptr);

    const SpecRule& rule() const { return rule_; }
    const RuleThresholdDraft& draft() const { return draft_; }
    // The red line under the form; empty while it is hidden.
    QString errorText() const;
    // Present while the confirmation asks "Save Change" or "Cancel".
    QMessageBox* confirmation() const { return confirmation_; }

    // "Save": validates the draft and asks for confirmation, or shows why it cannot be saved.
    void requestSave();
    // "Save Change": validates again and hands the parameters to the model; closes on success.
    void save();

private:
    void addTextField(const QString& label, const QString& placeholder, int width,
                      std::string RuleThresholdDraft::*field, const QString& name);
    void addCheckBox(const QString& label, bool RuleThresholdDraft::*field, const QString& name);
    template <typename Enum>
    void addPicker(const QString& label, Enum RuleThresholdDraft::*field,
                   std::initializer_list<std::pair<QString, Enum>> options, const QString& name);
    void addHelpText(const QString& text);
    void buildForm();
    // The draft's parameters, or none after showing why it gives none.
    std::optional<RuleParams> validatedParams();
    void showError(const QString& text);
    void fitHeight();

    AppModel& model_;
    SpecRule rule_;
    RuleThresholdDraft draft_;
    // Only the rule's own origin decides these: a court rule of an imported spec still warns as one.
    QString confirmationTitle_;
    QString footnote_;
    QVBoxLayout* layout_ = nullptr;
    ClampedLabel* error_ = nullptr;
    QMessageBox* confirmation_ = nullptr;
};

} // namespace pallowmere
