/*
 * Stores the update checker's state in a DefaultsStore. The last successful check is kept as
 * compact JSON bytes under one key, and the skipped versions as a sorted string list under
 * another. Construction first runs migrate on the older keys. encode writes an optional field only
 * when it is present. decode reads the same key names back and rejects the whole record on a wrong
 * type, a missing required key or an invalid URL, so a damaged record reads as none instead of as
 * part of a record. Every read and write goes to the store directly.
 */
#include "updates/UpdatePreferences.h"

#include "updates/SettingsDefaultsStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>

namespace pallowmere {

// These strings are the keys in the store; a record saved under one name is not found under
// another.
const QString UpdatePreferences::lastSuccessfulCheckKey = QStringLiteral("Pallowmere.lastSuccessfulCheck");
const QString UpdatePreferences::skippedVersionsKey = QStringLiteral("Pallowmere.skippedVersions");
const QString UpdatePreferences::olderSkippedVersionKey = QStringLiteral("Pallowmere.skippedVersion");
const QString UpdatePreferences::olderLastCheckKey = QStringLiteral("Pallowmere.lastUpdateCheckAt");

namespace {

// Null counts as absent; any other type than a string fails the record.
bool readOptionalString(const QJsonObject& object, const QString& key, std::optional<QString>& out)
{
    // Unlike the feed reader, this gives no reason; the caller only learns that the record failed.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) {
        out.reset();
        return true;
    }
    if (!value.isString()) {
        return false;
    }
    out = value.toString();
    return true;
}

// Any valid URL passes here; the scheme is not checked.
std::optional<QUrl> parseURL(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid()) {
        return std::nullopt;
    }
    return url;
}

QString urlText(const QUrl& url)
{
    // The text is stored in percent-encoded form, which parseURL reads back.
    return url.toString(QUrl::FullyEncoded);
}

std::optional<UpdatePreferences::StoredUpdate> decodeStoredUpdate(const QJsonObject& object)
{
    std::optional<QString> version;
    std::optional<QString> currentVersion;
    std::optional<QString> downloadURL;
    std::optional<QString> productURL;
    UpdatePreferences::StoredUpdate update;
    // version, currentVersion and downloadURL are required: each is read and then checked for
    // presence in the same chain. productURL and notes may be absent, and notes goes straight into
    // update.notes. These key names are "downloadURL" and "productURL", not the feed's
    // "downloadUrl" and "url".
    if (!readOptionalString(object, QStringLiteral("version"), version) || !version ||
        !readOptionalString(object, QStringLiteral("currentVersion"), currentVersion) || !currentVersion ||
        !readOptionalString(object, QStringLiteral("downloadURL"), downloadURL) || !downloadURL ||
        !readOptionalString(object, QStringLiteral("productURL"), productURL) ||
        !readOptionalString(object, QStringLiteral("notes"), update.notes)) {
        return std::nullopt;
    }
    const auto download = parseURL(*downloadURL);
    if (!download) {
        return std::nullopt;
    }
    // A productURL that is present but invalid fails the whole record; it is not just dropped.
    if (productURL) {
        update.productURL = parseURL(*productURL);
        if (!update.productURL) {
            return std::nullopt;
        }
    }
    update.version = *version;
    update.currentVersion = *currentVersion;
    update.downloadURL = *download;
    return update;
}

// Character-code order, so "1.10.0" comes before "1.9.0".
bool scalarLess(const QString& left, const QString& right)
{
    // UTF-32 strings compare code point by code point. "1.10.0" and "1.9.0" first differ at index
    // 2, and '1' is less than '9'.
    return left.toStdU32String() < right.toStdU32String();
}

} // namespace

UpdatePreferences::UpdatePreferences(std::shared_ptr<DefaultsStore> defaults)
    : defaults_(std::move(defaults))
{
    // migrate can run more than once: after its first run the older last-check key is gone, and
    // any carried-over list stops it at once.
    migrate();
}

UpdatePreferences UpdatePreferences::standard()
{
    return UpdatePreferences(std::make_shared<SettingsDefaultsStore>());
}

void UpdatePreferences::migrate()
{
    // The older last-check value is dropped unconditionally; it is not carried over.
    defaults_->remove(olderLastCheckKey);
    // A list that is present, even an empty one, ends the migration and leaves the older skipped
    // key as it is.
    if (defaults_->stringList(skippedVersionsKey)) {
        return;
    }
    const auto older = defaults_->string(olderSkippedVersionKey);
    // An absent or empty older value writes nothing and keeps the older key.
    if (older && !older->isEmpty()) {
        defaults_->setStringList(skippedVersionsKey, QStringList{*older});
        defaults_->remove(olderSkippedVersionKey);
    }
}

std::optional<UpdatePreferences::LastSuccessfulCheck> UpdatePreferences::lastSuccessfulCheck() const
{
    // An absent record and an unreadable one both give none; callers cannot tell them apart.
    const auto data = defaults_->data(lastSuccessfulCheckKey);
    if (!data) {
        return std::nullopt;
    }
    return decode(*data);
}

void UpdatePreferences::saveSuccessfulCheck(const QString& version,
                                            const std::optional<AvailableUpdate>& update)
{
    // The feed version is stored even when no update was found. An update is copied into
    // StoredUpdate field by field.
    LastSuccessfulCheck check{version, std::nullopt};
    if (update) {
        check.update = StoredUpdate{update->version, update->currentVersion, update->downloadURL,
                                    update->productURL, update->notes};
    }
    defaults_->setData(lastSuccessfulCheckKey, encode(check));
}

std::set<QString> UpdatePreferences::skippedVersions() const
{
    const QStringList list = defaults_->stringList(skippedVersionsKey).value_or(QStringList{});
    // Duplicates in the stored list are merged into one entry.
    return std::set<QString>(list.begin(), list.end());
}

// This reads the stored list, changes it and writes it back. Adding a version that is already
// there writes the same list again.
void UpdatePreferences::addSkippedVersion(const QString& version)
{
    std::set<QString> versions = skippedVersions();
    versions.insert(version);
    QStringList list(versions.begin(), versions.end());
    // The list is sorted by scalarLess before it is written, so the order it is stored in does not
    // depend on the set's own ordering.
    std::sort(list.begin(), list.end(), scalarLess);
    defaults_->setStringList(skippedVersionsKey, list);
}

QByteArray UpdatePreferences::encode(const LastSuccessfulCheck& check)
{
    // "version" is always written; "update" is written only when the check found one.
    QJsonObject object{{QStringLiteral("version"), check.version}};
    if (check.update) {
        const StoredUpdate& update = *check.update;
        QJsonObject stored{
            {QStringLiteral("version"), update.version},
            {QStringLiteral("currentVersion"), update.currentVersion},
            {QStringLiteral("downloadURL"), urlText(update.downloadURL)},
        };
        if (update.productURL) {
            stored.insert(QStringLiteral("productURL"), urlText(*update.productURL));
        }
        if (update.notes) {
            stored.insert(QStringLiteral("notes"), *update.notes);
        }
        object.insert(QStringLiteral("update"), stored);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<UpdatePreferences::LastSuccessfulCheck> UpdatePreferences::decode(const QByteArray& data)
{
    // No parse error is kept. Invalid JSON does not produce an object, so it is refused here,
    // together with arrays.
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    std::optional<QString> version;
    if (!readOptionalString(object, QStringLiteral("version"), version) || !version) {
        return std::nullopt;
    }
    LastSuccessfulCheck check{*version, std::nullopt};
    const QJsonValue update = object.value(QStringLiteral("update"));
    // An absent or null "update" means the application was up to date at that check.
    if (update.isUndefined() || update.isNull()) {
        return check;
    }
    if (!update.isObject()) {
        return std::nullopt;
    }
    check.update = decodeStoredUpdate(update.toObject());
    // An unreadable update fails the whole record instead of leaving only the version.
    if (!check.update) {
        return std::nullopt;
    }
    return check;
}

} // namespace pallowmere
