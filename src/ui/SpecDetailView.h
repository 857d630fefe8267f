#pragma once

#include "app/AppModel.h"

#include <QWidget>

#include <optional>

class QMessageBox;
class QPushButton;
class QVBoxLayout;

namespace pallowmere {

class DesktopServices;
class ThresholdEditor;

// The screen that shows the model's detail spec: who publishes it, what this version does not check,
// where it comes from and every rule, with the editor and the restore confirmation of each rule. It
// follows the model by itself; the editor and the confirmation close as soon as another spec or none is
// shown, so an edit can never land in a spec it was not opened for.
class SpecDetailView final : public QWidget
{
    Q_OBJECT

public:
    // Source links open through `desktop`, which must outlive the view.
    SpecDetailView(AppModel& model, DesktopServices& desktop, QWidget* parent = nullptr);

    // The spec on screen, as the model last published it.
    const std::optional<Spec>& spec() const { return shown_; }
    // Present while a rule's threshold editor is open.
    ThresholdEditor* editor() const { return editor_; }
    // Present while "Restore the original threshold?" is asked.
    QMessageBox* restoreConfirmation() const { return restoreConfirmation_; }

signals:
    // "Import Spec…" and "Export Spec…"; the window runs the model's import and export.
    void importRequested();
    void exportRequested();

private:
    void refresh();
    void rebuild();
    void openEditor(const SpecRule& rule);
    void askRestore(const SpecRule& rule);
    void closeDialogs();
    // Focus goes back to the rule's row once its dialog has closed.
    void focusRow(RuleID rule);

    AppModel& model_;
    DesktopServices& desktop_;
    std::optional<Spec> shown_;
    QPushButton* importButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QVBoxLayout* contentLayout_ = nullptr;
    QWidget* body_ = nullptr;
    ThresholdEditor* editor_ = nullptr;
    QMessageBox* restoreConfirmation_ = nullptr;
};

} // namespace pallowmere
