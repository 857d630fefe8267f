/*
 * Keeps preferences in a QHash keyed by name. An absent key reads as an invalid QVariant, which
 * the base class's typed getters report as missing.
 */
#include "updates/MemoryDefaultsStore.h"

namespace pallowmere {

void MemoryDefaultsStore::remove(const QString& key)
{
    values_.remove(key);
}

QVariant MemoryDefaultsStore::value(const QString& key) const
{
    return values_.value(key);
}

void MemoryDefaultsStore::setValue(const QString& key, const QVariant& value)
{
    values_.insert(key, value);
}

bool MemoryDefaultsStore::contains(const QString& key) const
{
    return values_.contains(key);
}

} // namespace pallowmere
