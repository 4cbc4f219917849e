#include <gtest/gtest.h>

#include <QApplication>

// Every test executable gets one offscreen application, so forms and timers work.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
