/*
 * Lays out one checkable cell per rule of the selected spec in a wrapping grid, each showing the
 * rule's code and how many results fail, warn or are undetermined for it. refresh rebuilds the
 * cells only when the spec's rule list differs, then sets every cell's counts and checked state
 * from the model. Clicking a cell sets or clears the model's rule filter. The bar reports its
 * height for a given width, so its layout gives it as many rows as its cells need, and placeCells
 * sizes the cells to fill each row.
 */
#include "ui/RuleFilterBar.h"

#include "app/AppModel.h"
#include "ui/Presentation.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QPainter>
#include <QResizeEvent>
#include <QtMath>

#include <algorithm>

namespace pallowmere {

namespace {

constexpr int sidePadding = 18;
constexpr int minimumCellWidth = 118;
constexpr int spacing = 8;
constexpr int cellHorizontalPadding = 9;
constexpr int cellVerticalPadding = 3;
constexpr int cellLineSpacing = 2;
constexpr double cellRadius = 7;
constexpr double selectedFillOpacity = 0.16;

QFont codeFont()
{
    return Theme::font(TextStyle::small, QFont::Bold);
}

QFont countsFont()
{
    return Theme::font(TextStyle::smallest);
}

} // namespace

// One rule's cell: its code above its three counts. Checked while the model filters by its rule.
class RuleCell final : public QAbstractButton
{
public:
    RuleCell(RuleID rule, QWidget* parent)
        : QAbstractButton(parent)
        , rule_(rule)
        , code_(QString::fromUtf8(shortCode(rule)))
    {
        setObjectName(QStringLiteral("ruleCell:") + code_);
        setCheckable(true);
        setFocusPolicy(Qt::StrongFocus);
        // Starts with default counts, so the accessible name and the size hint have text before
        // the bar's first refresh.
        setCounts({});
    }

    RuleID rule() const { return rule_; }

    void setCounts(const RuleProblemCounts& counts)
    {
        // Example text: "2 fail · 0 warn · 1 undet". The accessible name joins the code, the
        // rule's title and this text.
        counts_ = RuleFilterBar::countsText(counts);
        setAccessibleName(code_ + QLatin1Char(' ') + QString::fromStdString(Presentation::title(rule_)) +
                          QStringLiteral(", ") + counts_);
        update();
    }

    // Wide enough for the longer of the two lines plus the side padding; tall enough for both
    // lines, the gap between them and the top and bottom padding.
    QSize sizeHint() const override
    {
        const QFontMetricsF code(codeFont());
        const QFontMetricsF counts(countsFont());
        // Rounded up: a width rounded down would cut the text it was measured for.
        const int width = qCeil(std::max(code.horizontalAdvance(code_), counts.horizontalAdvance(counts_)));
        return {width + 2 * cellHorizontalPadding, QFontMetrics(codeFont()).height() + cellLineSpacing +
                                                       QFontMetrics(countsFont()).height() +
                                                       2 * cellVerticalPadding};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& colours = palette();
        const QColor accent = Theme::accent(colours);
        const bool selected = isChecked();
        // A focused cell keeps its look and gets a thicker outline, so the keyboard user sees it.
        const double lineWidth = hasFocus() ? 2 : 1;
        // The frame is inset by half the pen width, so the whole outline, one or two pixels, falls
        // inside the cell.
        const QRectF frame =
            QRectF(rect()).adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
        painter.setPen(QPen(selected || hasFocus() ? accent : Theme::separator(colours), lineWidth));
        // Only a checked cell gets the accent tint; others use the control background.
        painter.setBrush(selected ? Theme::withAlpha(accent, selectedFillOpacity)
                                  : Theme::controlBackground(colours));
        painter.drawRoundedRect(frame, cellRadius, cellRadius);

        const QRect text = rect().adjusted(cellHorizontalPadding, cellVerticalPadding, -cellHorizontalPadding,
                                           -cellVerticalPadding);
        const QFontMetrics code(codeFont());
        painter.setFont(codeFont());
        painter.setPen(Theme::color(TextInk::normal, colours));
        painter.drawText(QRect(text.left(), text.top(), text.width(), code.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, code_);
        const QFontMetrics counts(countsFont());
        painter.setFont(countsFont());
        painter.setPen(Theme::dimmed(colours));
        painter.drawText(
            QRect(text.left(), text.top() + code.height() + cellLineSpacing, text.width(), counts.height()),
            Qt::AlignLeft | Qt::AlignVCenter, counts.elidedText(counts_, Qt::ElideRight, text.width()));
    }

private:
    RuleID rule_;
    QString code_;
    QString counts_;
};

RuleFilterBar::RuleFilterBar(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("ruleFilterBar"));
    setAccessibleName(QStringLiteral("Rule filter"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The height follows the width through heightForWidth and is otherwise fixed.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(&model_, &AppModel::changed, this, &RuleFilterBar::refresh);
    refresh();
}

RuleProblemCounts RuleFilterBar::count(const std::vector<FileCheckResult>& results, RuleID rule)
{
    RuleProblemCounts counts;
    for (const FileCheckResult& result : results) {
        // A result without an outcome for the rule adds nothing, nor does any status other than
        // the three counted. Example: outcomes fail, warning and pass, plus one file without the
        // rule, give 1 fail, 1 warn, 0 undet.
        const RuleOutcome* outcome = result.findOutcome(rule);
        if (!outcome) {
            continue;
        }
        counts.fail += outcome->status == RuleStatus::fail ? 1 : 0;
        counts.warn += outcome->status == RuleStatus::warning ? 1 : 0;
        counts.undetermined += outcome->status == RuleStatus::undetermined ? 1 : 0;
    }
    return counts;
}

QString RuleFilterBar::countsText(const RuleProblemCounts& counts)
{
    return QStringLiteral("%1 fail \u00B7 %2 warn \u00B7 %3 undet")
        .arg(counts.fail)
        .arg(counts.warn)
        .arg(counts.undetermined);
}

void RuleFilterBar::refresh()
{
    const std::optional<Spec> spec = model_.selectedSpec();
    std::vector<RuleID> rules;
    if (spec) {
        for (const SpecRule& rule : spec->rules) {
            rules.push_back(rule.id);
        }
    }
    // The same rules in the same order keep the existing cells; any difference, including a
    // different number of rules, rebuilds them all.
    const bool sameRules = std::equal(rules.begin(), rules.end(), cells_.begin(), cells_.end(),
                                      [](RuleID rule, const RuleCell* cell) { return cell->rule() == rule; });
    if (!sameRules) {
        for (RuleCell* cell : cells_) {
            delete cell;
        }
        cells_.clear();
        for (const RuleID rule : rules) {
            auto* cell = new RuleCell(rule, this);
            connect(cell, &QAbstractButton::clicked, this, [this, rule] {
                // Clicking the rule already filtered by clears the filter; clicking any other rule
                // sets it.
                model_.setRuleFilter(model_.ruleFilter() == rule ? std::nullopt : std::optional(rule));
            });
            cell->show();
            cells_.push_back(cell);
        }
    }
    const std::vector<FileCheckResult>& results = model_.results();
    for (RuleCell* cell : cells_) {
        cell->setCounts(count(results, cell->rule()));
        // The checked state always comes from the model's filter, whatever the click toggled.
        cell->setChecked(model_.ruleFilter() == cell->rule());
    }
    // New counts may need wider cells.
    updateGeometry();
    placeCells();
}

int RuleFilterBar::columns(int width) const
{
    const int available = width - 2 * sidePadding;
    // Adding one spacing to the width makes room for n cells and n−1 gaps. Example: a width of 700
    // leaves 664, and (664 + 8) / 126 gives 5 columns. There is at least one column, however
    // narrow.
    return std::max(1, (available + spacing) / (cellMinimumWidth() + spacing));
}

int RuleFilterBar::cellMinimumWidth() const
{
    // Wider than the minimum where the font needs it, so a count is never cut.
    int width = minimumCellWidth;
    for (const RuleCell* cell : cells_) {
        width = std::max(width, cell->sizeHint().width());
    }
    return width;
}

int RuleFilterBar::cellHeight() const
{
    int height = 0;
    for (const RuleCell* cell : cells_) {
        height = std::max(height, cell->sizeHint().height());
    }
    return height;
}

int RuleFilterBar::heightForWidth(int width) const
{
    if (cells_.empty()) {
        return 0;
    }
    const int perRow = columns(width);
    // Rounds up: 7 cells at 5 per row take 2 rows, with one gap between them.
    const int rows = (static_cast<int>(cells_.size()) + perRow - 1) / perRow;
    return rows * cellHeight() + (rows - 1) * spacing;
}

QSize RuleFilterBar::sizeHint() const
{
    // The ideal width fits six cells in a row; the minimum width fits one.
    const int width = 2 * sidePadding + 6 * cellMinimumWidth() + 5 * spacing;
    return {width, heightForWidth(width)};
}

QSize RuleFilterBar::minimumSizeHint() const
{
    const int width = 2 * sidePadding + cellMinimumWidth();
    return {width, heightForWidth(width)};
}

void RuleFilterBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCells();
}

void RuleFilterBar::placeCells()
{
    if (cells_.empty()) {
        return;
    }
    const int perRow = columns(width());
    const int available = width() - 2 * sidePadding;
    // Cells stretch to fill the row: at width 700, 5 columns of (664 − 32) / 5 = 126 pixels. They
    // never go below the minimum cell width.
    const int cellWidth = std::max(cellMinimumWidth(), (available - (perRow - 1) * spacing) / perRow);
    const int height = cellHeight();
    for (std::size_t index = 0; index < cells_.size(); ++index) {
        const int column = static_cast<int>(index) % perRow;
        const int row = static_cast<int>(index) / perRow;
        // Cells go left to right, then down; the first row starts at the bar's top, with no top
        // padding.
        cells_[index]->setGeometry(sidePadding + column * (cellWidth + spacing), row * (height + spacing),
                                   cellWidth, height);
    }
}

} // namespace pallowmere
