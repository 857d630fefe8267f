#pragma once

#include "checking/CheckResults.h"
#include "specs/Spec.h"

#include <QWidget>

#include <cstddef>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;

namespace pallowmere {

// Everything known about one checked file: header, facts, page read failure and one row per rule
// outcome. Metadata values are shown masked; the full values only after the user asks, and the pane
// forgets that as soon as another file, or none, is shown, or the pane is hidden. This is the only
// place that ever shows a full value.
class ResultDetailPane final : public QWidget
{
    Q_OBJECT

public:
    explicit ResultDetailPane(QWidget* parent = nullptr);

    // The file and the spec it was checked with; without either the pane asks the user to select a file.
    void setResult(const std::optional<FileCheckResult>& result, const std::optional<Spec>& spec);
    void setResult(const FileCheckResult* result, const std::optional<Spec>& spec);
    bool showsFullValues() const { return showFullValues_; }

    // "Page 3 · Author · value": the page and the field where known, then the full value when it is
    // asked for and the evidence has one, else the masked one; as shown evidence (shownEvidence).
    static QString evidenceLine(const RuleEvidence& evidence, bool showFullValues);

protected:
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct ShownEvidence
    {
        QLabel* label = nullptr;
        RuleEvidence evidence;
    };

    // What the pane keeps of a result: each evidence list cut to the items it shows, with its length.
    // A list of every blank page of a large file is never copied whole.
    struct ShownResult
    {
        FileCheckResult result;
        std::vector<std::size_t> evidenceCounts; // per outcome
        bool hasFullValues = false;

        bool operator==(const ShownResult&) const = default;
    };

    static ShownResult shownPart(const FileCheckResult& result);
    void rebuild();
    QWidget* makeOutcomeRow(const RuleOutcome& outcome, std::size_t evidenceCount, QWidget* parent);
    void setShowFullValues(bool show);
    void applyFullValues();

    std::optional<ShownResult> result_;
    std::optional<Spec> spec_;
    bool showFullValues_ = false;

    QStackedLayout* stack_ = nullptr;
    QWidget* placeholder_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    // Parts of the shown content that follow the full-values switch.
    QPushButton* fullValuesButton_ = nullptr;
    QLabel* metadataNote_ = nullptr;
    std::vector<ShownEvidence> evidence_;
};

} // namespace pallowmere
