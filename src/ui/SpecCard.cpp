/*
 * Draws one spec card as a button whose child labels and badge ignore the mouse, so every click
 * lands on the card itself. The constructor builds the fixed stack of labels once and setSpec
 * fills it, so the same card can show a changed or different spec. setSelected only repaints, and
 * paintEvent draws a rounded border, tinted when the card is selected, with a focus ring inside
 * it.
 */
#include "ui/SpecCard.h"

#include "specs/Spec.h"
#include "ui/Badge.h"
#include "ui/ClampedLabel.h"
#include "ui/Presentation.h"
#include "ui/ShownText.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace pallowmere {

namespace {

// Joined with the spec's checkedAt text as it stands.
const QString checkedPrefix = QStringLiteral("Checked ");
const QString importedText = QStringLiteral("Imported");
const QString viewRulesText = QStringLiteral("View rules\u2026");

constexpr int padding = 10;
// The card never gets shorter than this, even when its labels would need less.
constexpr int minimumCardHeight = 78;
constexpr double cornerRadius = 8;

// Labels elide on the right once they reach their line limit.
ClampedLabel* addLabel(QWidget* card, int maxLines, TextStyle style, QFont::Weight weight, TextInk ink)
{
    auto* label = new ClampedLabel(QString(), maxLines, Qt::ElideRight, card);
    label->setFont(Theme::font(style, weight));
    label->setInk(ink);
    // Clicks on any text belong to the card.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

} // namespace

SpecCard::SpecCard(const Spec& spec, bool isSelected, QWidget* parent)
    : QAbstractButton(parent)
    , selected_(isSelected)
{
    setMinimumHeight(minimumCardHeight);
    // Cards share the width they are given; vertically they grow with their labels but never
    // shrink below their hint.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    // StrongFocus lets both Tab and a click focus the card, which is what paints the inner ring.
    setFocusPolicy(Qt::StrongFocus);

    name_ = addLabel(this, 2, TextStyle::compact, QFont::DemiBold, TextInk::normal);
    issuer_ = addLabel(this, 1, TextStyle::small, QFont::Normal, TextInk::dimmed);
    origins_ = addLabel(this, 2, TextStyle::smallest, QFont::Normal, TextInk::faint);
    checked_ = addLabel(this, 1, TextStyle::smallest, QFont::Normal, TextInk::faint);
    // The text is fixed here; setSpec only shows or hides the label.
    imported_ = addLabel(this, 1, TextStyle::smallest, QFont::DemiBold, TextInk::accent);
    imported_->setText(importedText);
    imported_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* viewRules = addLabel(this, 1, TextStyle::smallest, QFont::DemiBold, TextInk::accent);
    viewRules->setText(viewRulesText);
    viewRules->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Created empty; setSpec gives it the spec's source text.
    badge_ = makeSourceBadge(QString(), this);
    badge_->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(5);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(name_, 1, Qt::AlignTop);
    top->addWidget(badge_, 0, Qt::AlignTop);
    layout->addLayout(top);
    layout->addWidget(issuer_);
    layout->addWidget(origins_);
    layout->addWidget(checked_);
    auto* links = new QHBoxLayout;
    links->setSpacing(8);
    links->addWidget(imported_);
    links->addWidget(viewRules);
    links->addStretch();
    layout->addLayout(links);
    // When a card is taller than its content, for example in a tall grid row, the stretch keeps
    // the texts at the top.
    layout->addStretch();

    setSpec(spec);
}

void SpecCard::setSpec(const Spec& spec)
{
    // The object name carries the spec id, so each card can be found by the spec it shows.
    setObjectName(QStringLiteral("specCard:") + QString::fromStdString(spec.id));
    setAccessibleName(shownLine(spec.name));
    name_->setText(QString::fromStdString(spec.name));
    issuer_->setText(QString::fromStdString(spec.issuer));
    origins_->setText(QString::fromStdString(spec.ruleOriginSummary()));
    checked_->setText(checkedPrefix + QString::fromStdString(spec.source.checkedAt));
    // Only user-provided specs show the Imported mark.
    imported_->setVisible(spec.isUserProvided);
    badge_->setText(QString::fromStdString(Presentation::sourceBadge(spec)));
}

void SpecCard::setSelected(bool selected)
{
    // Repaints only on a real change.
    if (selected != selected_) {
        selected_ = selected;
        update();
    }
}

void SpecCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Theme::accent(palette());
    // The stroke is centred on the path, so the frame is inset by half the line width to keep it
    // inside the widget: a selected 300-px-wide card strokes a frame 298.5 px wide, inset 0.75 px
    // on each side.
    const double lineWidth = selected_ ? 1.5 : 1.0;
    const QRectF frame =
        QRectF(rect()).adjusted(lineWidth / 2, lineWidth / 2, -lineWidth / 2, -lineWidth / 2);
    // A selected card is filled with the accent colour at 8% opacity instead of the control
    // background.
    painter.setBrush(selected_ ? Theme::withAlpha(accent, 0.08) : Theme::controlBackground(palette()));
    painter.setPen(QPen(selected_ ? accent : Theme::separator(palette()), lineWidth));
    painter.drawRoundedRect(frame, cornerRadius, cornerRadius);
    if (hasFocus()) {
        // Keyboard focus shows as a second ring inside the border.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Theme::withAlpha(accent, 0.6), 2));
        // Inset by 2 px, with the radius cut by the same 2 (8 to 6), so the ring stays concentric
        // with the border.
        painter.drawRoundedRect(frame.adjusted(2, 2, -2, -2), cornerRadius - 2, cornerRadius - 2);
    }
}

} // namespace pallowmere
