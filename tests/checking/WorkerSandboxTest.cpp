/*
 * Runs the sandbox probe and the check worker as child processes to test what the worker's sandbox
 * lets through. probeSandbox starts the probe with popen and reads its "name errno" lines into a
 * map. The first test expects only the read of the file under check to succeed and every other
 * operation to be refused. refusal drives a CheckWorkerProcess and returns either "checked" or the
 * refusal message. It is given either the real worker or a link named deny-seccomp or
 * deny-landlock, which makes the probe run the worker with one sandbox step refused.
 */
#include "checking/worker/WorkerSandbox.h"

#include "PDFFixtureBuilder.h"
#include "TemporaryFolder.h"
#include "checking/CheckWorkerProcess.h"
#include "specs/SpecLoader.h"

#include <poll.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace pallowmere {
namespace {

using testing::PDFFixtureBuilder;
using testing::PDFFixtureFile;
using testing::PDFFixturePage;

// Each operation the probe tried inside the sandbox, with the errno it got (0: done).
std::map<std::string, int> probeSandbox(const std::filesystem::path& readable,
                                        const std::filesystem::path& secret)
{
    // Both paths are single-quoted for the shell. Stdin comes from /dev/null, which is the
    // descriptor the probe's ioctl and setns calls use.
    const std::string command = std::string(PALLOWMERE_SANDBOX_PROBE) + " '" + readable.string() + "' '" +
                                secret.string() + "' </dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> output(popen(command.c_str(), "r"), pclose);
    std::map<std::string, int> outcomes;
    char name[128];
    int error = 0;
    // %127s keeps each name within the 128-byte buffer. Reading stops at the first line that is
    // not a name and a number, and is skipped entirely if popen failed.
    while (output && std::fscanf(output.get(), "%127s %d", name, &error) == 2) {
        outcomes[name] = error;
    }
    return outcomes;
}

TEST(WorkerSandboxTest, CodeInsideAWorkerCanReadItsFileAndDoNothingElse)
{
    ::pallowmere::testing::TemporaryFolder folder;
    const std::filesystem::path readable = folder.path() / "filing.pdf";
    const std::filesystem::path secret = folder.path() / "id_ed25519";
    std::ofstream(readable) << "%PDF-1.7";
    std::ofstream(secret) << "private key";

    std::map<std::string, int> outcomes = probeSandbox(readable, secret);
    ASSERT_FALSE(outcomes.empty()) << "the probe did not run";
    // The probe prints a "sandbox" line and exits if it could not enter either sandbox.
    ASSERT_EQ(outcomes.count("sandbox"), 0U) << "the probe could not enter the sandbox";
    EXPECT_EQ(outcomes.at("read-the-file-under-check"), 0);
    // Landlock refuses with EACCES; a kernel without it leaves reads to the user's own permissions.
    const bool landlock = outcomes.at("landlock") > 0;
    for (const char* read : {"read-another-file", "read-parent-memory-file", "read-parent-environment"}) {
        if (landlock) {
            EXPECT_EQ(outcomes.at(read), EACCES) << read;
        }
        outcomes.erase(read);
    }
    outcomes.erase("read-the-file-under-check");
    outcomes.erase("landlock");
    // The probe tries 28 operations. Removing the allowed read and the three other reads leaves
    // 24, and each must fail with EPERM.
    EXPECT_EQ(outcomes.size(), 24U);
    for (const auto& [operation, error] : outcomes) {
        EXPECT_EQ(error, EPERM) << operation;
    }
    // The file is still there and no .new file appeared, so neither a write nor a create got
    // through.
    EXPECT_TRUE(std::filesystem::exists(readable));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "filing.pdf.new"));
}

// What a worker that runs with part of its sandbox refused says when it is asked to check a file.
std::string refusal(const std::filesystem::path& executable, const std::filesystem::path& file)
{
    try {
        // The worker gets the built-in baseline-generic spec as canonical text.
        CheckWorkerProcess worker({.executable = executable},
                                  SpecLoader::loadBuiltIn("baseline-generic").raw.canonicalString());
        worker.start({file, 1});
        for (;;) {
            pollfd readable{worker.descriptor(), POLLIN, 0};
            // Blocks until the worker's descriptor is readable. A true receive() means the file
            // was checked; otherwise the loop waits again.
            poll(&readable, 1, -1);
            if (worker.receive()) {
                return "checked";
            }
        }
    } catch (const CheckWorkerFailure& failure) {
        // A refusal must be reported as refusedSandbox, and its what() text is returned as the
        // reason.
        EXPECT_EQ(failure.kind(), CheckWorkerFailure::Kind::refusedSandbox);
        return failure.what();
    }
}

TEST(WorkerSandboxTest, AWorkerThatCannotEnterItsSandboxRefusesToCheckAndSaysWhy)
{
    PDFFixturePage page;
    page.text = {"Motion to dismiss"};
    PDFFixtureFile good(PDFFixtureBuilder().addPage(page).build(), "good.pdf");
    ::pallowmere::testing::TemporaryFolder folder;
    struct Case
    {
        const char* link;
        const char* reason;
    };
    // The Landlock refusal is tried only when the running kernel reports a Landlock version.
    std::vector<Case> cases{{"deny-seccomp", "its system-call filter could not be set up"}};
    if (WorkerSandbox::landlockVersion() > 0) {
        cases.push_back({"deny-landlock", "its file-access rules could not be set up"});
    }
    for (const Case& denied : cases) {
        SCOPED_TRACE(denied.link);
        const std::filesystem::path link = folder.path() / denied.link;
        // The link points at the probe binary. Its deny- name makes the probe run the real worker
        // under a filter that refuses that sandbox step.
        std::filesystem::create_symlink(PALLOWMERE_SANDBOX_PROBE, link);
        EXPECT_EQ(refusal(link, good.path()),
                  std::string("the worker could not enter its sandbox: ") + denied.reason);
    }
    // The real worker, with nothing refused, must check the one-page fixture.
    EXPECT_EQ(refusal(PALLOWMERE_CHECK_WORKER, good.path()), "checked");
}

} // namespace
} // namespace pallowmere
