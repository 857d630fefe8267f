#include "ui/SpecChooser.h"

#include "app/AppModel.h"
#include "ui/AdaptiveGridLayout.h"
#include "ui/Buttons.h"
#include "ui/ClampedLabel.h"
#include "ui/SpecCard.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace pallowmere {

namespace {

const QString titleText = QStringLiteral("Pallowmere");
const QString promiseText = QStringLiteral("Your files are never modified. Pallowmere only reads them.");
const QString questionText = QStringLiteral("Who is this batch for?");
const QString checkedWithPrefix = QStringLiteral("Checked with ");
const QString showSpecsText = QStringLiteral("Show Specs");
const QString hideSpecsText = QStringLiteral("Hide Specs");

constexpr int minimumCardWidth = 260;
constexpr int cardSpacing = 12;
// Two full rows and half of the third, so a clipped row tells that the cards scroll.
constexpr int fullRowsShown = 2;

ClampedLabel* makeLabel(const QString& text, TextStyle style, QFont::Weight weight, TextInk ink,
                        QWidget* parent)
{
    return makeClampedLabel(text, 2, Theme::font(style, weight), ink, parent);
}

} // namespace

SpecChooser::SpecChooser(AppModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
{
    setObjectName(QStringLiteral("specChooser"));

    // While results are shown the cards cannot be chosen: one line names the spec of the batch and
    // opens the cards on demand, so the results get the height.
    summaryLine_ = new QWidget(this);
    summaryLine_->setObjectName(QStringLiteral("chosenSpecLine"));
    auto* compactTitle =
        makeClampedLabel(titleText, 1, Theme::font(TextStyle::heading), TextInk::normal, summaryLine_);
    compactTitle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    chosenSpec_ = makeClampedLabel(QString(), 1, Theme::font(TextStyle::body), TextInk::dimmed, summaryLine_);
    chosenSpec_->setObjectName(QStringLiteral("chosenSpecName"));
    showCards_ = makeSmallButton(showSpecsText, QStringLiteral("showSpecsButton"), summaryLine_);
    showCards_->setCheckable(true);
    connect(showCards_, &QPushButton::toggled, this, [this](bool shown) {
        showCards_->setText(shown ? hideSpecsText : showSpecsText);
        showCards_->setAccessibleName(showCards_->text());
        refresh();
    });
    auto* summaryLayout = new QHBoxLayout(summaryLine_);
    summaryLayout->setContentsMargins(18, 6, 18, 6);
    summaryLayout->setSpacing(12);
    summaryLayout->addWidget(compactTitle, 0, Qt::AlignVCenter);
    summaryLayout->addWidget(chosenSpec_, 1, Qt::AlignVCenter);
    summaryLayout->addWidget(showCards_, 0, Qt::AlignVCenter);

    cardsPart_ = new QWidget(this);
    auto* title = makeLabel(titleText, TextStyle::appTitle, QFont::Bold, TextInk::normal, cardsPart_);
    title->setObjectName(QStringLiteral("chooserTitle"));
    auto* promise = makeLabel(promiseText, TextStyle::body, QFont::Normal, TextInk::dimmed, cardsPart_);
    promise->setObjectName(QStringLiteral("chooserPromise"));
    auto* question = makeLabel(questionText, TextStyle::heading, QFont::Bold, TextInk::normal, cardsPart_);
    question->setObjectName(QStringLiteral("chooserQuestion"));

    auto* gridHolder = new QWidget;
    gridHolder->setObjectName(QStringLiteral("specCardGrid"));
    grid_ = new AdaptiveGridLayout(minimumCardWidth, cardSpacing, gridHolder);
    // A card whose texts change (an import, an edit, a restore) changes its height: the area follows.
    gridHolder->installEventFilter(this);

    scrollArea_ = new QScrollArea(cardsPart_);
    scrollArea_->setObjectName(QStringLiteral("specCardScrollArea"));
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The cards take the focus; the area only scrolls to the focused one.
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    scrollArea_->viewport()->setAutoFillBackground(false);
    gridHolder->setAutoFillBackground(false);
    scrollArea_->setWidget(gridHolder);

    cardsLayout_ = new QVBoxLayout(cardsPart_);
    cardsLayout_->setContentsMargins(18, 16, 18, 12);
    cardsLayout_->setSpacing(10);
    cardsLayout_->addWidget(title);
    cardsLayout_->addWidget(promise);
    cardsLayout_->addSpacing(2);
    cardsLayout_->addWidget(question);
    cardsLayout_->addWidget(scrollArea_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(summaryLine_);
    layout->addWidget(cardsPart_);

    refresh();
}

SpecChooser::~SpecChooser() = default;

QWidget* SpecChooser::showCardsButton() const
{
    return showCards_;
}

void SpecChooser::refresh()
{
    if (model_.specs() != shownSpecs_) {
        showSpecs(model_.specs());
    }
    const bool resultsShown = model_.hasResults();
    if (!resultsShown && showCards_->isChecked()) {
        // The next batch's results start with the cards folded away again.
        const QSignalBlocker blocker(showCards_);
        showCards_->setChecked(false);
        showCards_->setText(showSpecsText);
        showCards_->setAccessibleName(showSpecsText);
    }
    summaryLine_->setVisible(resultsShown);
    cardsPart_->setVisible(!resultsShown || showCards_->isChecked());
    const std::optional<Spec> chosen = model_.selectedSpec();
    chosenSpec_->setText(chosen ? checkedWithPrefix + QString::fromStdString(chosen->name) : QString());
    const bool gathering = !model_.isRunning() && !resultsShown;
    for (std::size_t index = 0; index < cards_.size(); ++index) {
        cards_[index]->setSelected(model_.selectedSpecID() == shownSpecs_[index].id);
        cards_[index]->setEnabled(gathering);
    }
}

void SpecChooser::showSpecs(const std::vector<Spec>& specs)
{
    const std::size_t before = cards_.size();
    // Cards are reused, so focus and tab order survive an import or an edit.
    while (cards_.size() > specs.size()) {
        delete cards_.back();
        cards_.pop_back();
    }
    for (std::size_t index = 0; index < specs.size(); ++index) {
        if (index < cards_.size()) {
            cards_[index]->setSpec(specs[index]);
            continue;
        }
        auto* card = new SpecCard(specs[index], false, grid_->parentWidget());
        card->installEventFilter(this);
        connect(card, &SpecCard::clicked, this, [this, index] {
            if (index < shownSpecs_.size()) {
                model_.showSpecDetail(shownSpecs_[index].id);
            }
        });
        grid_->addWidget(card);
        // Added to a shown chooser, a card stays hidden until shown, and the grid measures only shown ones.
        card->show();
        cards_.push_back(card);
    }
    shownSpecs_ = specs;
    fitGridHeight();
    if (cards_.size() != before) {
        emit cardsChanged();
    }
}

void SpecChooser::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitGridHeight();
}

bool SpecChooser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grid_->parentWidget()) {
        if (event->type() == QEvent::LayoutRequest) {
            fitGridHeight();
        }
    } else if (event->type() == QEvent::FocusIn) {
        scrollArea_->ensureWidgetVisible(static_cast<QWidget*>(watched), 0, cardSpacing);
    }
    return QWidget::eventFilter(watched, event);
}

// The area is as tall as its cards at the width it has, up to the cap; beyond it the cards scroll.
void SpecChooser::fitGridHeight()
{
    const QMargins margins = cardsLayout_->contentsMargins();
    const int width = std::max(0, contentsRect().width() - margins.left() - margins.right());
    // Measured also beside a scroll bar: a bar that showed once narrows the cards, which grow taller, and
    // a height for the full width would then keep the bar and cut the last row.
    const int besideBar = width - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollArea_);
    const int wholeHeight = std::max(grid_->heightForWidth(width), grid_->heightForWidth(besideBar));
    const int twoRows = grid_->heightOfRows(fullRowsShown, width);
    const int threeRows = grid_->heightOfRows(fullRowsShown + 1, width);
    const int cap = twoRows + (threeRows - twoRows) / 2;
    scrollArea_->setFixedHeight(std::min(wholeHeight, cap));
}

} // namespace pallowmere
