/*
 * Builds the two widgets that list what a spec leaves unchecked: a banner whose item text is
 * filled in later, and a list built whole from one spec. Both wrap their layout in a rounded panel
 * from makePanel, tinted with the palette's orange at the look's opacity, and both start with the
 * warning sign from makeIcon. showItems works only on a widget made by makeBanner, because it
 * finds the item label by its object name.
 */
#include "ui/NotCheckedBlock.h"

#include "specs/Spec.h"
#include "ui/ClampedLabel.h"
#include "ui/Icons.h"
#include "ui/RoundedPanel.h"
#include "ui/Theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QStringList>

#include <limits>

namespace pallowmere::NotCheckedBlock {

namespace {

const QString title = QStringLiteral("Not checked in this version");
const QString bullet = QStringLiteral("\u2022 ");
const QString separator = QStringLiteral(" \u00B7 ");
// makeBanner names the items label with this and showItems looks it up by the same name, so
// changing it in one place means changing it in both.
const QString itemsName = QStringLiteral("notCheckedItems");

constexpr int iconSize = 14;
// Passed as the line limit to makeClampedLabel so item text is never clamped and wraps over as
// many lines as it needs.
constexpr int wrapsFully = std::numeric_limits<int>::max();

// The two places draw the block a little differently: the banner is a compact note above the results,
// the list a block of its own among the spec's.
struct Look
{
    double fillOpacity;
    double radius;
    QMargins padding;
};
constexpr Look bannerLook{0.1, 7, {10, 5, 10, 5}};
constexpr Look listLook{0.08, 8, {12, 12, 12, 12}};

RoundedPanel* makePanel(const Look& look, QBoxLayout* layout, QWidget* parent)
{
    // The fill is computed from the palette that is passed in rather than fixed here: the banner
    // gets the orange at 0.1 opacity, the list at 0.08.
    auto* panel = new RoundedPanel(
        [opacity = look.fillOpacity](const QPalette& palette) {
            return Theme::withAlpha(Theme::color(StatusTone::orange, palette), opacity);
        },
        false, look.radius, parent);
    panel->setLayout(layout);
    layout->setContentsMargins(look.padding);
    return panel;
}

QLabel* makeIcon(QWidget* parent)
{
    auto* icon = new QLabel(parent);
    icon->setPixmap(Icons::warning().pixmap(iconSize, iconSize));
    return icon;
}

} // namespace

QWidget* makeBanner(QWidget* parent)
{
    auto* layout = new QHBoxLayout;
    RoundedPanel* banner = makePanel(bannerLook, layout, parent);
    banner->setObjectName(QStringLiteral("notCheckedBanner"));
    layout->setSpacing(6);
    layout->addWidget(makeIcon(banner), 0, Qt::AlignTop);
    auto* heading =
        makeClampedLabel(title, 1, Theme::font(TextStyle::small, QFont::DemiBold), TextInk::normal, banner);
    // Fixed horizontally so the one-line title keeps its width, and only the items label, with
    // stretch 1, takes the rest of the row.
    heading->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    layout->addWidget(heading, 0, Qt::AlignTop);
    auto* items =
        makeClampedLabel(QString(), wrapsFully, Theme::font(TextStyle::small), TextInk::dimmed, banner);
    items->setObjectName(itemsName);
    layout->addWidget(items, 1, Qt::AlignTop);
    return banner;
}

void showItems(QWidget* banner, const Spec& spec)
{
    QStringList items;
    for (const std::string& item : spec.notCheckedItems()) {
        items << QString::fromStdString(item);
    }
    // Items "A" and "B" read "A · B", and no items give an empty text beside the title. A widget
    // not made by makeBanner has no child of this name, and findChild then returns null.
    banner->findChild<ClampedLabel*>(itemsName)->setText(items.join(separator));
}

QWidget* makeList(const Spec& spec, QWidget* parent)
{
    auto* layout = new QVBoxLayout;
    RoundedPanel* block = makePanel(listLook, layout, parent);
    block->setObjectName(QStringLiteral("notCheckedBlock"));
    layout->setSpacing(4);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(6);
    titleLine->addWidget(makeIcon(block));
    auto* heading =
        makeClampedLabel(title, 1, Theme::font(TextStyle::compact, QFont::DemiBold), TextInk::orange, block);
    heading->setObjectName(QStringLiteral("notCheckedTitle"));
    titleLine->addWidget(heading, 1);
    layout->addLayout(titleLine);
    // One label per item, so a spec with no items leaves only the title line.
    for (const std::string& item : spec.notCheckedItems()) {
        auto* line = makeClampedLabel(bullet + QString::fromStdString(item), wrapsFully,
                                      Theme::font(TextStyle::small), TextInk::dimmed, block);
        line->setObjectName(QStringLiteral("notCheckedItem"));
        layout->addWidget(line);
    }
    return block;
}

} // namespace pallowmere::NotCheckedBlock
