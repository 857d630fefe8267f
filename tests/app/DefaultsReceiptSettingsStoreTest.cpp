/*
 * Tests that DefaultsReceiptSettingsStore keeps the receipt output folder in a settings file, and
 * that a stored value of another kind reads as absent. Each new store opened over the same file
 * stands for a new launch, so a value is seen again only if it was written to the file.
 */
#include "AppModelTestSupport.h"
#include "TemporaryFolder.h"
#include "receipts/ReceiptExporter.h"
#include "updates/SettingsDefaultsStore.h"

namespace pallowmere {
namespace {

const std::string key(ReceiptExporter::outputFolderKey);

TEST(DefaultsReceiptSettingsStore, KeepsTheFolderBytesAcrossLaunches)
{
    const testing::TemporaryFolder folder;
    const QString settingsFile = QString::fromStdString((folder.path() / "Pallowmere.json").string());
    // Not valid UTF-8: a folder name is whatever bytes the file system holds.
    const std::string folderPath = "/home/user/Re\xe7us/2024";
    {
        // The first store leaves scope before the second one opens the file, so the second reads
        // what the first wrote.
        DefaultsReceiptSettingsStore settings(std::make_shared<SettingsDefaultsStore>(settingsFile));
        EXPECT_EQ(settings.value(key), std::nullopt);
        settings.setValue(key, folderPath);
    }
    DefaultsReceiptSettingsStore settings(std::make_shared<SettingsDefaultsStore>(settingsFile));
    EXPECT_EQ(settings.value(key), folderPath);

    // The removal is seen by a third store opened over the same file.
    settings.remove(key);
    EXPECT_EQ(DefaultsReceiptSettingsStore(std::make_shared<SettingsDefaultsStore>(settingsFile)).value(key),
              std::nullopt);
}

TEST(DefaultsReceiptSettingsStore, AValueOfAnotherKindReadsAsAbsent)
{
    const auto defaults = std::make_shared<MemoryDefaultsStore>();
    // A string list under the folder key is not a string, so value() returns nothing rather than
    // the list's entry.
    defaults->setStringList(QString::fromStdString(key), {QStringLiteral("/somewhere")});
    EXPECT_EQ(DefaultsReceiptSettingsStore(defaults).value(key), std::nullopt);
}

} // namespace
} // namespace pallowmere
