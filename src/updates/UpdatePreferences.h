#pragma once

#include "updates/AvailableUpdate.h"
#include "updates/DefaultsStore.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <set>

namespace pallowmere {

// The update checker's memory in the user's preferences: the last successful check and the skipped
// versions. Copies share one store; nothing is cached, every change is written at once.
class UpdatePreferences
{
public:
    struct StoredUpdate
    {
        QString version;
        QString currentVersion;
        QUrl downloadURL;
        std::optional<QUrl> productURL;
        std::optional<QString> notes;

        bool operator==(const StoredUpdate&) const = default;
    };

    struct LastSuccessfulCheck
    {
        // The feed's version at that check, also when the application was up to date.
        QString version;
        // Present when that check found a newer version.
        std::optional<StoredUpdate> update;

        bool operator==(const LastSuccessfulCheck&) const = default;
    };

    static const QString lastSuccessfulCheckKey;
    static const QString skippedVersionsKey;
    // Written by older versions; read or removed once at start.
    static const QString olderSkippedVersionKey;
    static const QString olderLastCheckKey;

    // Runs the migration of the older keys, then keeps the store.
    explicit UpdatePreferences(std::shared_ptr<DefaultsStore> defaults);
    // Over the user's preferences file.
    static UpdatePreferences standard();

    // None when nothing is stored or the stored record cannot be read.
    std::optional<LastSuccessfulCheck> lastSuccessfulCheck() const;
    // Replaces the whole record.
    void saveSuccessfulCheck(const QString& version, const std::optional<AvailableUpdate>& update);

    std::set<QString> skippedVersions() const;
    void addSkippedVersion(const QString& version);

private:
    void migrate();
    // The record as it is stored: compact JSON, absent optionals left out.
    static QByteArray encode(const LastSuccessfulCheck& check);
    static std::optional<LastSuccessfulCheck> decode(const QByteArray& data);

    std::shared_ptr<DefaultsStore> defaults_;
};

} // namespace pallowmere
