/*
 * Tests the Files helpers: ScopedFD's single ownership of a descriptor, retrying calls interrupted
 * by EINTR, capped reads that check size and file kind, atomic replacement through a temporary
 * file renamed over the target, removal of temporary files that killed writes leave behind,
 * creation of a new file under the first free generated name, and a rename that refuses to
 * replace. Failures are thrown as Files::FileError. Each error carries the step that failed, an
 * error code and a path, and fileErrorOf catches it so cases can be checked in tables.
 */
#include "base/Files.h"

#include "TemporaryFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pallowmere {
namespace {

namespace fs = std::filesystem;
using Step = Files::FileError::Step;
using testing::readWholeFile;
using testing::TemporaryFolder;
using testing::writeWholeFile;

std::span<const std::byte> bytesOf(const std::string& text)
{
    // A view over the string's characters. The string must outlive the span; here, temporaries
    // last to the end of the call that uses them.
    return std::as_bytes(std::span(text));
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    // directory_iterator gives no set order, so the names are sorted for comparison.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::ranges::sort(names);
    return names;
}

bool isOpen(int descriptor)
{
    // F_GETFD fails on a descriptor that is not open.
    return ::fcntl(descriptor, F_GETFD) != -1;
}

template <typename Operation>
std::optional<Files::FileError> fileErrorOf(Operation operation)
{
    // Exceptions of any other type propagate to the test.
    try {
        operation();
    } catch (const Files::FileError& error) {
        return error;
    }
    return std::nullopt;
}

mode_t currentUmask()
{
    // umask can only be read by setting it, so it is set to 0 and at once put back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

TEST(ScopedFD, ClosesOnceWhenItsLastOwnerGoes)
{
    int descriptor = -1;
    {
        Files::ScopedFD first(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        descriptor = first.get();
        ASSERT_TRUE(first.isValid());
        Files::ScopedFD second(std::move(first));
        // A moved-from ScopedFD no longer owns the descriptor, so only one owner will close it.
        EXPECT_FALSE(first.isValid());
        EXPECT_EQ(second.get(), descriptor);
        Files::ScopedFD third;
        third = std::move(second);
        // Moving ownership through the constructor and through assignment closes nothing along the
        // way.
        EXPECT_TRUE(isOpen(descriptor));
    }
    EXPECT_FALSE(isOpen(descriptor));

    Files::ScopedFD closed(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    descriptor = closed.get();
    // close returns 0 on success and leaves the object invalid.
    EXPECT_EQ(closed.close(), 0);
    EXPECT_FALSE(closed.isValid());
    EXPECT_FALSE(isOpen(descriptor));
    EXPECT_EQ(closed.close(), 0) << "closing twice is harmless";
}

TEST(Files, RetryOnInterruptRepeatsOnlyInterruptedCalls)
{
    int calls = 0;
    const auto interruptedTwice = [&] {
        ++calls;
        if (calls < 3) {
            errno = EINTR;
            return -1;
        }
        return 7;
    };
    // Two EINTR failures mean three calls before the result 7 comes back.
    EXPECT_EQ(Files::retryOnInterrupt(interruptedTwice), 7);
    EXPECT_EQ(calls, 3);

    calls = 0;
    const auto failing = [&] {
        ++calls;
        errno = EACCES;
        return -1;
    };
    EXPECT_EQ(Files::retryOnInterrupt(failing), -1);
    // Any other failure is returned at once, and errno is left as the call set it.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(errno, EACCES);
}

TEST(Files, ReadCappedReadsUpToTheCapAndRefusesMore)
{
    const TemporaryFolder folder;
    const fs::path fifo = folder.path() / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // With readsPipesAndDevices left unset, only regular files are accepted.
    const Files::ReadLimits regularOnly{.maxBytes = 10};
    const Files::ReadLimits anyKind{.maxBytes = 10, .readsPipesAndDevices = true};

    EXPECT_EQ(Files::readCapped(folder.write("exact", "0123456789"), regularOnly), "0123456789");
    EXPECT_EQ(Files::readCapped(folder.write("empty", ""), regularOnly), "");
    EXPECT_EQ(Files::readCapped(fifo, anyKind), "") << "a pipe without a writer reads as empty";

    struct Case
    {
        fs::path file;
        Files::ReadLimits limits;
        Step step;
        int code;
    };
    // Each case traces one refusal: 11 bytes exceed the cap of 10. /dev/zero never ends, so it is
    // too large when any kind is allowed, and the wrong kind otherwise. A folder is never a
    // regular file. A missing name gives ENOENT. A name below a regular file gives ENOTDIR.
    const std::vector<Case> cases{
        {folder.write("one-over", "0123456789A"), regularOnly, Step::tooLarge, EFBIG},
        {"/dev/zero", anyKind, Step::tooLarge, EFBIG},
        {"/dev/zero", regularOnly, Step::notRegularFile, EINVAL},
        {fifo, regularOnly, Step::notRegularFile, EINVAL},
        {folder.path(), anyKind, Step::notRegularFile, EINVAL},
        {folder.path() / "missing", anyKind, Step::open, ENOENT},
        {folder.path() / "exact" / "below-a-file", anyKind, Step::open, ENOTDIR},
    };
    for (const Case& item : cases) {
        const auto error = fileErrorOf([&] { Files::readCapped(item.file, item.limits); });
        ASSERT_TRUE(error.has_value()) << item.file;
        EXPECT_EQ(error->step(), item.step) << item.file;
        EXPECT_EQ(error->code().value(), item.code) << item.file;
        EXPECT_EQ(error->path(), item.file);
    }
}

TEST(Files, WriteAtomicallyReplacesTheWholeFileAndLeavesNothingElse)
{
    const TemporaryFolder folder;
    const fs::path file = folder.path() / "state.json";

    Files::writeAtomically(file, bytesOf("first, and longer"));
    // The shorter second write reads back whole, so no tail of "first, and longer" survives.
    Files::writeAtomically(file, bytesOf("second"));
    EXPECT_EQ(readWholeFile(file), "second");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"state.json"});
    // The replacement is owner read and write only, whatever the umask.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    std::vector<std::string> seenBeforeReplacing;
    std::string temporaryContent;
    // The hook runs after the temporary file is complete and before the rename. The leading dot
    // sorts the temporary name first.
    Files::writeAtomically(file, bytesOf("third"), [&] {
        seenBeforeReplacing = namesIn(folder.path());
        temporaryContent = readWholeFile(folder.path() / seenBeforeReplacing[0]);
        EXPECT_EQ(readWholeFile(file), "second");
    });
    ASSERT_EQ(seenBeforeReplacing.size(), 2u);
    EXPECT_TRUE(seenBeforeReplacing[0].starts_with(".state.json.")) << seenBeforeReplacing[0];
    EXPECT_EQ(temporaryContent, "third") << "complete before the rename";
    EXPECT_EQ(readWholeFile(file), "third");
}

TEST(Files, FailedAtomicWriteLeavesTheOldFile)
{
    const TemporaryFolder folder;
    const fs::path file = folder.path() / "state.json";
    Files::writeAtomically(file, bytesOf("old"));

    // When the hook throws, the exception reaches the caller, the old content stays, and the
    // temporary file is gone.
    EXPECT_THROW(Files::writeAtomically(file, bytesOf("new"), [] { throw std::runtime_error("refused"); }),
                 std::runtime_error);
    EXPECT_EQ(readWholeFile(file), "old");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"state.json"});

    const fs::path occupied = folder.path() / "occupied";
    // A non-empty folder cannot be renamed over, so the write fails at the replace step and still
    // removes its temporary file.
    fs::create_directories(occupied / "content");
    auto error = fileErrorOf([&] { Files::writeAtomically(occupied, bytesOf("new")); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->step(), Step::replace);
    EXPECT_EQ(error->path(), occupied);
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"occupied", "state.json"}));

    // A missing parent folder fails before any rename, at the create step.
    error = fileErrorOf([&] { Files::writeAtomically(folder.path() / "missing" / "file", bytesOf("new")); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->step(), Step::create);
    EXPECT_EQ(error->code().value(), ENOENT);
}

// A write killed before its rename leaves its complete temporary file; only such files are cleared.
TEST(Files, TemporaryFilesOfKilledWritesAreRemoved)
{
    const TemporaryFolder folder;
    const fs::path file = folder.path() / "state.json";
    Files::writeAtomically(file, bytesOf("old"));
    // Each name misses the temporary-file pattern in one way: a different suffix, no leading dot,
    // another file's name, or an extra trailing character. Each must survive.
    const std::vector<std::string> unrelated{".state.json.tmp", ".state.json.abc", "state.json.Ab12Cd",
                                             ".other.json.Ab12Cd", ".state.json.Ab12Cd~"};
    for (const std::string& name : unrelated) {
        writeWholeFile(folder.path() / name, "kept");
    }

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The hook ends the child with status 0 just before the rename, as a kill would. Exit
        // status 1 would mean the hook never ran.
        Files::writeAtomically(file, bytesOf("new"), [] { ::_exit(0); });
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The count is the unrelated files, state.json and the leftover temporary file.
    ASSERT_EQ(namesIn(folder.path()).size(), unrelated.size() + 2) << "the killed write's file is left";

    Files::removeTemporaryFilesOf(file);
    std::vector<std::string> expected = unrelated;
    expected.push_back("state.json");
    std::ranges::sort(expected);
    EXPECT_EQ(namesIn(folder.path()), expected);
    EXPECT_EQ(readWholeFile(file), "old");

    // A missing folder is not an error for cleanup.
    Files::removeTemporaryFilesOf(folder.path() / "missing" / "state.json");
}

TEST(Files, WriteNewFileTakesTheFirstFreeNameAndReplacesNothing)
{
    const TemporaryFolder folder;
    const auto nameFor = [](std::uint64_t number) { return "r" + std::to_string(number) + ".pdf"; };
    writeWholeFile(folder.path() / "r1.pdf", "existing");
    fs::create_directory(folder.path() / "r2.pdf");
    // A file, a folder and a dangling link each take a name, so r1 to r3 are all taken.
    fs::create_symlink(folder.path() / "nowhere", folder.path() / "r3.pdf");

    const fs::path written = Files::writeNewFile(bytesOf("new"), folder.path(), "receipt", nameFor);

    EXPECT_EQ(written, folder.path() / "r4.pdf");
    EXPECT_EQ(readWholeFile(written), "new");
    EXPECT_EQ(readWholeFile(folder.path() / "r1.pdf"), "existing");
    // The dangling link was not followed, so nothing was written at its target.
    EXPECT_FALSE(fs::exists(folder.path() / "nowhere"));
    EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"r1.pdf", "r2.pdf", "r3.pdf", "r4.pdf"}));
    // Unlike a private atomic replacement, a new file is shared as the user's umask says.
    EXPECT_EQ(static_cast<mode_t>(fs::status(written).permissions() & fs::perms::all),
              0666 & ~currentUmask());

    const auto error = fileErrorOf(
        [&] { Files::writeNewFile(bytesOf("new"), folder.path() / "missing", "receipt", nameFor); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->step(), Step::create);
    EXPECT_EQ(error->code(), std::errc::no_such_file_or_directory);
}

TEST(Files, RenameWithoutReplacingRefusesATakenName)
{
    const TemporaryFolder folder;
    const fs::path from = folder.write("from", "moved");
    const fs::path taken = folder.write("taken", "kept");
    fs::create_symlink(folder.path() / "nowhere", folder.path() / "dangling");

    // A dangling link still takes the name, so the rename is refused without an exception.
    EXPECT_FALSE(Files::renameWithoutReplacing(from, taken));
    EXPECT_FALSE(Files::renameWithoutReplacing(from, folder.path() / "dangling"));
    EXPECT_EQ(readWholeFile(taken), "kept");
    EXPECT_TRUE(Files::renameWithoutReplacing(from, folder.path() / "free"));
    EXPECT_EQ(readWholeFile(folder.path() / "free"), "moved");
    EXPECT_FALSE(fs::exists(from));

    // A missing source is an error, thrown at the replace step, not a refusal.
    const auto error = fileErrorOf(
        [&] { Files::renameWithoutReplacing(folder.path() / "absent", folder.path() / "other"); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->step(), Step::replace);
    EXPECT_EQ(error->code().value(), ENOENT);
}

} // namespace
} // namespace pallowmere
