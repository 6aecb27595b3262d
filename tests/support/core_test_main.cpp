#include <gtest/gtest.h>

#include <QCoreApplication>

// Tests of the lower layers get an event loop (socket notifications are posted
// events) but no windows.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
