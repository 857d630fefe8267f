#pragma once

#include "AppModelTestSupport.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>

// Failures show texts as texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '{' << texts.join(QStringLiteral(", ")).toStdString() << '}';
}

namespace pallowmere::testing {

// The widget of that name under root; the test fails at once when there is none.
template <typename Widget = QWidget>
Widget& child(const QWidget& root, const QString& name)
{
    auto* found = root.findChild<Widget*>(name);
    if (found == nullptr) {
        throw std::runtime_error("no widget named " + name.toStdString());
    }
    return *found;
}

// A shown main window over a real model whose edges are fakes.
class MainWindowTest : public ::testing::Test
{
protected:
    void makeWindow() { makeWindow(fixture.dependencies()); }
    void makeWindow(AppModelDependencies dependencies)
    {
        window.reset();
        model = std::make_unique<AppModel>(std::move(dependencies));
        window = std::make_unique<MainWindow>(*model, *fixture.desktop);
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Files that only the fake engine reads.
    void listFiles(std::vector<std::filesystem::path> files = {"/filings/a.pdf", "/filings/b.pdf"})
    {
        fixture.listFiles(*model, files);
    }
    void startRun()
    {
        listFiles();
        model->runCheck();
        ASSERT_TRUE(model->isRunning());
    }
    // A cancelled batch: its result is shown like a finished one.
    void showResults()
    {
        startRun();
        model->cancelRun();
        ASSERT_TRUE(model->hasResults());
    }

    template <typename Widget = QWidget>
    Widget& find(const QString& name) const
    {
        return child<Widget>(*window, name);
    }

    AppModelFixture fixture;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
};

} // namespace pallowmere::testing
