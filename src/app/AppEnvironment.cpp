/*
 * Builds the production update checker, saved-spec store and receipt settings that AppModel falls
 * back on when it is given none, and formats the running version and system name that receipts
 * print.
 */
#include "app/AppEnvironment.h"

#include "app/DefaultsReceiptSettingsStore.h"
#include "specs/FileSpecCustomizationStore.h"
#include "updates/SettingsDefaultsStore.h"
#include "updates/UpdateChecker.h"

#include <QSysInfo>

#include <string_view>

namespace pallowmere::AppEnvironment {

std::shared_ptr<AbstractUpdateChecker> makeUpdateChecker()
{
    return UpdateChecker::makeDefault();
}

std::unique_ptr<SpecCustomizationStore> makeSpecStore()
{
    return std::make_unique<FileSpecCustomizationStore>();
}

std::shared_ptr<ReceiptSettingsStore> makeReceiptSettings()
{
    // The receipt settings read and write through a fresh SettingsDefaultsStore made here for each
    // call.
    return std::make_shared<DefaultsReceiptSettingsStore>(std::make_shared<SettingsDefaultsStore>());
}

std::string versionText()
{
    // Each part falls back on its own.
    const std::string_view shortVersion = PALLOWMERE_SHORT_VERSION;
    const std::string_view buildNumber = PALLOWMERE_BUILD_NUMBER;
    // An empty short version with build number 42 gives "1.0.0 (42)"; both empty give "1.0.0 (1)".
    return std::string(shortVersion.empty() ? "1.0.0" : shortVersion) + " (" +
           std::string(buildNumber.empty() ? "1" : buildNumber) + ")";
}

std::string systemName()
{
    return QSysInfo::prettyProductName().toStdString();
}

} // namespace pallowmere::AppEnvironment
