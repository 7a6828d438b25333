// main() of the test programs that drive widgets: a QApplication exists for
// the whole run, and coroutines resume from its event loop. Listing the
// tests (CTest's discovery) needs no window system, so no application is
// made for it. Without a platform named, the offscreen one is used.

#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef KAMURO_TEST_FONT_DIR
    // On Windows the offscreen platform has no font of the system's: it reads
    // a folder of font files, the same DejaVu faces the Linux tests see.
    if (qEnvironmentVariableIsEmpty("QT_QPA_FONTDIR")) qputenv("QT_QPA_FONTDIR", KAMURO_TEST_FONT_DIR);
#endif
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
