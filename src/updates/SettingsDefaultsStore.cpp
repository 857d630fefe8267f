/*
 * Backs preferences with QSettings in a registered JSON format. Each key maps to an object such as
 * {"string": …}, {"data": base64} or {"stringList": […]}, so a value's kind survives a round trip.
 * readTypedFile and writeTypedFile translate between the file and QSettings' map. value and
 * setValue pass straight through QSettings, and every change is synced. The format is registered
 * once and shared by both constructors.
 */
#include "updates/SettingsDefaultsStore.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSettings>

namespace pallowmere {
namespace {

// Each value is an object with one member that names its kind.
const QString stringKind = QStringLiteral("string");
const QString stringListKind = QStringLiteral("stringList");
const QString dataKind = QStringLiteral("data");

QVariant readValue(const QJsonValue& stored)
{
    // A stored value that is not an object gives an empty object, which fails the size test and is
    // kept raw below.
    const QJsonObject object = stored.toObject();
    if (object.size() == 1) {
        const QJsonValue content = object.begin().value();
        const QString kind = object.begin().key();
        if (kind == stringKind && content.isString()) {
            return content.toString();
        }
        if (kind == dataKind && content.isString()) {
            // Strict decoding: a string with non-base64 characters yields no value instead of
            // partial bytes, and ends up kept raw.
            const auto decoded = QByteArray::fromBase64Encoding(content.toString().toLatin1(),
                                                                QByteArray::AbortOnBase64DecodingErrors);
            if (decoded) {
                return *decoded;
            }
        }
        if (kind == stringListKind && content.isArray()) {
            QStringList list;
            bool allStrings = true;
            // Every item must be a string: ["a", 1] is kept raw rather than read as ["a", ""].
            for (const QJsonValue& item : content.toArray()) {
                allStrings = allStrings && item.isString();
                list.append(item.toString());
            }
            if (allStrings) {
                return list;
            }
        }
    }
    // Kept as it stands, so a value this version cannot read survives the next write.
    return QVariant::fromValue(stored);
}

QJsonValue writtenValue(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QString>()) {
        return QJsonObject{{stringKind, value.toString()}};
    }
    if (value.metaType() == QMetaType::fromType<QByteArray>()) {
        return QJsonObject{{dataKind, QString::fromLatin1(value.toByteArray().toBase64())}};
    }
    if (value.metaType() == QMetaType::fromType<QStringList>()) {
        return QJsonObject{{stringListKind, QJsonArray::fromStringList(value.toStringList())}};
    }
    // A raw QJsonValue that readValue kept is written back as it was read.
    return value.value<QJsonValue>();
}

bool readTypedFile(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray content = device.readAll();
    // An empty or whitespace-only file, as a new settings file is, reads as no keys instead of a
    // format error.
    if (content.trimmed().isEmpty()) {
        return true;
    }
    const QJsonDocument document = QJsonDocument::fromJson(content);
    // Invalid JSON or a top-level array fails the read, which QSettings reports as a format error.
    if (!document.isObject()) {
        return false;
    }
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        map.insert(it.key(), readValue(it.value()));
    }
    return true;
}

bool writeTypedFile(QIODevice& device, const QSettings::SettingsMap& map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it) {
        object.insert(it.key(), writtenValue(it.value()));
    }
    // write returns -1 on failure, which reports the write as failed.
    return device.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) >= 0;
}

QSettings::Format typedFormat()
{
    // Function-local static: the format is registered once, and every instance uses the same
    // format id.
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("json"), readTypedFile, writeTypedFile, Qt::CaseSensitive);
    return format;
}

} // namespace

SettingsDefaultsStore::SettingsDefaultsStore()
    : settings_(std::make_unique<QSettings>(typedFormat(), QSettings::UserScope, QStringLiteral("Pallowmere"),
                                            QStringLiteral("Pallowmere")))
{
    // Fallbacks are off, so reads see only this file and never broader-scope settings.
    settings_->setFallbacksEnabled(false);
}

SettingsDefaultsStore::SettingsDefaultsStore(const QString& filePath)
    : settings_(std::make_unique<QSettings>(filePath, typedFormat()))
{
    settings_->setFallbacksEnabled(false);
}

SettingsDefaultsStore::~SettingsDefaultsStore() = default;

void SettingsDefaultsStore::remove(const QString& key)
{
    // QSettings reads an empty key as "everything".
    if (key.isEmpty()) {
        return;
    }
    settings_->remove(key);
    // Synced after each change, so the file holds it at once.
    settings_->sync();
}

QVariant SettingsDefaultsStore::value(const QString& key) const
{
    return settings_->value(key);
}

void SettingsDefaultsStore::setValue(const QString& key, const QVariant& value)
{
    settings_->setValue(key, value);
    // Same immediate sync as remove, so no write waits for destruction or the event loop.
    settings_->sync();
}

} // namespace pallowmere
