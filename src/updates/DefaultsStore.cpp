/*
 * Typed getters and setters built on the subclass's raw value and setValue. Each setter wraps its
 * argument in a QVariant of exactly that type. Each getter returns the stored value only when its
 * meta type matches, and nothing otherwise.
 */
#include "updates/DefaultsStore.h"

namespace pallowmere {
namespace {

template <class T>
std::optional<T> valueOfType(const QVariant& value)
{
    // The match is exact and nothing is converted, so a QString read through data() gives nullopt.
    // An invalid variant from an absent key also fails here.
    if (value.metaType() != QMetaType::fromType<T>()) {
        return std::nullopt;
    }
    return value.value<T>();
}

} // namespace

std::optional<QByteArray> DefaultsStore::data(const QString& key) const
{
    return valueOfType<QByteArray>(value(key));
}

std::optional<QString> DefaultsStore::string(const QString& key) const
{
    return valueOfType<QString>(value(key));
}

std::optional<QStringList> DefaultsStore::stringList(const QString& key) const
{
    return valueOfType<QStringList>(value(key));
}

void DefaultsStore::setData(const QString& key, const QByteArray& value)
{
    setValue(key, QVariant(value));
}

void DefaultsStore::setString(const QString& key, const QString& value)
{
    setValue(key, QVariant(value));
}

void DefaultsStore::setStringList(const QString& key, const QStringList& value)
{
    setValue(key, QVariant(value));
}

} // namespace pallowmere
