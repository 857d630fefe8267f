/*
 * Tests FileSpecCustomizationStore, which saves a list of JSON documents in a file as an object
 * with "schemaVersion" and "specs" and loads that list back. The tests cover a missing file,
 * folder creation, compact writing of deeply nested documents, and the removal of temporary files
 * that interrupted saves leave behind. They also cover read failures with their reasons, moving an
 * unreadable file aside at the next save, refusing saves too big to read back, and default path
 * selection. Two tests run a save in a forked child under a file-size limit or a SIGKILL; the
 * second uses an inotify watch on the folder, with temporaryFilesCreated and drainEvents, to time
 * each kill against the store's temporary files.
 */
#include "specs/FileSpecCustomizationStore.h"

#include "TemporaryFolder.h"
#include "specs/SpecCustomizationStoreError.h"
#include "specs/SpecLoader.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <string_view>

namespace pallowmere {
namespace {

using testing::readWholeFile;
using testing::TemporaryFolder;
using testing::writeWholeFile;

// A minimal spec-like object; documents with different ids compare unequal, which lets the tests
// tell saved lists apart.
JSONValue document(std::string id)
{
    return JSONValue::object(
        {{"id", JSONValue::string(std::move(id))}, {"schemaVersion", JSONValue::number(1)}});
}

std::vector<std::filesystem::path> folderEntries(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> entries;
    // directory_iterator gives no particular order, so the tests compare the result only by size
    // or against a single entry.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        entries.push_back(entry.path());
    }
    return entries;
}

// Blocks until the watch reports creations; how many of them were the store's temporary files.
std::size_t temporaryFilesCreated(int watch)
{
    // The buffer is aligned for inotify_event so that the cast below is valid, and it is large
    // enough to hold many events from one read.
    alignas(inotify_event) std::array<char, 16 * 1024> buffer{};
    // Blocks until at least one event arrives. If the read fails, length is −1, the loop does not
    // run and the result is 0.
    const ssize_t length = ::read(watch, buffer.data(), buffer.size());
    std::size_t created = 0;
    for (ssize_t offset = 0; offset < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
        // Each record is a fixed header followed by event->len bytes of name, so the next record
        // starts that far on.
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->len > 0 && std::string_view(event->name).starts_with(".spec-overrides.json.")) {
            ++created;
        }
    }
    return created;
}

void drainEvents(int watch)
{
    // A zero timeout only checks for pending events; reading until none remain leaves the next
    // round to count only its own creations.
    pollfd pending{watch, POLLIN, 0};
    while (::poll(&pending, 1, 0) > 0) {
        temporaryFilesCreated(watch);
    }
}

// Returns the thrown error. If load succeeds, a failure is recorded and a placeholder error is
// returned so that the calling test can go on.
SpecCustomizationStoreError loadError(FileSpecCustomizationStore& store)
{
    try {
        store.load();
    } catch (const SpecCustomizationStoreError& error) {
        return error;
    }
    ADD_FAILURE() << "load() succeeded";
    return SpecCustomizationStoreError::writeFailed("");
}

class FileSpecCustomizationStoreTest : public ::testing::Test
{
protected:
    TemporaryFolder temporary;
    // The store's folder sits inside a fresh temporary folder and does not exist yet, so tests can
    // check whether load or save creates it.
    std::filesystem::path folder = temporary.path() / "Pallowmere";
    std::filesystem::path file = folder / "spec-overrides.json";
};

TEST_F(FileSpecCustomizationStoreTest, MissingFileLoadsAsEmptyAndCreatesNothing)
{
    FileSpecCustomizationStore store(file);
    EXPECT_TRUE(store.load().empty());
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(FileSpecCustomizationStoreTest, SaveCreatesTheFolderAndLoadReturnsTheDocumentsInOrder)
{
    FileSpecCustomizationStore store(file);
    // Documents need not be objects: the number and the string are stored as they are, and the
    // order b before a is kept.
    std::vector<JSONValue> documents{document("b"), document("a"), JSONValue::number(5),
                                     JSONValue::string("x")};
    store.save(documents);

    EXPECT_EQ(store.load(), documents);
    std::string text = readWholeFile(file);
    EXPECT_LT(text.find("\"schemaVersion\""), text.find("\"specs\""));
    // A newline followed by two spaces shows that this file is written indented.
    EXPECT_NE(text.find("\n  "), std::string::npos) << "indented";

    store.save({document("c")});
    EXPECT_EQ(FileSpecCustomizationStore(file).load(), std::vector<JSONValue>{document("c")});
    EXPECT_EQ(folderEntries(folder), std::vector<std::filesystem::path>{file}) << "no temporary files left";
}

// Indentation grows with the depth, so indented nested documents could outgrow the store's own read cap.
TEST_F(FileSpecCustomizationStoreTest, DeeplyNestedDocumentsAreStoredCompactly)
{
    // One level for the outer object and one for the "nested" array, plus depth brackets, comes to
    // exactly maxNestingLevels; the ASSERT_LE below confirms the input stays within it.
    const int depth = SpecLoader::maxNestingLevels - 2;
    const std::string nested = std::string(depth, '[') + std::string(depth, ']');
    std::string input = R"({"id":"deep","nested":[)";
    // A thousand deep copies make the indentation cost large: indented, each copy would carry
    // whitespace growing with its depth, so a file under twice the input size shows compact
    // output.
    for (int index = 0; index < 1000; ++index) {
        input += (index == 0 ? "" : ",") + nested;
    }
    input += "]}";
    ASSERT_LE(SpecLoader::maxNestingDepth(input), SpecLoader::maxNestingLevels);
    const JSONValue deep = JSONValue::parse(input);

    FileSpecCustomizationStore store(file);
    store.save({deep});

    EXPECT_LT(std::filesystem::file_size(file), 2 * input.size());
    EXPECT_EQ(store.load(), std::vector<JSONValue>{deep});
}

// Temporary files of saves killed before their rename; a load clears them and nothing else.
TEST_F(FileSpecCustomizationStoreTest, LoadRemovesTheTemporaryFilesOfInterruptedSaves)
{
    std::filesystem::create_directories(folder / "sub");
    // The two leftovers show the pattern a load removes: ".spec-overrides.json." followed by
    // exactly six letters or digits. Each name in others breaks that pattern in one way: five
    // characters, an added suffix, a hyphen, no leading dot, another base name, or a subfolder.
    const std::vector<std::string> leftovers{".spec-overrides.json.Ab12Cd", ".spec-overrides.json.000000"};
    const std::vector<std::string> others{".spec-overrides.json.Ab12C",
                                          ".spec-overrides.json.Ab12Cd.bak",
                                          ".spec-overrides.json.Ab-2Cd",
                                          "spec-overrides.json.Ab12Cd",
                                          ".other.json.Ab12Cd",
                                          "spec-overrides.json.unreadable-1",
                                          "sub/.spec-overrides.json.Ab12Cd"};
    for (const std::string& name : leftovers) {
        writeWholeFile(folder / name, "partial");
    }
    for (const std::string& name : others) {
        writeWholeFile(folder / name, "kept");
    }

    // With only leftovers and no main file, load returns an empty list and still removes them.
    EXPECT_TRUE(FileSpecCustomizationStore(file).load().empty()) << "a first save cut short left no file";
    for (const std::string& name : leftovers) {
        EXPECT_FALSE(std::filesystem::exists(folder / name)) << name;
    }
    for (const std::string& name : others) {
        EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
    }

    FileSpecCustomizationStore store(file);
    store.save({document("a")});
    // A leftover that appears beside an existing file is also removed by the next load.
    writeWholeFile(folder / leftovers[0], "partial");
    EXPECT_EQ(store.load(), std::vector<JSONValue>{document("a")});
    EXPECT_FALSE(std::filesystem::exists(folder / leftovers[0]));
}

TEST_F(FileSpecCustomizationStoreTest, EmptyListIsSavedAsAnEmptyArray)
{
    FileSpecCustomizationStore store(file);
    store.save({document("a")});
    // Saving an empty list writes "specs": [] rather than deleting the file.
    store.save({});
    EXPECT_EQ(JSONValue::parse(readWholeFile(file)),
              JSONValue::object({{"schemaVersion", JSONValue::number(1)}, {"specs", JSONValue::array({})}}));
    EXPECT_TRUE(store.load().empty());
}

TEST_F(FileSpecCustomizationStoreTest, SchemaVersionOfTheFileIsNotLookedAt)
{
    std::filesystem::create_directories(folder);
    for (std::string text :
         {R"({"schemaVersion": 2, "specs": [{"id": "a"}]})", R"({"specs": [{"id": "a"}]})"}) {
        writeWholeFile(file, text);
        EXPECT_EQ(FileSpecCustomizationStore(file).load(),
                  std::vector<JSONValue>{JSONValue::object({{"id", JSONValue::string("a")}})})
            << text;
    }
}

TEST_F(FileSpecCustomizationStoreTest, UnreadableFilesFailWithTheirReason)
{
    const std::string unexpected = "The saved override file has an unexpected format.";
    struct Case
    {
        std::string text;
        bool unexpectedFormat;
    };
    for (const Case& c : {
             // The first three are valid JSON of the wrong shape and must give the fixed
             // unexpected-format detail; the others, including "5" and a duplicated "specs"
             // member, must give some other detail, which must not be empty.
             Case{R"([{"id": "a"}])", true},
             Case{R"({"specs": {"id": "a"}})", true},
             Case{R"({"schemaVersion": 1})", true},
             Case{"5", false},
             Case{"", false},
             Case{R"({"specs": [)", false},
             Case{R"({"specs": [], "specs": []})", false},
         }) {
        std::filesystem::create_directories(folder);
        writeWholeFile(file, c.text);
        FileSpecCustomizationStore store(file);
        SpecCustomizationStoreError error = loadError(store);
        EXPECT_EQ(error.code(), SpecCustomizationStoreError::Code::readFailed) << c.text;
        // what() is always the fixed sentence followed by the detail.
        EXPECT_EQ(std::string(error.what()), "Saved spec overrides could not be read. " + error.detail())
            << c.text;
        EXPECT_EQ(error.detail() == unexpected, c.unexpectedFormat) << c.text << ": " << error.detail();
        EXPECT_FALSE(error.detail().empty());
        // Every read failure reports where the unreadable file would be moved.
        EXPECT_TRUE(error.unreadableFileDestination().has_value());
    }
}

TEST_F(FileSpecCustomizationStoreTest, FolderAtThePathAndOversizedFileAreReadFailures)
{
    // A folder at the file's path cannot be read as a file.
    std::filesystem::create_directories(file);
    FileSpecCustomizationStore store(file);
    EXPECT_EQ(loadError(store).code(), SpecCustomizationStoreError::Code::readFailed);

    std::filesystem::remove(file);
    writeWholeFile(file, R"({"specs": []})");
    std::filesystem::resize_file(file, FileSpecCustomizationStore::maxFileBytes + 1);
    EXPECT_EQ(loadError(store).detail(), "The file is larger than 67108864 bytes.");

    // resize_file pads with zero bytes, so the file at exactly the cap is read and then fails for
    // another reason.
    std::filesystem::resize_file(file, FileSpecCustomizationStore::maxFileBytes);
    EXPECT_NE(loadError(store).detail(), "The file is larger than 67108864 bytes.")
        << "at the cap it is read";
}

TEST_F(FileSpecCustomizationStoreTest, UnreadableFileIsMovedAsideBeforeTheFirstSave)
{
    std::filesystem::create_directories(folder);
    const std::string damaged = R"({"schemaVersion": 1, "specs": [{"id": "mine"})";
    writeWholeFile(file, damaged);

    FileSpecCustomizationStore store(file);
    SpecCustomizationStoreError error = loadError(store);
    ASSERT_TRUE(error.unreadableFileDestination().has_value());
    std::filesystem::path destination = *error.unreadableFileDestination();
    EXPECT_EQ(destination.parent_path(), folder);
    EXPECT_EQ(destination.filename().string().rfind("spec-overrides.json.unreadable-", 0), 0u);
    // Load only names the destination; the move itself happens at the next save.
    EXPECT_EQ(readWholeFile(file), damaged) << "loading changes nothing";

    store.save({document("new")});
    EXPECT_EQ(readWholeFile(destination), damaged);
    EXPECT_EQ(store.load(), std::vector<JSONValue>{document("new")});

    store.save({document("newer")});
    EXPECT_EQ(readWholeFile(destination), damaged) << "only the unreadable file is moved aside";
    // The file and the moved-aside copy; the second save found a readable file and moved nothing.
    EXPECT_EQ(folderEntries(folder).size(), 2u);
}

TEST_F(FileSpecCustomizationStoreTest, MovingAsideNeverReplacesAnEarlierUnreadableFile)
{
    std::filesystem::create_directories(folder);
    writeWholeFile(file, "first");
    FileSpecCustomizationStore store(file);
    std::filesystem::path destination = *loadError(store).unreadableFileDestination();
    // Occupies the destination that load reported, so the save must choose another name, leaving
    // three entries: the file, the old copy and the new one.
    writeWholeFile(destination, "kept from before");

    store.save({document("new")});
    EXPECT_EQ(readWholeFile(destination), "kept from before");
    EXPECT_EQ(folderEntries(folder).size(), 3u);
}

TEST_F(FileSpecCustomizationStoreTest, SaveThatLoadCouldNotReadBackIsRefusedAndChangesNothing)
{
    FileSpecCustomizationStore store(file);
    store.save({document("kept")});
    const std::string before = readWholeFile(file);

    // Two documents, each well below the cap, that together exceed it.
    const auto large = [](std::string id) {
        return JSONValue::object({{"id", JSONValue::string(std::move(id))},
                                  {"padding", JSONValue::string(std::string(33 * 1024 * 1024, 'x'))}});
    };
    try {
        store.save({document("kept"), large("first"), large("second")});
        ADD_FAILURE() << "saved";
    } catch (const SpecCustomizationStoreError& error) {
        EXPECT_EQ(error.code(), SpecCustomizationStoreError::Code::writeFailed);
        EXPECT_STREQ(error.what(), "Spec changes could not be saved. The saved specs would take more than "
                                   "67108864 bytes, more than Pallowmere can read back.");
    }
    // The size is checked before anything is written: the old file is unchanged and no temporary
    // file is left.
    EXPECT_EQ(readWholeFile(file), before);
    EXPECT_EQ(folderEntries(folder), std::vector<std::filesystem::path>{file});
    EXPECT_EQ(FileSpecCustomizationStore(file).load(), std::vector<JSONValue>{document("kept")});
}

TEST_F(FileSpecCustomizationStoreTest, FolderThatCannotBeCreatedIsAWriteFailure)
{
    // A regular file where the folder should be makes creating the folder fail.
    writeWholeFile(temporary.path() / "blocker", "a file, not a folder");
    FileSpecCustomizationStore store(temporary.path() / "blocker" / "spec-overrides.json");
    try {
        store.save({document("a")});
        FAIL() << "save() succeeded";
    } catch (const SpecCustomizationStoreError& error) {
        EXPECT_EQ(error.code(), SpecCustomizationStoreError::Code::writeFailed);
        EXPECT_EQ(std::string(error.what()).rfind("Spec changes could not be saved. ", 0), 0u);
    }
}

// A write that the system refuses half-way (here: a file size limit) leaves the old file as it was.
TEST_F(FileSpecCustomizationStoreTest, FailedWriteLeavesTheOldFileUnchanged)
{
    FileSpecCustomizationStore store(file);
    store.save({document("old")});
    const std::string before = readWholeFile(file);

    // Forking keeps the size limit and the ignored signal in the child only.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Without ignoring SIGXFSZ, exceeding the size limit would kill the child; with it
        // ignored, the write fails with an error the store can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // The limit is the old file's size plus 10 bytes, so a document with a 4096-character id
        // cannot fit, while the old file's size is within it.
        rlimit limit{before.size() + 10, before.size() + 10};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            store.save({document(std::string(4096, 'x'))});
        } catch (const SpecCustomizationStoreError& error) {
            ::_exit(error.code() == SpecCustomizationStoreError::Code::writeFailed ? 0 : 2);
        }
        ::_exit(1);
    }
    int status = 0;
    // The parent only checks results: exit 0 means writeFailed was thrown, 1 a successful save, 2
    // another error code.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save succeeded, 2: wrong error";
    EXPECT_EQ(readWholeFile(file), before);
    EXPECT_EQ(folderEntries(folder), std::vector<std::filesystem::path>{file}) << "no temporary files left";
}

// A process killed in the middle of saving never leaves a truncated or empty file behind. Each kill
// follows the creation of a save's temporary file; when the file is still there after the kill, the
// kill cut a save short before its rename, and at least one round must have done so.
TEST_F(FileSpecCustomizationStoreTest, KilledWhileSavingLeavesACompleteFile)
{
    const std::vector<JSONValue> small{document("small")};
    // Two hundred documents, each with a 2000-character id, make the large save take long enough
    // for a kill to land inside it.
    const std::vector<JSONValue> large(200, document(std::string(2000, 'L')));
    // Seeding the file creates the folder, which the watch needs, and gives every round a complete
    // file to start from.
    FileSpecCustomizationStore(file).save(small);

    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
    int interrupted = 0;
    // At most 200 rounds, stopping early once six kills have cut a save short.
    for (int round = 0; round < 200 && interrupted < 6; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                FileSpecCustomizationStore store(file);
                // The child alternates large and small saves until it is killed; any exception
                // exits with status 1, which the WIFSIGNALED check below reports.
                for (;;) {
                    store.save(large);
                    store.save(small);
                }
            } catch (...) {
                ::_exit(1);
            }
        }
        // Kill at the first, second or third save of the child, so both contents are cut short.
        for (int created = 0; created <= round % 3;) {
            // Waits for round % 3 + 1 temporary files. The child's saves alternate large and
            // small, so round 4 waits for two and kills during the first small save, and round 5
            // waits for three and kills during the second large save.
            created += static_cast<int>(temporaryFilesCreated(watch));
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child's save failed";

        // More than one entry means a temporary file survived, so the kill came before that save's
        // rename.
        if (folderEntries(folder).size() > 1) {
            ++interrupted;
        }
        std::vector<JSONValue> loaded = FileSpecCustomizationStore(file).load();
        // The file must hold one complete list or the other, never a mix or a truncated one.
        EXPECT_TRUE(loaded == small || loaded == large) << "round " << round;
        EXPECT_EQ(folderEntries(folder), std::vector<std::filesystem::path>{file})
            << "loading clears the temporary file";
        // Discards events from the child's creations after the counted ones, so the next round
        // starts counting from zero.
        drainEvents(watch);
    }
    ::close(watch);
    EXPECT_GT(interrupted, 0) << "no kill landed inside a save";
}

TEST(FileSpecCustomizationStoreDefault, FollowsXDGDataHomeThenHomeThenTheTemporaryFolder)
{
    auto saved = [](const char* name) {
        // The value is copied into a string because the setenv calls below may invalidate the
        // pointer getenv returned.
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    auto restore = [](const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    };
    std::optional<std::string> xdg = saved("XDG_DATA_HOME");
    std::optional<std::string> home = saved("HOME");

    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(FileSpecCustomizationStore::defaultFilePath(), "/data/home/Pallowmere/spec-overrides.json");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(FileSpecCustomizationStore::defaultFilePath(),
              "/home/someone/.local/share/Pallowmere/spec-overrides.json");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    // With neither variable set, the path falls back to the system temporary folder.
    EXPECT_EQ(FileSpecCustomizationStore::defaultFilePath(),
              std::filesystem::temp_directory_path() / "Pallowmere" / "spec-overrides.json");
    EXPECT_EQ(FileSpecCustomizationStore().filePath(), FileSpecCustomizationStore::defaultFilePath());

    // Puts back the original environment, or removes variables that were not set, so later tests
    // see the environment unchanged.
    restore("XDG_DATA_HOME", xdg);
    restore("HOME", home);
}

} // namespace
} // namespace pallowmere
