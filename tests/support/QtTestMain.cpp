#include <QCoreApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

// Signals across threads, timers and the network need an application object for the whole run; no test
// may touch the user's own settings.
int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
