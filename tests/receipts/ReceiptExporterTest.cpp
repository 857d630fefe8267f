/*
 * Drives ReceiptExporter::save inside a temporary folder, with an in-memory settings store and a
 * scripted save dialog, and checks where each receipt lands and what is remembered. The tests show
 * that save reads a folder under the key ReceiptOutputBookmark and writes there under a free
 * numbered name without asking. A deleted, non-folder, relative, empty or unwritable value is
 * removed and the chooser is asked instead. A successful save stores the folder of the written
 * file, cancelling changes nothing, and a store that throws after the write does not fail the
 * save. The receipt appears under its name only when complete, and old hidden temporaries of
 * killed saves are swept.
 */
#include "receipts/ReceiptExporter.h"

#include "ReceiptFixtures.h"
#include "TemporaryFolder.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

namespace pallowmere {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Settings over a std::map: value returns nullopt for an absent key, and values is public so tests
// can seed and inspect it directly.
class MapSettings : public ReceiptSettingsStore
{
public:
    std::optional<std::string> value(std::string_view key) const override
    {
        const auto found = values.find(std::string(key));
        return found == values.end() ? std::nullopt : std::optional(found->second);
    }
    void setValue(std::string_view key, const std::string& value) override
    {
        values[std::string(key)] = value;
    }
    void remove(std::string_view key) override { values.erase(std::string(key)); }

    std::map<std::string, std::string> values;
};

// Records every request and returns the preset answer; a nullopt answer plays the user cancelling
// the dialog.
class ScriptedChooser : public SaveLocationChooser
{
public:
    std::optional<fs::path> chooseSaveLocation(const SaveLocationRequest& request) override
    {
        requests.push_back(request);
        return answer;
    }

    std::optional<fs::path> answer;
    std::vector<SaveLocationRequest> requests;
};

class ReceiptExporterTest : public ::testing::Test
{
protected:
    // The default file name holds a local clock time, so the zone is fixed to UTC.
    void SetUp() override { testing::useTimeZone("UTC"); }

    fs::path folder(const std::string& name)
    {
        fs::create_directories(root / name);
        return root / name;
    }

    std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

    testing::TemporaryFolder temporary;
    // A reference to the temporary folder's path. temporary is declared first, so it is built
    // before this binds to it.
    const fs::path& root = temporary.path();
    MapSettings settings;
    ScriptedChooser chooser;
    // The name save proposes for the sample time in UTC. When that name is taken, later saves
    // insert -2, -3 and so on before ".pdf".
    const std::string defaultName = "pallowmere-receipt-20250314-0905.pdf";
};

TEST_F(ReceiptExporterTest, FirstReceiptAsksAndRemembersTheFolder)
{
    const auto chosen = folder("chosen");
    chooser.answer = chosen / defaultName;

    const auto written = ReceiptExporter::save(bytes("first"), testing::sampleTime(), settings, chooser);

    EXPECT_EQ(written, chosen / defaultName);
    EXPECT_EQ(testing::readWholeFile(written.value()), "first");
    ASSERT_EQ(chooser.requests.size(), 1U);
    EXPECT_EQ(chooser.requests[0],
              (SaveLocationRequest{"Save Receipt", "Save", defaultName, "application/pdf", true}));
    // The folder is remembered, not the file path.
    EXPECT_EQ(settings.value("ReceiptOutputBookmark"), chosen.string());
}

TEST_F(ReceiptExporterTest, LaterReceiptsGoToTheRememberedFolderUnderNumberedNames)
{
    const auto remembered = folder("remembered");
    settings.setValue("ReceiptOutputBookmark", remembered.string());

    const auto first = ReceiptExporter::save(bytes("1"), testing::sampleTime(), settings, chooser);
    // 10 and 20 seconds later still fall in the same minute, so all three saves propose the same
    // name and end up numbered -2 and -3.
    const auto second = ReceiptExporter::save(bytes("2"), testing::sampleTime() + 10s, settings, chooser);
    const auto third = ReceiptExporter::save(bytes("3"), testing::sampleTime() + 20s, settings, chooser);

    EXPECT_TRUE(chooser.requests.empty());
    EXPECT_EQ(first, remembered / defaultName);
    EXPECT_EQ(second, remembered / "pallowmere-receipt-20250314-0905-2.pdf");
    EXPECT_EQ(third, remembered / "pallowmere-receipt-20250314-0905-3.pdf");
    EXPECT_EQ(testing::readWholeFile(first.value()), "1");
    EXPECT_EQ(testing::readWholeFile(second.value()), "2");
    EXPECT_EQ(testing::readWholeFile(third.value()), "3");
    EXPECT_EQ(settings.value("ReceiptOutputBookmark"), remembered.string());
}

TEST_F(ReceiptExporterTest, ChosenNameNeverReplacesAnExistingFile)
{
    const auto chosen = folder("chosen");
    struct Case
    {
        std::string typed;
        std::string expected;
    };
    // 'a.b.pdf' gets -2 before its last dot. '.hidden' has nothing after its leading dot, so the
    // suffix goes at the end. 'taken.pdf' skips to -3 because a folder already holds taken-2.pdf.
    for (const Case& item : {Case{"report", "report-2"}, Case{"a.b.pdf", "a.b-2.pdf"},
                             Case{".hidden", ".hidden-2"}, Case{"taken.pdf", "taken-3.pdf"}}) {
        SCOPED_TRACE(item.typed);
        std::ofstream(chosen / item.typed) << "existing";
        if (item.typed == "taken.pdf") {
            fs::create_directory(chosen / "taken-2.pdf"); // a folder takes a name too
        }
        // Cleared so that each case asks the chooser instead of using the folder remembered by the
        // case before it.
        settings.values.clear();
        chooser.answer = chosen / item.typed;

        const auto written = ReceiptExporter::save(bytes("new"), testing::sampleTime(), settings, chooser);

        EXPECT_EQ(written, chosen / item.expected);
        EXPECT_EQ(testing::readWholeFile(chosen / item.typed), "existing");
        EXPECT_EQ(testing::readWholeFile(written.value()), "new");
    }
}

TEST_F(ReceiptExporterTest, DanglingSymbolicLinkCountsAsTaken)
{
    const auto remembered = folder("remembered");
    // The link points to a path that does not exist. save must treat the name as taken and must
    // not write through the link, so "nowhere" stays absent.
    fs::create_symlink(root / "nowhere", remembered / defaultName);
    settings.setValue("ReceiptOutputBookmark", remembered.string());

    const auto written = ReceiptExporter::save(bytes("x"), testing::sampleTime(), settings, chooser);

    EXPECT_EQ(written, remembered / "pallowmere-receipt-20250314-0905-2.pdf");
    EXPECT_FALSE(fs::exists(root / "nowhere"));
}

TEST_F(ReceiptExporterTest, UnreachableRememberedFolderIsForgottenAndTheUserAsked)
{
    const auto chosen = folder("chosen");
    std::ofstream(root / "plain-file") << "not a folder";
    // A deleted folder, a plain file, a relative path and an empty string each count as
    // unreachable.
    for (const std::string& stored : {(root / "deleted").string(), (root / "plain-file").string(),
                                      std::string("relative/folder"), std::string()}) {
        SCOPED_TRACE(stored);
        settings.setValue("ReceiptOutputBookmark", stored);
        chooser.answer = chosen / "r.pdf";
        chooser.requests.clear();

        const auto written = ReceiptExporter::save(bytes("x"), testing::sampleTime(), settings, chooser);

        EXPECT_EQ(chooser.requests.size(), 1U);
        EXPECT_EQ(written.value().parent_path(), chosen);
        EXPECT_EQ(settings.value("ReceiptOutputBookmark"), chosen.string());
    }
}

TEST_F(ReceiptExporterTest, RememberedFolderThatRefusesTheWriteIsForgotten)
{
    // /proc is a folder that even the superuser cannot create files in.
    settings.setValue("ReceiptOutputBookmark", "/proc");
    chooser.answer = std::nullopt;

    // The write into /proc fails, so that folder is forgotten and the chooser is asked once; with
    // the dialog cancelled, save returns nullopt.
    EXPECT_EQ(ReceiptExporter::save(bytes("x"), testing::sampleTime(), settings, chooser), std::nullopt);
    EXPECT_FALSE(settings.value("ReceiptOutputBookmark"));
    EXPECT_EQ(chooser.requests.size(), 1U);
}

TEST_F(ReceiptExporterTest, CancellingWritesNothingAndKeepsTheSettings)
{
    chooser.answer = std::nullopt;
    EXPECT_EQ(ReceiptExporter::save(bytes("x"), testing::sampleTime(), settings, chooser), std::nullopt);
    EXPECT_TRUE(settings.values.empty());
    // Not even a temporary file is left in the root.
    EXPECT_TRUE(fs::is_empty(root));
}

TEST_F(ReceiptExporterTest, FailedWriteIntoChosenFolderThrowsAndRemembersNothing)
{
    const auto previous = (root / "gone").string();
    settings.setValue("ReceiptOutputBookmark", previous);
    // The chosen file's folder does not exist, so the write throws std::system_error out of save.
    chooser.answer = root / "missing-folder" / "r.pdf";

    EXPECT_THROW(ReceiptExporter::save(bytes("x"), testing::sampleTime(), settings, chooser),
                 std::system_error);
    // The unreachable folder was forgotten before asking; the failed one is not remembered.
    EXPECT_FALSE(settings.value("ReceiptOutputBookmark"));
}

TEST_F(ReceiptExporterTest, ReceiptAppearsUnderItsNameOnlyWhenComplete)
{
    const auto remembered = folder("remembered");
    settings.setValue("ReceiptOutputBookmark", remembered.string());
    // An earlier file already holds the default name, so the receipt goes to a numbered name and
    // the earlier file must stay as it was.
    std::ofstream(remembered / defaultName) << "earlier";
    // Non-blocking, so read returns at once with the events that queued up during save.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(
        ::inotify_add_watch(watch, remembered.c_str(), IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO),
        0);

    const auto written =
        ReceiptExporter::save(bytes("complete receipt"), testing::sampleTime(), settings, chooser);

    // Nothing is ever written into a file under the receipt's own name: it arrives whole.
    std::vector<char> buffer(64 * 1024);
    const ssize_t length = ::read(watch, buffer.data(), buffer.size());
    ::close(watch);
    ASSERT_GT(length, 0);
    bool arrived = false;
    // Events vary in length: each is the fixed header plus len bytes of name, so offset advances
    // by both.
    for (ssize_t offset = 0; offset < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        // Events with no name, or for other files such as the temporary, are skipped. For the
        // receipt's own name, no modify or close-after-write event may appear.
        if (event->len == 0 || written.value().filename() != event->name) {
            continue;
        }
        EXPECT_EQ(event->mask & (IN_MODIFY | IN_CLOSE_WRITE), 0U) << std::hex << event->mask;
        arrived = true;
    }
    EXPECT_TRUE(arrived);
    EXPECT_EQ(testing::readWholeFile(written.value()), "complete receipt");
    EXPECT_EQ(testing::readWholeFile(remembered / defaultName), "earlier");
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(remembered), fs::directory_iterator()), 2);
}

// Killed saves leave their hidden temporary file; the next save into the folder sweeps the stale ones
// and nothing else: not one that may be another instance's save in progress, nor look-alikes.
TEST_F(ReceiptExporterTest, SavingSweepsStaleTemporaryFilesOfKilledSaves)
{
    const auto remembered = folder("remembered");
    settings.setValue("ReceiptOutputBookmark", remembered.string());
    // Moves a file's modification time back by the given age, so that the sweep sees it as old.
    const auto age = [](const fs::path& file, std::chrono::seconds seconds) {
        fs::last_write_time(file, fs::last_write_time(file) - seconds);
    };
    // The stale names are the hidden prefix plus exactly six letters or digits, aged two hours.
    // Among the kept ones, ".abc" and ".abcdefg" survive on length, ".abc-de" on its hyphen, and
    // "fresh1" because it is recent.
    std::vector<std::string> stale{".pallowmere-receipt.a1B2c3", ".pallowmere-receipt.ZZZZZZ"};
    std::vector<std::string> kept{".pallowmere-receipt.fresh1",    ".pallowmere-receipt.abc",
                                  ".pallowmere-receipt.abcdefg",   "pallowmere-receipt.abcdef",
                                  ".pallowmere-receipt.abc-de",    ".other-receipt.abcdef",
                                  ".pallowmere-receipt.pdf.abcde", "notes.txt"};
    for (const auto& name : stale) {
        testing::writeWholeFile(remembered / name, "partial");
        age(remembered / name, 2h);
    }
    for (const auto& name : kept) {
        testing::writeWholeFile(remembered / name, "other");
        if (name != ".pallowmere-receipt.fresh1") {
            age(remembered / name, 2h);
        }
    }
    // A folder with a matching name and age is kept as well; only files are swept.
    fs::create_directory(remembered / ".pallowmere-receipt.folder");
    age(remembered / ".pallowmere-receipt.folder", 2h);
    kept.emplace_back(".pallowmere-receipt.folder");

    const auto written = ReceiptExporter::save(bytes("receipt"), testing::sampleTime(), settings, chooser);

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(remembered)) {
        left.push_back(entry.path().filename().string());
    }
    // The receipt itself is the only new entry in the folder.
    kept.push_back(defaultName);
    std::ranges::sort(kept);
    std::ranges::sort(left);
    EXPECT_EQ(left, kept);
    EXPECT_EQ(written, remembered / defaultName);
}

TEST_F(ReceiptExporterTest, UniquePathSkipsEveryTakenName)
{
    const auto target = folder("target");
    EXPECT_EQ(ReceiptExporter::uniquePath(target, "r.pdf"), target / "r.pdf");
    std::ofstream(target / "r.pdf") << "1";
    std::ofstream(target / "r-2.pdf") << "2";
    EXPECT_EQ(ReceiptExporter::uniquePath(target, "r.pdf"), target / "r-3.pdf");
    // Numbering works on the name it is given: r-2.pdf gets its own -2 instead of becoming r-3.
    EXPECT_EQ(ReceiptExporter::uniquePath(target, "r-2.pdf"), target / "r-2-2.pdf");
}

TEST_F(ReceiptExporterTest, StoreFailureAfterSavingIsIgnored)
{
    class FailingSettings : public MapSettings
    {
    public:
        // Only setValue throws. The test expects the saved path to be returned anyway and the file
        // to hold its bytes.
        void setValue(std::string_view, const std::string&) override { throw std::runtime_error("settings"); }
    };
    FailingSettings failing;
    const auto chosen = folder("chosen");
    chooser.answer = chosen / "r.pdf";

    const auto written = ReceiptExporter::save(bytes("x"), testing::sampleTime(), failing, chooser);

    EXPECT_EQ(written, chosen / "r.pdf");
    EXPECT_EQ(testing::readWholeFile(written.value()), "x");
}

} // namespace
} // namespace pallowmere
