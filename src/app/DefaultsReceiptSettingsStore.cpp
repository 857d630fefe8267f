/*
 * Adapts the receipt settings interface to the shared preferences store. Each key is turned into
 * Qt text, values pass through as raw bytes in both directions, and a missing entry reads back as
 * no value.
 */
#include "app/DefaultsReceiptSettingsStore.h"

#include <utility>

namespace pallowmere {
namespace {

QString keyText(std::string_view key)
{
    // The view carries its own length, so the key is converted without relying on a terminating
    // null.
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

} // namespace

DefaultsReceiptSettingsStore::DefaultsReceiptSettingsStore(std::shared_ptr<DefaultsStore> defaults)
    : defaults_(std::move(defaults))
{}

// Values are kept as bytes: a folder path need not be valid UTF-8.
std::optional<std::string> DefaultsReceiptSettingsStore::value(std::string_view key) const
{
    const auto data = defaults_->data(keyText(key));
    if (!data) {
        return std::nullopt;
    }
    return data->toStdString();
}

void DefaultsReceiptSettingsStore::setValue(std::string_view key, const std::string& value)
{
    defaults_->setData(keyText(key), QByteArray::fromStdString(value));
}

void DefaultsReceiptSettingsStore::remove(std::string_view key)
{
    defaults_->remove(keyText(key));
}

} // namespace pallowmere
