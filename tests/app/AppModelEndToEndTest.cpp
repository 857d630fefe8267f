/*
 * Drives an AppModel built from production run dependencies through a real batch. Twelve generated
 * two-page PDFs and one file that is not a PDF are picked through the fake folder dialog and
 * checked. The batch is then exported twice as receipts, and their text is read back with
 * pdftotext. Two regex helpers pull the receipt number, or its date part, out of that text. This
 * lets the test tie the proposed file name to the number and tell the two receipts apart. The
 * fixture's fake choosers and desktop record every request, so the dialog and reveal steps are
 * checked against those records.
 */
#include "AppModelTestSupport.h"
#include "PDFFixtureBuilder.h"
#include "PDFToText.h"
#include "TemporaryFolder.h"

#include <QTest>

#include <regex>

namespace pallowmere {
namespace {

namespace fs = std::filesystem;

// The receipt number's date, "yyyyMMdd".
std::string numberDate(const std::string& receiptText)
{
    std::smatch match;
    // Captures the eight digits between "PM-" and the six hex digits, so "PM-12345678-0a1b2c"
    // yields "12345678".
    const std::regex number("PM-([0-9]{8})-[0-9a-f]{6}");
    // EXPECT_TRUE records a failure but does not stop the test, so the size check on the next line
    // keeps the empty match from being indexed.
    EXPECT_TRUE(std::regex_search(receiptText, match, number)) << receiptText;
    return match.size() > 1 ? match[1].str() : std::string();
}

std::string numberOf(const std::string& receiptText)
{
    std::smatch match;
    // Returns the whole receipt number, or an empty string when the text has none, so two receipts
    // can be compared by number.
    std::regex_search(receiptText, match, std::regex("PM-[0-9]{8}-[0-9a-f]{6}"));
    return match.empty() ? std::string() : match[0].str();
}

TEST(AppModelEndToEnd, ARealBatchAndItsReceipt)
{
    const testing::TemporaryFolder folder;
    const fs::path pdfs = folder.path() / "filing";
    fs::create_directories(pdfs);
    testing::PDFFixturePage page;
    page.text = {"Motion to dismiss, page text."};
    const std::string document = testing::PDFFixtureBuilder().addPages(2, page).build();
    // All twelve exhibits share one generated document, so only the broken file can come out
    // differently.
    for (int index = 1; index <= 12; ++index) {
        testing::writeWholeFile(pdfs / ("exhibit-" + std::to_string(index) + ".pdf"), document);
    }
    // Carries a .pdf extension but no PDF content, so it is listed like the others and later
    // counted as undetermined.
    testing::writeWholeFile(pdfs / "broken.pdf", "not a PDF");

    AppModelFixture fixture;
    AppModel model(fixture.productionRunDependencies());
    fixture.openFileChooser->answers = {{pdfs}};
    model.chooseFolder();
    // Thirteen is the twelve exhibits plus broken.pdf; the extension alone admits it to the list.
    ASSERT_EQ(model.files().size(), 13U);

    model.runCheck();
    // The check runs for real, so qWaitFor keeps processing events until the run ends, giving up
    // after 240 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isRunning(); }, 240'000));

    ASSERT_TRUE(model.summary());
    EXPECT_EQ(model.results(), model.summary()->files);
    std::vector<fs::path> resultPaths;
    for (const auto& result : model.results()) {
        resultPaths.push_back(result.path);
    }
    // Results are compared path by path against files(), which shows they keep the order in which
    // the files were listed.
    EXPECT_EQ(resultPaths, model.files()) << "input order";
    EXPECT_EQ(model.runCompleted(), 13);
    EXPECT_TRUE(model.progressText().startsWith(QStringLiteral("Done in ")))
        << model.progressText().toStdString();
    EXPECT_EQ(model.summary()->undeterminedCount(), 1) << "the broken file";
    EXPECT_TRUE(model.selectedResultID());

    const fs::path receipts = folder.path() / "receipts";
    fs::create_directories(receipts);
    fixture.saveLocationChooser->answer = receipts / "first.pdf";
    model.exportReceipt();
    ASSERT_TRUE(model.lastReceiptPath());
    const std::string first = testing::pdftotext(*model.lastReceiptPath());
    EXPECT_NE(first.find(model.summary()->specName), std::string::npos);
    EXPECT_NE(first.find("exhibit-12.pdf"), std::string::npos);
    ASSERT_EQ(fixture.saveLocationChooser->requests.size(), 1U);
    // The dialog's proposed name must contain the date from the receipt's own number, so both come
    // from the same moment.
    EXPECT_NE(fixture.saveLocationChooser->requests.front().defaultName.find(numberDate(first)),
              std::string::npos)
        << "one instant for the number and the name";

    // The second receipt goes into the remembered folder, under its own time's name and a new number.
    model.exportReceipt();
    ASSERT_TRUE(model.lastReceiptPath());
    // The second export lands in the receipts folder picked for the first one.
    EXPECT_EQ(model.lastReceiptPath()->parent_path(), receipts);
    const std::string second = testing::pdftotext(*model.lastReceiptPath());
    EXPECT_NE(model.lastReceiptPath()->filename().string().find(numberDate(second)), std::string::npos);
    // Two exports of the same batch still get different receipt numbers.
    EXPECT_NE(numberOf(first), numberOf(second));

    model.revealReceipt();
    // Reveal hands exactly the latest receipt to the fake desktop, not the first one.
    EXPECT_EQ(fixture.desktop->shownInFolder, std::vector<fs::path>{*model.lastReceiptPath()});
}

} // namespace
} // namespace pallowmere
