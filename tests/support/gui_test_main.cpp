#include <gtest/gtest.h>

#include <QApplication>

// Widget tests run on Qt's offscreen platform, set before QApplication exists so that
// test discovery (which runs this binary too) needs no display.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
