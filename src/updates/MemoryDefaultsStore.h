#pragma once

#include "updates/DefaultsStore.h"

#include <QHash>

namespace pallowmere {

// Preferences kept in memory, for tests and for a run that must not touch the user's files.
class MemoryDefaultsStore final : public DefaultsStore
{
public:
    void remove(const QString& key) override;

    // Any value of any kind, so tests can plant values that older versions or other programs wrote.
    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    bool contains(const QString& key) const;

private:
    QHash<QString, QVariant> values_;
};

} // namespace pallowmere
