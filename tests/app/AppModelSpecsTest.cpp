/*
 * Tests spec import and export through AppModel. The fixture saves "user-spec" in the fake store
 * and builds the model. chooseSpecFile writes a valid spec document under a given id and queues it
 * as the open dialog's next answer. A new id is imported, selected and opened, while a taken id
 * waits as pendingSpecImport until it is replaced, saved as a copy or cancelled. Export tests
 * compare the written file with a separately built SpecLibrary's exportJSON, check its permissions
 * against the umask, and check the proposed file name.
 */
#include "AppModelTestSupport.h"
#include "TemporaryFolder.h"
#include "specs/BuiltInSpecs.h"

#include <sys/stat.h>

#include <QSignalSpy>

namespace pallowmere {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> idsOf(const std::vector<Spec>& specs)
{
    std::vector<std::string> ids;
    for (const Spec& spec : specs) {
        ids.push_back(spec.id);
    }
    return ids;
}

class AppModelSpecsTest : public ::testing::Test
{
protected:
    AppModelSpecsTest()
    {
        fixture.specStore->saved = {userSpecDocument("user-spec")};
        model = fixture.makeModel();
    }

    // Writes a spec file and answers the next open dialog with it.
    fs::path chooseSpecFile(const std::string& id)
    {
        const fs::path file = folder.path() / (id + ".json");
        testing::writeWholeFile(file, userSpecDocument(id).toJSON(JSONValue::Layout::pretty));
        fixture.openFileChooser->answers.push_back({file});
        return file;
    }

    testing::TemporaryFolder folder;
    AppModelFixture fixture;
    std::unique_ptr<AppModel> model;
};

TEST_F(AppModelSpecsTest, ANewSpecIsImportedSelectedAndOpened)
{
    chooseSpecFile("imported");
    model->importSpec();

    ASSERT_EQ(fixture.openFileChooser->requests.size(), 1U);
    // Import uses a one-file dialog filtered to JSON, with its own title and prompt.
    EXPECT_EQ(fixture.openFileChooser->requests.front(),
              (OpenFileRequest{OpenFileRequest::Selection::oneFile, "Choose a Pallowmere spec JSON file.",
                               "Import", "application/json"}));
    EXPECT_EQ(idsOf(model->specs()).back(), "imported");
    EXPECT_EQ(model->selectedSpecID(), "imported");
    EXPECT_EQ(model->specDetailID(), "imported");
    EXPECT_EQ(model->errorMessage(), std::nullopt);
}

TEST_F(AppModelSpecsTest, ATakenIdWaitsForTheUsersChoice)
{
    const auto specsBefore = model->specs();
    const fs::path file = chooseSpecFile("user-spec");
    model->importSpec();

    // The pending import holds the id, the name as SpecLoader reads it and the file's raw bytes.
    // The library stays unchanged and no detail screen opens until the user decides.
    ASSERT_TRUE(model->pendingSpecImport());
    EXPECT_EQ(model->pendingSpecImport()->specID, "user-spec");
    EXPECT_EQ(model->pendingSpecImport()->specName, SpecLoader::load(file).name);
    EXPECT_EQ(model->pendingSpecImport()->data, testing::readWholeFile(file));
    EXPECT_EQ(model->specs(), specsBefore);
    EXPECT_EQ(model->specDetailID(), std::nullopt);

    // A second import while one waits is a new decision.
    const QUuid firstDecision = model->pendingSpecImport()->id;
    chooseSpecFile("user-spec");
    model->importSpec();
    EXPECT_NE(model->pendingSpecImport()->id, firstDecision);

    model->cancelPendingImport();
    EXPECT_EQ(model->pendingSpecImport(), std::nullopt);
    EXPECT_EQ(model->specs(), specsBefore);
}

TEST_F(AppModelSpecsTest, ReplaceAndCopyResolveThePendingImport)
{
    const auto count = model->specs().size();
    chooseSpecFile("user-spec");
    model->importSpec();
    // Saving as a copy adds the spec under "user-spec-copy", while replacing keeps the count at
    // count + 1.
    model->saveImportAsCopy();
    EXPECT_EQ(model->pendingSpecImport(), std::nullopt);
    EXPECT_EQ(model->specs().size(), count + 1);
    EXPECT_EQ(model->selectedSpecID(), "user-spec-copy");
    EXPECT_EQ(model->specDetailID(), "user-spec-copy");

    chooseSpecFile("user-spec");
    model->importSpec();
    model->replaceLocalSpec();
    EXPECT_EQ(model->specs().size(), count + 1);
    EXPECT_EQ(model->selectedSpecID(), "user-spec");

    // Without a pending import the choices do nothing.
    const QSignalSpy changes(model.get(), &AppModel::changed);
    model->replaceLocalSpec();
    model->saveImportAsCopy();
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(AppModelSpecsTest, AnImportWhileBusyKeepsTheSelection)
{
    const auto selected = model->selectedSpecID();
    fixture.listFiles(*model, {"/batch/a.pdf"});
    model->runCheck();
    ASSERT_TRUE(model->isRunning());
    chooseSpecFile("imported");
    model->importSpec();

    // During a run the import is still stored, but the selection and detail screen stay as they
    // were.
    EXPECT_EQ(idsOf(model->specs()).back(), "imported");
    EXPECT_EQ(model->selectedSpecID(), selected);
    EXPECT_EQ(model->specDetailID(), std::nullopt);
}

TEST_F(AppModelSpecsTest, ImportFailuresSayWhatWentWrong)
{
    const fs::path invalid = folder.path() / "invalid.json";
    testing::writeWholeFile(invalid, "{\"schemaVersion\": 2}");
    const fs::path large = folder.path() / "large.json";
    // One byte over maxSpecBytes, so the loader's size check rejects it.
    testing::writeWholeFile(large, std::string(SpecLoader::maxSpecBytes + 1, ' '));

    for (const auto& file : {invalid, large, folder.path() / "missing.json"}) {
        std::string expected;
        try {
            // The expected text comes from SpecLoader's own error for each file: schema, size and
            // a missing file. ASSERT_FALSE then confirms the load did throw.
            SpecLoader::load(file);
        } catch (const SpecValidationError& error) {
            expected = error.userMessage();
        }
        ASSERT_FALSE(expected.empty());
        fixture.openFileChooser->answers.push_back({file});
        model->importSpec();
        EXPECT_EQ(model->errorMessage(), QString::fromStdString(expected)) << file;
    }
}

TEST_F(AppModelSpecsTest, AFailedSaveShowsTheSaveErrorItself)
{
    // Every save to the fake store fails, both for a new id and for a copy of a taken one.
    fixture.specStore->failSaves = true;
    const auto specsBefore = model->specs();
    const QString saveError =
        QString::fromUtf8(SpecCustomizationStoreError::writeFailed("The disk is full.").what());

    chooseSpecFile("imported");
    model->importSpec();
    // The message is the store's writeFailed text, not a read failure.
    EXPECT_EQ(model->errorMessage(), saveError) << "not \"The spec file could not be read.\"";
    EXPECT_EQ(model->specs(), specsBefore);

    model->setErrorMessage(std::nullopt);
    chooseSpecFile("user-spec");
    model->importSpec();
    model->saveImportAsCopy();
    EXPECT_EQ(model->errorMessage(), saveError);
    // The pending import is cleared even though saving the copy failed.
    EXPECT_EQ(model->pendingSpecImport(), std::nullopt) << "the dialog closes whatever the outcome";
}

TEST_F(AppModelSpecsTest, ExportWritesTheSpecsCurrentDocument)
{
    const fs::path destination = folder.path() / "exported.json";
    fixture.saveLocationChooser->answer = destination;
    // The destination already holds "old", which the export must overwrite entirely.
    testing::writeWholeFile(destination, "old");
    const std::string selected = *model->selectedSpecID();
    model->exportSpec();

    ASSERT_EQ(fixture.saveLocationChooser->requests.size(), 1U);
    EXPECT_EQ(fixture.saveLocationChooser->requests.front(),
              (SaveLocationRequest{.title = "Export this spec as JSON. User modifications are included.",
                                   .prompt = "Export",
                                   .defaultName = "pallowmere-spec-" + selected + ".json",
                                   .mimeType = "application/json"}));
    // A second library built from the built-in specs and the same store state provides the bytes
    // the file must match.
    SpecLibrary library(SpecLoader::loadBuiltInSpecs(), std::make_unique<MemorySpecStore>(fixture.specStore));
    EXPECT_EQ(testing::readWholeFile(destination), library.exportJSON(selected));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    // Readable by whoever the umask lets read a saved document, as a receipt is.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(static_cast<mode_t>(fs::status(destination).permissions() & fs::perms::all), 0666 & ~mask);

    // The detail screen's spec comes first.
    model->showSpecDetail("user-spec");
    model->exportSpec();
    EXPECT_EQ(fixture.saveLocationChooser->requests.back().defaultName, "pallowmere-spec-user-spec.json");
}

TEST_F(AppModelSpecsTest, TheProposedNameCannotLeaveTheFolder)
{
    fixture.specStore->saved = {userSpecDocument("court/dept\x01\x7f")};
    model = fixture.makeModel();
    model->showSpecDetail("court/dept\x01\x7f");
    model->exportSpec();

    ASSERT_EQ(fixture.saveLocationChooser->requests.size(), 1U);
    // "court/dept\x01\x7f" gives "court-dept--": the slash and both control characters each become
    // a hyphen, so the name stays inside the chosen folder.
    EXPECT_EQ(fixture.saveLocationChooser->requests.front().defaultName, "pallowmere-spec-court-dept--.json");
}

TEST_F(AppModelSpecsTest, ExportFailuresAndRefusals)
{
    // The parent folder is missing, so writing fails with the spec-specific message.
    fixture.saveLocationChooser->answer = folder.path() / "missing-folder" / "spec.json";
    model->exportSpec();
    EXPECT_EQ(model->errorMessage(),
              QStringLiteral("Couldn't save the spec. Choose another folder and try again."));

    // A cancelled dialog is silent.
    model->setErrorMessage(std::nullopt);
    // No answer means the dialog was cancelled.
    fixture.saveLocationChooser->answer.reset();
    model->exportSpec();
    EXPECT_EQ(model->errorMessage(), std::nullopt);

    // Neither a detail spec nor a selected one: no dialog.
    const BuiltInSpecs::ScopedResourceLookup missing([](std::string_view) { return std::nullopt; });
    fixture.specStore->saved.clear();
    model = fixture.makeModel();
    fixture.saveLocationChooser->requests.clear();
    model->exportSpec();
    EXPECT_TRUE(fixture.saveLocationChooser->requests.empty());
}

} // namespace
} // namespace pallowmere
