// The icon as the program gets it: the Qt resources of every size (linked in
// without any registration call), their pixels, and the Windows .ico.

#include "assets/icons.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using kamuro::assets::iconResourcePath;
using kamuro::assets::kIconSizes;

constexpr QRgb kAccent = qRgb(0x8a, 0x4b, 0x24);

// The pixel at a point of the 256-unit drawing grid, scaled to the image.
QRgb pixelAt(const QImage& image, int gridX, int gridY)
{
    return image.pixel(gridX * image.width() / 256, gridY * image.height() / 256);
}

TEST(Icons, EverySizeIsAResourceOfThatSize)
{
    for (const int size : kIconSizes) {
        SCOPED_TRACE(size);
        const QIcon icon(iconResourcePath(size));
        ASSERT_FALSE(icon.isNull());
        const QImage image = QImage(iconResourcePath(size)).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(size, size));
        EXPECT_EQ(icon.pixmap(size, size).size(), QSize(size, size));
        EXPECT_EQ(kamuro::assets::programIcon().pixmap(size, size).size(), QSize(size, size));
    }
}

TEST(Icons, TheDrawingIsThereAtEverySize)
{
    struct Case {
        int gridX;
        int gridY;
        QRgb expected;
        const char* why;
    };
    const Case kCases[] = {
        {128, 16, kAccent, "the accent field above the tag"},
        {100, 128, qRgb(255, 255, 255), "the white tag between the hole and the bars"},
        {120, 128, kAccent, "the first bar"},
        {136, 128, qRgb(255, 255, 255), "the gap between the first two bars"},
        {0, 0, qRgba(0, 0, 0, 0), "the rounded corner is transparent"},
    };
    for (const int size : kIconSizes) {
        const QImage image = QImage(iconResourcePath(size)).convertToFormat(QImage::Format_ARGB32);
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::to_string(size) + " px: " + c.why);
            EXPECT_EQ(QColor::fromRgba(pixelAt(image, c.gridX, c.gridY)).name(QColor::HexArgb),
                      QColor::fromRgba(c.expected).name(QColor::HexArgb));
        }
    }
}

TEST(Icons, InitIconsAgainIsHarmless)
{
    kamuro::assets::initIcons();
    kamuro::assets::initIcons();
    EXPECT_EQ(QImage(iconResourcePath(32)).size(), QSize(32, 32));
}

TEST(Icons, TheWindowsIconHoldsItsSizes)
{
    ASSERT_TRUE(std::filesystem::is_regular_file(KAMURO_ICO_FILE));
    const int kIcoSizes[] = {16, 24, 32, 48, 64, 256};
#ifdef _WIN32
    // icotool is a Linux program; here the icon is read as Windows programs
    // read it, through Qt's ICO reader that the program ships.
    QImageReader reader(QString::fromUtf8(KAMURO_ICO_FILE));
    ASSERT_EQ(reader.imageCount(), static_cast<int>(std::size(kIcoSizes)));
    for (int i = 0; i < reader.imageCount(); ++i) {
        ASSERT_TRUE(reader.jumpToImage(i));
        const QImage image = reader.read();
        EXPECT_EQ(image.size(), QSize(kIcoSizes[i], kIcoSizes[i])) << i;
    }
#else
    const std::string command = std::string(KAMURO_ICOTOOL) + " -l '" + KAMURO_ICO_FILE + "'";
    FILE* listing = ::popen(command.c_str(), "r");
    ASSERT_NE(listing, nullptr);
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, listing)) text += buffer;
    ASSERT_EQ(::pclose(listing), 0) << text;
    for (const int size : kIcoSizes) {
        SCOPED_TRACE(size);
        const std::string entry = "--width=" + std::to_string(size) + " --height=" + std::to_string(size) + " ";
        EXPECT_NE(text.find(entry), std::string::npos) << text;
    }
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::size(kIcoSizes)) << text;
#endif
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // No display is needed, also when CTest lists the tests.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
