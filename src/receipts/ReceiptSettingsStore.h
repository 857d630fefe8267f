#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pallowmere {

// The few user settings the receipt code keeps, as text values under keys. The application backs
// it with its settings file; tests use a map.
class ReceiptSettingsStore
{
public:
    virtual ~ReceiptSettingsStore() = default;

    virtual std::optional<std::string> value(std::string_view key) const = 0;
    virtual void setValue(std::string_view key, const std::string& value) = 0;
    virtual void remove(std::string_view key) = 0;
};

} // namespace pallowmere
