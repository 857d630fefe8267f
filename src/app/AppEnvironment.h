#pragma once

#include "receipts/ReceiptSettingsStore.h"
#include "specs/SpecCustomizationStore.h"
#include "updates/AbstractUpdateChecker.h"

#include <memory>
#include <string>

namespace pallowmere {

// The production pieces the model makes for itself when it is not given others.
namespace AppEnvironment {

// The user's update preferences, the running version and the network.
std::shared_ptr<AbstractUpdateChecker> makeUpdateChecker();
// The saved-spec file at its default place.
std::unique_ptr<SpecCustomizationStore> makeSpecStore();
// The remembered receipt folder, in the same settings file as the update preferences.
std::shared_ptr<ReceiptSettingsStore> makeReceiptSettings();
// The version and build as a receipt names them, e.g. "1.0.0 (1)".
std::string versionText();
// The running system as a receipt names it, e.g. "Debian GNU/Linux 12 (bookworm)".
std::string systemName();

} // namespace AppEnvironment

} // namespace pallowmere
