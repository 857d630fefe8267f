#include "specs/FileSpecCustomizationStore.h"

#include "TemporaryFolder.h"
#include "specs/SpecCustomizationStoreError.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

namespace pallowmere {
namespace {

using testing::readWholeFile;
using testing::TemporaryFolder;
using testing::writeWholeFile;

JSONValue document(std::string id)
{
    return JSONValue::object(
        {{"id", JSONValue::string(std::move(id))}, {"schemaVersion", JSONValue::number(1)}});
}

std::vector<std::filesystem::path> folderEntries(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        entries.push_back(entry.path());
    }
    return entries;
}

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
    std::vector<JSONValue> documents{document("b"), document("a"), JSONValue::number(5),
                                     JSONValue::string("x")};
    store.save(documents);

    EXPECT_EQ(store.load(), documents);
    std::string text = readWholeFile(file);
    EXPECT_LT(text.find("\"schemaVersion\""), text.find("\"specs\""));
    EXPECT_NE(text.find("\n  "), std::string::npos) << "pretty-printed";

    store.save({document("c")});
    EXPECT_EQ(FileSpecCustomizationStore(file).load(), std::vector<JSONValue>{document("c")});
    EXPECT_EQ(folderEntries(folder), std::vector<std::filesystem::path>{file}) << "no temporary files left";
}

TEST_F(FileSpecCustomizationStoreTest, EmptyListIsSavedAsAnEmptyArray)
{
    FileSpecCustomizationStore store(file);
    store.save({document("a")});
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
        EXPECT_EQ(std::string(error.what()), "Saved spec overrides could not be read. " + error.detail())
            << c.text;
        EXPECT_EQ(error.detail() == unexpected, c.unexpectedFormat) << c.text << ": " << error.detail();
        EXPECT_FALSE(error.detail().empty());
        EXPECT_TRUE(error.unreadableFileDestination().has_value());
    }
}

TEST_F(FileSpecCustomizationStoreTest, FolderAtThePathAndOversizedFileAreReadFailures)
{
    std::filesystem::create_directories(file);
    FileSpecCustomizationStore store(file);
    EXPECT_EQ(loadError(store).code(), SpecCustomizationStoreError::Code::readFailed);

    std::filesystem::remove(file);
    writeWholeFile(file, R"({"specs": []})");
    std::filesystem::resize_file(file, FileSpecCustomizationStore::maxFileBytes + 1);
    EXPECT_EQ(loadError(store).detail(), "The file is larger than 67108864 bytes.");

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
    EXPECT_EQ(readWholeFile(file), damaged) << "loading changes nothing";

    store.save({document("new")});
    EXPECT_EQ(readWholeFile(destination), damaged);
    EXPECT_EQ(store.load(), std::vector<JSONValue>{document("new")});

    store.save({document("newer")});
    EXPECT_EQ(readWholeFile(destination), damaged) << "only the unreadable file is moved aside";
    EXPECT_EQ(folderEntries(folder).size(), 2u);
}

TEST_F(FileSpecCustomizationStoreTest, MovingAsideNeverReplacesAnEarlierUnreadableFile)
{
    std::filesystem::create_directories(folder);
    writeWholeFile(file, "first");
    FileSpecCustomizationStore store(file);
    std::filesystem::path destination = *loadError(store).unreadableFileDestination();
    writeWholeFile(destination, "kept from before");

    store.save({document("new")});
    EXPECT_EQ(readWholeFile(destination), "kept from before");
    EXPECT_EQ(folderEntries(folder).size(), 3u);
}

TEST_F(FileSpecCustomizationStoreTest, FolderThatCannotBeCreatedIsAWriteFailure)
{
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

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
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
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save succeeded, 2: wrong error";
    EXPECT_EQ(readWholeFile(file), before);
    EXPECT_EQ(folderEntries(folder), std::vector<std::filesystem::path>{file}) << "no temporary files left";
}

// A process killed in the middle of saving never leaves a truncated or empty file behind.
TEST_F(FileSpecCustomizationStoreTest, KilledWhileSavingLeavesACompleteFile)
{
    const std::vector<JSONValue> small{document("small")};
    const std::vector<JSONValue> large(200, document(std::string(2000, 'L')));
    FileSpecCustomizationStore(file).save(small);

    for (int round = 0; round < 5; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FileSpecCustomizationStore store(file);
            for (;;) {
                store.save(large);
                store.save(small);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + 15 * round));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        std::vector<JSONValue> loaded = FileSpecCustomizationStore(file).load();
        EXPECT_TRUE(loaded == small || loaded == large) << "round " << round;
    }
}

TEST(FileSpecCustomizationStoreDefault, FollowsXDGDataHomeThenHomeThenTheTemporaryFolder)
{
    auto saved = [](const char* name) {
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
    EXPECT_EQ(FileSpecCustomizationStore::defaultFileURL(), "/data/home/Pallowmere/spec-overrides.json");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(FileSpecCustomizationStore::defaultFileURL(),
              "/home/someone/.local/share/Pallowmere/spec-overrides.json");
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    EXPECT_EQ(FileSpecCustomizationStore::defaultFileURL(),
              std::filesystem::temp_directory_path() / "Pallowmere" / "spec-overrides.json");
    EXPECT_EQ(FileSpecCustomizationStore().fileURL(), FileSpecCustomizationStore::defaultFileURL());

    restore("XDG_DATA_HOME", xdg);
    restore("HOME", home);
}

} // namespace
} // namespace pallowmere
