#include "AppModelTestSupport.h"
#include "PDFFixtureBuilder.h"
#include "PDFToText.h"
#include "TemporaryFolder.h"
#include "ui/Application.h"
#include "ui/MainWindow.h"
#include "ui/SettingsWindow.h"

#include <QApplication>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace pallowmere {
namespace {

// A virtual display on a loaded machine may take a while to show a window; the wait ends as soon as it does.
constexpr int windowWait = 60'000;

namespace fs = std::filesystem;

template <typename Widget = QWidget>
Widget& find(const QWidget& root, const QString& name)
{
    auto* found = root.findChild<Widget*>(name);
    if (found == nullptr) {
        throw std::runtime_error("no widget named " + name.toStdString());
    }
    return *found;
}

// A user's first batch, on a real display: the application built as main() builds it, the real check
// engine with its worker processes, and only the file dialogs, the desktop and the update feed faked.
TEST(ApplicationSmokeTest, ChecksAFolderOfPDFsAndSavesAReceipt)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const testing::TemporaryFolder folder;
    const fs::path filing = folder.path() / "filing";
    fs::create_directories(filing);
    testing::PDFFixturePage page;
    page.text = {"Motion to dismiss, page text."};
    const std::string document = testing::PDFFixtureBuilder().addPages(2, page).build();
    const std::vector<std::string> names{"01-motion.pdf", "02-declaration.pdf", "03-exhibit.pdf"};
    for (const std::string& name : names) {
        testing::writeWholeFile(filing / name, document);
    }

    AppModelFixture fixture;
    AppModelDependencies dependencies = fixture.dependencies();
    dependencies.startCheckRun = {};
    dependencies.clock = {};
    dependencies.deferredPublication.reset();
    Application application(std::move(dependencies));
    MainWindow& window = application.mainWindow();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, windowWait));
    // No window manager runs on the virtual display to hand the focus over.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, windowWait));
    const auto& mainArea = find<QStackedWidget>(window, QStringLiteral("mainArea"));

    fixture.openFileChooser->answers = {{filing}};
    QTest::mouseClick(&find<QPushButton>(window, QStringLiteral("chooseFolderButton")), Qt::LeftButton);
    ASSERT_EQ(application.model().files().size(), names.size());
    EXPECT_TRUE(find(window, QStringLiteral("fileBox")).isVisible());

    // The keyboard runs the check from anywhere in the window.
    QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(application.model().isRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !application.model().isRunning(); }, 240'000));
    EXPECT_EQ(mainArea.currentWidget()->objectName(), QStringLiteral("resultsArea"));

    auto& list = find<QListView>(window, QStringLiteral("resultsList"));
    ASSERT_TRUE(list.isVisible());
    ASSERT_EQ(list.model()->rowCount(), static_cast<int>(names.size()));
    const QModelIndex last = list.model()->index(static_cast<int>(names.size()) - 1, 0);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, list.visualRect(last).center());
    EXPECT_EQ(application.model().selectedResultID(), filing / names.back());
    EXPECT_TRUE(find(window, QStringLiteral("detailPane")).isVisible());

    const fs::path receipt = folder.path() / "receipt.pdf";
    fixture.saveLocationChooser->answer = receipt;
    QTest::mouseClick(&find<QPushButton>(window, QStringLiteral("exportReceiptButton")), Qt::LeftButton);
    ASSERT_TRUE(fs::exists(receipt));
    const std::string text = testing::pdftotext(receipt);
    for (const std::string& name : names) {
        EXPECT_NE(text.find(name), std::string::npos) << name << " is not on the receipt:\n" << text;
    }

    QTest::mouseClick(&find<QPushButton>(window, QStringLiteral("startOverButton")), Qt::LeftButton);
    const std::string specID = application.model().specs()[1].id;
    QTest::mouseClick(&find(window, QStringLiteral("specCard:") + QString::fromStdString(specID)),
                      Qt::LeftButton);
    EXPECT_EQ(mainArea.currentWidget()->objectName(), QStringLiteral("specDetailView"));

    // Preferences come up over the window and Escape puts them away.
    QTest::keyClick(&window, Qt::Key_Comma, Qt::ControlModifier);
    SettingsWindow& settings = application.settingsWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings, windowWait));
    settings.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings, windowWait));
    QTest::keyClick(&settings, Qt::Key_Escape);
    EXPECT_FALSE(settings.isVisible());
}

} // namespace
} // namespace pallowmere
