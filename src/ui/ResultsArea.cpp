/*
 * Shows a checked batch: a header with the summary and filter state, the scope note, the
 * not-checked banner, the rule filter bar, and a splitter holding the results list beside the
 * detail pane. Results go from the model into FileResultListModel, through RuleFilterProxy, into
 * the list view. The selection goes both ways: from the model into the view in showModelSelection,
 * and from the view back to the model in takeViewSelection, with followingModel_ keeping the first
 * from setting off the second. refresh redraws the texts, banner and detail pane whenever the
 * model reports a change.
 */
#include "ui/ResultsArea.h"

#include "app/AppModel.h"
#include "ui/Buttons.h"
#include "ui/ClampedLabel.h"
#include "ui/FileResultDelegate.h"
#include "ui/FileResultListModel.h"
#include "ui/NotCheckedBlock.h"
#include "ui/ResultDetailPane.h"
#include "ui/RoundedPanel.h"
#include "ui/RuleFilterBar.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStackedLayout>
#include <QStringList>
#include <QVBoxLayout>

#include <limits>

namespace pallowmere {

namespace {

const QString filteredByPrefix = QStringLiteral("Filtered by ");
const QString showAllText = QStringLiteral("Show all");
const QString startOverText = QStringLiteral("Start over");
const QString startOverHelp =
    QStringLiteral("Clear these results and start a new batch. Your file list is kept.");
const QString noResultsText = QStringLiteral("No results yet.");
const QString noFilterMatchText = QStringLiteral("No file matches this rule filter.");
const QString separator = QStringLiteral(" \u00B7 ");

constexpr int sidePadding = 18;
constexpr int listPaneMinimumWidth = 330;
constexpr int listPaneIdealWidth = 380;
constexpr int detailPaneMinimumWidth = 480;
constexpr double paneRadius = 8;
constexpr int wrapsFully = std::numeric_limits<int>::max();
// Tighter than the window's other sections, so a laptop screen shows ten results and four rules.
constexpr int topPadding = 8;
constexpr int sectionSpacing = 6;
constexpr int bottomPadding = 10;

// Both panes share this look: the text background, outlined, with the same corner radius.
RoundedPanel* makePane(QWidget* parent)
{
    return new RoundedPanel(&RoundedPanel::textBackground, true, paneRadius, parent);
}

} // namespace

// Hides the rows the model's rule filter leaves out, without rebuilding any row.
class RuleFilterProxy final : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // An unchanged rule returns early, so the proxy is not refiltered when the model reports the
    // same filter again.
    void setRule(std::optional<RuleID> rule)
    {
        if (rule == rule_) {
            return;
        }
        rule_ = rule;
        invalidateFilter();
    }

protected:
    // With no rule every row passes. Otherwise the source row must hold a result that
    // AppModel::isListed keeps for the rule, and a row without a result is hidden.
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override
    {
        if (!rule_) {
            return true;
        }
        // The cast relies on the constructor setting a FileResultListModel as the source model.
        const auto* source = static_cast<const FileResultListModel*>(sourceModel());
        const FileCheckResult* result = source->result(source->index(sourceRow, 0, sourceParent));
        return result != nullptr && AppModel::isListed(*result, rule_);
    }

private:
    std::optional<RuleID> rule_;
};

ResultsArea::ResultsArea(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("resultsArea"));
    setAccessibleName(QStringLiteral("Results"));

    auto* header = new QHBoxLayout;
    header->setContentsMargins(sidePadding, 0, sidePadding, 0);
    header->setSpacing(12);
    summary_ = makeClampedLabel(QString(), 1, Theme::font(TextStyle::heading), TextInk::normal, this);
    summary_->setObjectName(QStringLiteral("summaryText"));
    header->addWidget(summary_, 1, Qt::AlignVCenter);
    filterText_ = makeClampedLabel(QString(), 1, Theme::font(TextStyle::small), TextInk::dimmed, this);
    filterText_->setObjectName(QStringLiteral("filterText"));
    // Fixed horizontally, so the summary, added with stretch 1, takes the header's spare width.
    filterText_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    header->addWidget(filterText_, 0, Qt::AlignVCenter);
    showAll_ = makeSmallButton(showAllText, QStringLiteral("showAllButton"), this);
    // Only the model's filter is cleared; the label, the button and the list follow through the
    // model's signals.
    connect(showAll_, &QPushButton::clicked, this, [this] { model_.setRuleFilter(std::nullopt); });
    header->addWidget(showAll_, 0, Qt::AlignVCenter);
    auto* startOver = makeSmallButton(startOverText, QStringLiteral("startOverButton"), this);
    startOver->setToolTip(startOverHelp);
    connect(startOver, &QPushButton::clicked, this, [this] { model_.startOver(); });
    header->addWidget(startOver, 0, Qt::AlignVCenter);

    auto* scopeNote = makeClampedLabel(AppModel::scopeDisclaimer, wrapsFully, Theme::font(TextStyle::small),
                                       TextInk::dimmed, this);
    scopeNote->setObjectName(QStringLiteral("scopeNote"));

    banner_ = NotCheckedBlock::makeBanner(this);

    filterBar_ = new RuleFilterBar(model_, this);

    results_ = new FileResultListModel(this);
    filtered_ = new RuleFilterProxy(this);
    filtered_->setSourceModel(results_);
    RoundedPanel* listPane = makePane(this);
    listPane->setMinimumWidth(listPaneMinimumWidth);
    list_ = new QListView(listPane);
    list_->setObjectName(QStringLiteral("resultsList"));
    list_->setAccessibleName(QStringLiteral("Checked files"));
    list_->setFrameShape(QFrame::NoFrame);
    // With no background of its own, the viewport lets the rounded pane's fill show through.
    list_->viewport()->setAutoFillBackground(false);
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Drops belong to the window, which adds the files.
    list_->setAcceptDrops(false);
    list_->setItemDelegate(new FileResultDelegate(list_));
    list_->setModel(filtered_);
    // The user's choices reach the model through this connection; changes the area makes itself
    // are ignored while followingModel_ is set.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ResultsArea::takeViewSelection);
    listPlaceholder_ = new QWidget(listPane);
    auto* centred = new QVBoxLayout(listPlaceholder_);
    listPlaceholderText_ =
        makeClampedLabel(QString(), 1, Theme::font(TextStyle::body), TextInk::dimmed, listPlaceholder_);
    listPlaceholderText_->setObjectName(QStringLiteral("listPlaceholder"));
    centred->addWidget(listPlaceholderText_, 0, Qt::AlignCenter);
    // The list and its placeholder share the pane, and showListOrPlaceholder picks which one is
    // visible.
    listStack_ = new QStackedLayout(listPane);
    listStack_->addWidget(list_);
    listStack_->addWidget(listPlaceholder_);

    RoundedPanel* detailPane = makePane(this);
    detailPane->setMinimumWidth(detailPaneMinimumWidth);
    detail_ = new ResultDetailPane(detailPane);
    auto* detailLayout = new QVBoxLayout(detailPane);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->addWidget(detail_);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("resultsSplitter"));
    // Neither pane can be dragged down to nothing; each stops at its minimum width.
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(listPane);
    splitter->addWidget(detailPane);
    // The list pane keeps its width as the window grows, and the detail pane takes the extra.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({listPaneIdealWidth, detailPaneMinimumWidth});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, topPadding, 0, 0);
    layout->setSpacing(sectionSpacing);
    layout->addLayout(header);
    // Wraps a widget in a row with the side padding, and an optional bottom margin, before adding
    // it.
    const auto padded = [layout](QWidget* widget, int bottom = 0) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(sidePadding, 0, sidePadding, bottom);
        row->addWidget(widget);
        layout->addLayout(row);
    };
    padded(scopeNote);
    padded(banner_);
    // Added without padding, since the bar insets its cells by its own side padding of the same 18
    // pixels.
    layout->addWidget(filterBar_);
    padded(splitter, bottomPadding);
    // The splitter row, added last, takes all spare height.
    layout->setStretch(layout->count() - 1, 1);

    connect(&model_, &AppModel::resultsChanged, this, &ResultsArea::reloadResults);
    connect(&model_, &AppModel::ruleFilterChanged, this, &ResultsArea::applyRuleFilter);
    connect(&model_, &AppModel::selectedResultIDChanged, this, &ResultsArea::showModelSelection);
    connect(&model_, &AppModel::changed, this, &ResultsArea::refresh);
    // The filter is set before the first load, so the first rows shown are already filtered.
    filtered_->setRule(model_.ruleFilter());
    // reloadResults also selects the model's file and picks the list or the placeholder; refresh
    // fills the texts, the banner and the detail pane.
    reloadResults();
    refresh();
}

QString ResultsArea::summaryText(const BatchResult& batch)
{
    QString text = QStringLiteral("%1 files \u00B7 %2 pass \u00B7 %3 fail \u00B7 %4 undetermined")
                       .arg(batch.files.size())
                       .arg(batch.passedCount())
                       .arg(batch.failedCount())
                       .arg(batch.undeterminedCount());
    // Example: with none skipped the text ends at "1 undetermined"; with 2 skipped it gains " · 2
    // skipped".
    if (batch.skippedCount() > 0) {
        text += separator + QString::number(batch.skippedCount()) + QStringLiteral(" skipped");
    }
    return text;
}

void ResultsArea::reloadResults()
{
    // Loading rows can change the view's selection; the flag keeps that change from being written
    // back, which would clear the model's selected file.
    followingModel_ = true;
    results_->setResults(model_.results());
    followingModel_ = false;
    // The new rows get the model's selection again.
    showModelSelection();
    showListOrPlaceholder();
}

void ResultsArea::applyRuleFilter()
{
    // Refiltering can drop the selected row from the view; the flag keeps that from clearing the
    // model's selection.
    followingModel_ = true;
    filtered_->setRule(model_.ruleFilter());
    followingModel_ = false;
    // A filter that hid the selected row and lets it through again shows it selected again.
    showModelSelection();
    showListOrPlaceholder();
}

void ResultsArea::showModelSelection()
{
    const std::optional<std::filesystem::path>& id = model_.selectedResultID();
    // A selected ID with no row in the results, or with a row the filter hides, ends up as an
    // invalid index.
    const std::optional<int> sourceRow = id ? results_->row(*id) : std::nullopt;
    const QModelIndex shown =
        sourceRow ? filtered_->mapFromSource(results_->index(*sourceRow)) : QModelIndex();
    // Setting or clearing the selection here can emit selectionChanged, which takeViewSelection
    // ignores while the flag is set.
    followingModel_ = true;
    if (shown.isValid()) {
        list_->selectionModel()->setCurrentIndex(shown, QItemSelectionModel::ClearAndSelect);
        list_->scrollTo(shown);
    } else {
        // The selection stays in the model, and the detail pane keeps the file, while a filter hides it.
        list_->selectionModel()->clearSelection();
    }
    followingModel_ = false;
}

void ResultsArea::takeViewSelection(const QItemSelection&)
{
    if (followingModel_) {
        return;
    }
    // Single selection leaves at most one index; with none, or with no result on the row, the
    // model's selection is cleared.
    const QModelIndexList selected = list_->selectionModel()->selectedIndexes();
    const auto* result =
        selected.isEmpty()
            ? nullptr
            : selected.front().data(FileResultListModel::ResultRole).value<const FileCheckResult*>();
    model_.setSelectedResultID(result != nullptr ? std::optional(result->path) : std::nullopt);
}

void ResultsArea::showListOrPlaceholder()
{
    const bool empty = filtered_->rowCount() == 0;
    // Example: with four results and a filter that lists none, the placeholder reads "No file
    // matches this rule filter."; with no results at all it reads "No results yet."
    listPlaceholderText_->setText(results_->rowCount() == 0 ? noResultsText : noFilterMatchText);
    listStack_->setCurrentWidget(empty ? listPlaceholder_ : static_cast<QWidget*>(list_));
}

void ResultsArea::refresh()
{
    const std::optional<BatchResult>& batch = model_.summary();
    summary_->setText(batch ? summaryText(*batch) : QString());

    const std::optional<RuleID>& filter = model_.ruleFilter();
    // The filter label shows the rule's short code, and it and Show all appear only while a filter
    // is set.
    filterText_->setText(filter ? filteredByPrefix + QString::fromUtf8(shortCode(*filter)) : QString());
    filterText_->setVisible(filter.has_value());
    showAll_->setVisible(filter.has_value());

    const std::optional<Spec> spec = model_.selectedSpec();
    // The banner lists what the selected spec does not check and is hidden when no spec is
    // selected.
    banner_->setVisible(spec.has_value());
    if (spec) {
        NotCheckedBlock::showItems(banner_, *spec);
    }

    // The detail pane takes its file from the model, not from the view, so a file hidden by the
    // filter stays shown there.
    detail_->setResult(model_.findSelectedResult(), spec);
}

} // namespace pallowmere
