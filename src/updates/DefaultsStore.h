#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace pallowmere {

// The user's preferences as a key-value store of typed values. Reading a key that holds a value of
// another kind gives the same as an absent key; the store reports no errors.
class DefaultsStore
{
public:
    virtual ~DefaultsStore() = default;

    std::optional<QByteArray> data(const QString& key) const;
    std::optional<QString> string(const QString& key) const;
    std::optional<QStringList> stringList(const QString& key) const;

    void setData(const QString& key, const QByteArray& value);
    void setString(const QString& key, const QString& value);
    void setStringList(const QString& key, const QStringList& value);
    virtual void remove(const QString& key) = 0;

protected:
    // An invalid variant when the key is absent. Stores keep the variant's type exactly, so a list of one
    // string reads back as a list.
    virtual QVariant value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
};

} // namespace pallowmere
