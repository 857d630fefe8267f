#pragma once

#include "receipts/ReceiptSettingsStore.h"
#include "updates/DefaultsStore.h"

#include <memory>

namespace pallowmere {

// The receipt settings as text values of the application's preferences, so one settings file holds
// everything the user's choices leave behind.
class DefaultsReceiptSettingsStore final : public ReceiptSettingsStore
{
public:
    explicit DefaultsReceiptSettingsStore(std::shared_ptr<DefaultsStore> defaults);

    std::optional<std::string> value(std::string_view key) const override;
    void setValue(std::string_view key, const std::string& value) override;
    void remove(std::string_view key) override;

private:
    std::shared_ptr<DefaultsStore> defaults_;
};

} // namespace pallowmere
