#include "ui/SpecChooser.h"

#include "app/AppModel.h"
#include "ui/AdaptiveGridLayout.h"
#include "ui/ClampedLabel.h"
#include "ui/SpecCard.h"
#include "ui/Theme.h"

#include <QEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace pallowmere {

namespace {

const QString titleText = QStringLiteral("Pallowmere");
const QString promiseText = QStringLiteral("Your files are never modified. Pallowmere only reads them.");
const QString questionText = QStringLiteral("Who is this batch for?");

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

    auto* title = makeLabel(titleText, TextStyle::largeTitle, QFont::Bold, TextInk::primary, this);
    title->setObjectName(QStringLiteral("chooserTitle"));
    auto* promise = makeLabel(promiseText, TextStyle::body, QFont::Normal, TextInk::secondary, this);
    promise->setObjectName(QStringLiteral("chooserPromise"));
    auto* question = makeLabel(questionText, TextStyle::headline, QFont::Bold, TextInk::primary, this);
    question->setObjectName(QStringLiteral("chooserQuestion"));

    auto* gridHolder = new QWidget;
    gridHolder->setObjectName(QStringLiteral("specCardGrid"));
    grid_ = new AdaptiveGridLayout(minimumCardWidth, cardSpacing, gridHolder);

    scrollArea_ = new QScrollArea(this);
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

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 12);
    layout->setSpacing(10);
    layout->addWidget(title);
    layout->addWidget(promise);
    layout->addSpacing(2);
    layout->addWidget(question);
    layout->addWidget(scrollArea_);

    refresh();
}

SpecChooser::~SpecChooser() = default;

void SpecChooser::refresh()
{
    if (model_.specs() != shownSpecs_) {
        showSpecs(model_.specs());
    }
    const bool gathering = !model_.isRunning() && !model_.hasResults();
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
    if (event->type() == QEvent::FocusIn) {
        scrollArea_->ensureWidgetVisible(static_cast<QWidget*>(watched), 0, cardSpacing);
    }
    return QWidget::eventFilter(watched, event);
}

// The area is as tall as its cards at the width it has, up to the cap; beyond it the cards scroll.
void SpecChooser::fitGridHeight()
{
    const QMargins margins = layout()->contentsMargins();
    const int width = std::max(0, contentsRect().width() - margins.left() - margins.right());
    const int wholeHeight = grid_->heightForWidth(width);
    const int twoRows = grid_->heightOfRows(fullRowsShown, width);
    const int threeRows = grid_->heightOfRows(fullRowsShown + 1, width);
    const int cap = twoRows + (threeRows - twoRows) / 2;
    scrollArea_->setFixedHeight(std::min(wholeHeight, cap));
}

} // namespace pallowmere
