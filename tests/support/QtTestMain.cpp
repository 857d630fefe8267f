#include <QCoreApplication>

#include <gtest/gtest.h>

// Signals across threads, timers and the network need an application object for the whole run.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
