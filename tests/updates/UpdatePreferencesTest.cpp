/*
 * Tests UpdatePreferences over the in-memory and file-backed stores. Constructing
 * UpdatePreferences already rewrites the store: it migrates older keys and removes the older
 * last-check key. Further tests cover how the skipped list is normalised, how the last successful
 * check is stored as JSON bytes and read back only when valid, and how SettingsDefaultsStore keeps
 * value kinds and unknown entries in its file.
 */
#include "updates/UpdatePreferences.h"

#include "updates/MemoryDefaultsStore.h"
#include "updates/SettingsDefaultsStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pallowmere {
namespace {

using Check = UpdatePreferences::LastSuccessfulCheck;

const QString& skippedKey = UpdatePreferences::skippedVersionsKey;
const QString& olderSkippedKey = UpdatePreferences::olderSkippedVersionKey;
const QString& olderCheckKey = UpdatePreferences::olderLastCheckKey;
const QString& lastCheckKey = UpdatePreferences::lastSuccessfulCheckKey;

AvailableUpdate sampleUpdate()
{
    return AvailableUpdate{QStringLiteral("2.1.0"), QStringLiteral("2.0.0"),
                           QUrl(QStringLiteral("https://pallowmere.org/download")),
                           QUrl(QStringLiteral("https://pallowmere.org/")), QStringLiteral("Faster checks.")};
}

// The older single skipped version moves into the list only when the list key holds no list; a
// plain string there counts as no list and is replaced. An empty older string or a non-string
// value stays where it is.
TEST(UpdatePreferences, MigratesTheOlderKeys)
{
    const QVariant absent;
    const struct
    {
        const char* name;
        QVariant skippedBefore;
        QVariant olderBefore;
        QVariant skippedAfter;
        QVariant olderAfter;
    } cases[] = {
        {"older version moves into the list", absent, QStringLiteral("1.2.0"), QStringList{"1.2.0"}, absent},
        {"existing list wins", QStringList{"2.0.0"}, QStringLiteral("1.2.0"), QStringList{"2.0.0"},
         QStringLiteral("1.2.0")},
        {"an empty list is a list", QStringList{}, QStringLiteral("1.2.0"), QStringList{},
         QStringLiteral("1.2.0")},
        {"empty older value stays", absent, QStringLiteral(""), absent, QStringLiteral("")},
        {"a string is not a list", QStringLiteral("2.0.0"), QStringLiteral("1.2.0"), QStringList{"1.2.0"},
         absent},
        {"older value of another kind", absent, QVariant(7), absent, QVariant(7)},
        {"nothing stored", absent, absent, absent, absent},
    };
    for (const auto& c : cases) {
        auto store = std::make_shared<MemoryDefaultsStore>();
        if (c.skippedBefore.isValid()) {
            store->setValue(skippedKey, c.skippedBefore);
        }
        if (c.olderBefore.isValid()) {
            store->setValue(olderSkippedKey, c.olderBefore);
        }
        // Set in every case, and removed by construction in every case.
        store->setValue(olderCheckKey, QVariant(1.5));
        UpdatePreferences preferences(store);
        EXPECT_EQ(store->value(skippedKey), c.skippedAfter) << c.name;
        EXPECT_EQ(store->value(olderSkippedKey), c.olderAfter) << c.name;
        EXPECT_FALSE(store->contains(olderCheckKey)) << c.name;
    }
}

TEST(UpdatePreferences, SkippedVersionsAreRewrittenSortedWithoutRepeats)
{
    auto store = std::make_shared<MemoryDefaultsStore>();
    // Repeats are dropped on read. Writing stores the set sorted as text, so "1.10.0" comes before
    // "1.9.0", and adding a version twice stores it once.
    store->setValue(skippedKey, QStringList{"1.9.0", "1.9.0", "0.5.0"});
    UpdatePreferences preferences(store);
    EXPECT_EQ(preferences.skippedVersions(), (std::set<QString>{"0.5.0", "1.9.0"}));

    preferences.addSkippedVersion(QStringLiteral("1.10.0"));
    preferences.addSkippedVersion(QStringLiteral("1.10.0"));
    EXPECT_EQ(store->value(skippedKey), QVariant(QStringList{"0.5.0", "1.10.0", "1.9.0"}));

    // A value that is not a list reads as an empty set.
    store->setValue(skippedKey, QStringLiteral("not a list"));
    EXPECT_TRUE(preferences.skippedVersions().empty());
}

TEST(UpdatePreferences, LastSuccessfulCheckRoundTripsAndIsReplacedWhole)
{
    auto store = std::make_shared<MemoryDefaultsStore>();
    UpdatePreferences preferences(store);
    EXPECT_EQ(preferences.lastSuccessfulCheck(), std::nullopt);

    preferences.saveSuccessfulCheck(QStringLiteral("2.1.0"), sampleUpdate());
    const AvailableUpdate u = sampleUpdate();
    EXPECT_EQ(preferences.lastSuccessfulCheck(),
              (Check{"2.1.0", UpdatePreferences::StoredUpdate{u.version, u.currentVersion, u.downloadURL,
                                                              u.productURL, u.notes}}));

    // A copy shares the store.
    UpdatePreferences copy = preferences;
    copy.saveSuccessfulCheck(QStringLiteral("2.1.0"), std::nullopt);
    // Saving without an update writes only the version key.
    EXPECT_EQ(store->data(lastCheckKey), QByteArray(R"({"version":"2.1.0"})"));
    EXPECT_EQ(preferences.lastSuccessfulCheck(), (Check{"2.1.0", std::nullopt}));

    AvailableUpdate bare = sampleUpdate();
    bare.productURL.reset();
    bare.notes.reset();
    preferences.saveSuccessfulCheck(QStringLiteral("2.1.0"), bare);
    const auto json = *store->data(lastCheckKey);
    // Absent optional fields are left out of the JSON rather than written as null.
    EXPECT_FALSE(json.contains("productURL"));
    EXPECT_FALSE(json.contains("notes"));
    EXPECT_EQ(preferences.lastSuccessfulCheck()->update->productURL, std::nullopt);
}

TEST(UpdatePreferences, UnreadableRecordsReadAsNone)
{
    // A record with an update object lacking a valid downloadURL, an update that is not an object,
    // a non-string version, bad JSON, or a string instead of bytes all read as none. Unknown keys
    // and null optional fields are fine.
    const struct
    {
        QVariant stored;
        std::optional<Check> expected;
    } cases[] = {
        {QByteArray(R"({"version":"2.1.0","update":null,"other":1})"), Check{"2.1.0", std::nullopt}},
        {QByteArray(R"({"version":"2.1.0","update":{"version":"2.1.0","currentVersion":"2.0.0",
            "downloadURL":"https://x.example/d","productURL":null,"notes":null}})"),
         Check{"2.1.0",
               UpdatePreferences::StoredUpdate{"2.1.0", "2.0.0", QUrl("https://x.example/d"), {}, {}}}},
        {QByteArray(R"({"version":"2.1.0","update":{"version":"2.1.0","currentVersion":"2.0.0",
            "downloadURL":"ht tp://bad"}})"),
         std::nullopt},
        {QByteArray(R"({"version":"2.1.0","update":{"version":"2.1.0","currentVersion":"2.0.0"}})"),
         std::nullopt},
        {QByteArray(R"({"version":"2.1.0","update":"none"})"), std::nullopt},
        {QByteArray(R"({"version":2})"), std::nullopt},
        {QByteArray("not json"), std::nullopt},
        {QStringLiteral(R"({"version":"2.1.0"})"), std::nullopt},
    };
    for (const auto& c : cases) {
        auto store = std::make_shared<MemoryDefaultsStore>();
        store->setValue(lastCheckKey, c.stored);
        EXPECT_EQ(UpdatePreferences(store).lastSuccessfulCheck(), c.expected)
            << c.stored.toString().toStdString();
        // Reading never rewrites or removes an unreadable record.
        EXPECT_EQ(store->value(lastCheckKey), c.stored);
    }
}

TEST(SettingsDefaultsStore, KeepsEachValueKindAcrossInstances)
{
    // The first store is destroyed at the end of the inner scope, so the reopened one reads only
    // what reached the file. Each value keeps its kind: reading a list as a string, or a string as
    // a list, gives std::nullopt. Bytes containing NUL and 0xff survive, and a removed key stays
    // gone.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("Pallowmere.json"));
    {
        SettingsDefaultsStore store(path);
        store.setStringList(QStringLiteral("one"), {QStringLiteral("1.2.0")});
        store.setStringList(QStringLiteral("none"), {});
        store.setString(QStringLiteral("text"), QStringLiteral("1.2.0"));
        store.setData(QStringLiteral("bytes"), QByteArray("{\"version\":\"2.1.0\"}\0\xff", 22));
        store.setString(QStringLiteral("gone"), QStringLiteral("x"));
        store.remove(QStringLiteral("gone"));
    }
    SettingsDefaultsStore reopened(path);
    EXPECT_EQ(reopened.stringList(QStringLiteral("one")), QStringList{QStringLiteral("1.2.0")});
    EXPECT_EQ(reopened.string(QStringLiteral("one")), std::nullopt);
    EXPECT_EQ(reopened.stringList(QStringLiteral("none")), QStringList{});
    EXPECT_EQ(reopened.string(QStringLiteral("text")), QStringLiteral("1.2.0"));
    EXPECT_EQ(reopened.stringList(QStringLiteral("text")), std::nullopt);
    EXPECT_EQ(reopened.data(QStringLiteral("bytes")), QByteArray("{\"version\":\"2.1.0\"}\0\xff", 22));
    EXPECT_EQ(reopened.string(QStringLiteral("gone")), std::nullopt);
}

TEST(SettingsDefaultsStore, KeepsValuesItCannotReadWhenItWrites)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("Pallowmere.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file holds an unknown "future" entry and the older skipped key in its string form.
    // Construction migrates that key into the list and deletes it, and the unknown entry must
    // still be in the file after the write.
    file.write(R"({"future": {"colour": "blue"}, "Pallowmere.skippedVersion": {"string": "1.2.0"}})");
    file.close();
    {
        UpdatePreferences preferences(std::make_shared<SettingsDefaultsStore>(path));
        EXPECT_EQ(preferences.skippedVersions(), std::set<QString>{QStringLiteral("1.2.0")});
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.contains("\"colour\": \"blue\"")) << written.toStdString();
    EXPECT_FALSE(written.contains("\"Pallowmere.skippedVersion\"")) << written.toStdString();
}

} // namespace
} // namespace pallowmere
