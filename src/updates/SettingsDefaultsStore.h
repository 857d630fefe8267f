#pragma once

#include "updates/DefaultsStore.h"

#include <memory>

class QSettings;

namespace pallowmere {

// Preferences in a QSettings file whose format keeps each value's kind: the INI format cannot tell a
// one-item list from a string, nor an empty list from nothing. Every write reaches the file at once.
class SettingsDefaultsStore final : public DefaultsStore
{
public:
    // The user's file: Pallowmere/Pallowmere.json under the XDG configuration folder.
    SettingsDefaultsStore();
    explicit SettingsDefaultsStore(const QString& filePath);
    ~SettingsDefaultsStore() override;

    SettingsDefaultsStore(const SettingsDefaultsStore&) = delete;
    SettingsDefaultsStore& operator=(const SettingsDefaultsStore&) = delete;

    void remove(const QString& key) override;

protected:
    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;

private:
    std::unique_ptr<QSettings> settings_;
};

} // namespace pallowmere
