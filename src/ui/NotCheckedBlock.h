#pragma once

#include <QString>

class QWidget;

namespace pallowmere {

struct Spec;

// What this version does not check for a spec, on an orange-tinted rounded block under a warning sign.
namespace NotCheckedBlock {

// Above the results: the title, then the items joined by " · " beside it, wrapping as far as they need;
// its item text is named "notCheckedItems".
QWidget* makeBanner(QWidget* parent);
// Sets the banner's items to the spec's.
void showItems(QWidget* banner, const Spec& spec);

// On the spec screen: the title in orange, then one "• " line per item, each named "notCheckedItem".
QWidget* makeList(const Spec& spec, QWidget* parent);

} // namespace NotCheckedBlock

} // namespace pallowmere
