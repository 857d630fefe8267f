#include "app/AppEnvironment.h"

#include "app/DefaultsReceiptSettingsStore.h"
#include "specs/FileSpecCustomizationStore.h"
#include "updates/SettingsDefaultsStore.h"
#include "updates/UpdateChecker.h"

#include <QSysInfo>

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
    return std::make_shared<DefaultsReceiptSettingsStore>(std::make_shared<SettingsDefaultsStore>());
}

std::string systemName()
{
    return QSysInfo::prettyProductName().toStdString();
}

} // namespace pallowmere::AppEnvironment
