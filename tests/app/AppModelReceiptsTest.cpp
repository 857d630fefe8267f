/*
 * Tests receipt export and reveal on a batch that was started and cancelled at once, so a summary
 * exists with both files kept as skipped. Export asks the fake save chooser for a location, writes
 * a PDF there and records it as lastReceiptPath. revealReceipt later hands that path to the fake
 * desktop, and failures keep the previous path while setting an error message.
 */
#include "AppModelTestSupport.h"
#include "TemporaryFolder.h"

#include <QSignalSpy>

namespace pallowmere {
namespace {

namespace fs = std::filesystem;

// The message a failed receipt write must produce.
const QString saveFailedMessage =
    QStringLiteral("Couldn't save the receipt. Choose another folder and try again.");

class AppModelReceiptsTest : public ::testing::Test
{
protected:
    AppModelReceiptsTest()
    {
        model = fixture.makeModel();
        // A cancelled batch: its files are kept as skipped.
        fixture.listFiles(*model, {folder.path() / "a.pdf", folder.path() / "b.pdf"});
        model->runCheck();
        model->cancelRun();
    }

    testing::TemporaryFolder folder;
    AppModelFixture fixture;
    std::unique_ptr<AppModel> model;
};

TEST_F(AppModelReceiptsTest, ACancelledBatchHasAReceiptToShow)
{
    ASSERT_TRUE(model->summary());
    fixture.saveLocationChooser->answer = folder.path() / "receipt.pdf";
    model->exportReceipt();

    EXPECT_EQ(model->lastReceiptPath(), folder.path() / "receipt.pdf");
    // The file must start with the PDF header, so a real PDF was written.
    EXPECT_TRUE(testing::readWholeFile(folder.path() / "receipt.pdf").starts_with("%PDF-"));
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    ASSERT_EQ(fixture.saveLocationChooser->requests.size(), 1U);
    // The proposed name starts with the receipt prefix; the rest of the name is not checked here.
    EXPECT_TRUE(fixture.saveLocationChooser->requests.front().defaultName.starts_with("pallowmere-receipt-"));

    model->revealReceipt();
    EXPECT_EQ(fixture.desktop->shownInFolder, std::vector<fs::path>{folder.path() / "receipt.pdf"});
}

TEST_F(AppModelReceiptsTest, ACancelledDialogIsSilentAndAFailedSaveIsReported)
{
    const fs::path earlier = folder.path() / "earlier.pdf";
    // After one successful save, the next export is the cancelled dialog the test name refers to.
    // It must set no message and keep the earlier receipt as the last one.
    fixture.saveReceipt(*model, earlier);
    model->exportReceipt();
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(model->lastReceiptPath(), earlier);

    // The parent folder does not exist, so the write fails. The error is shown, and
    // lastReceiptPath still points at the earlier receipt.
    fixture.saveLocationChooser->answer = folder.path() / "missing-folder" / "receipt.pdf";
    model->exportReceipt();
    EXPECT_EQ(model->errorMessage(), saveFailedMessage);
    EXPECT_EQ(model->lastReceiptPath(), earlier);
}

TEST_F(AppModelReceiptsTest, WithoutABatchResultNothingHappens)
{
    // startOver drops the batch result, so export opens no dialog, reveal shows nothing, and
    // neither emits changed.
    model->startOver();
    const QSignalSpy changes(model.get(), &AppModel::changed);
    model->exportReceipt();
    model->revealReceipt();

    EXPECT_TRUE(fixture.saveLocationChooser->requests.empty());
    EXPECT_TRUE(fixture.desktop->shownInFolder.empty());
    EXPECT_EQ(changes.count(), 0);
}

} // namespace
} // namespace pallowmere
