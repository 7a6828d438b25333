// TSPL files of other programs, from the corpus in tests/data/foreign/tspl:
// texts land where their origin, rotation and alignment put them, shapes
// on their exact dots, code pages give the same letters, setup commands
// move and mirror, and what is not drawn is listed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printer/printer_reader.h"
#include "tests/printer/failure_text.h"
#include "tests/printer/foreign_raster.h"

namespace kamuro {
namespace {

using test::DotBox;
using test::inkBounds;

std::string corpus(const std::string& name) { return test::foreignFile("tspl/" + name); }

PrinterFileContents readCorpus(const std::string& name) { return readPrinterFile(corpus(name), 203); }

TEST(TsplForeignText, LandsWhereItsOriginRotationAndAlignmentPutIt)
{
    const std::vector<test::TextPlace> places = {
        {"upright at its top-left corner", {40, 40, 120, 64}, 64, 12},
        {"turned 90 about its origin, running down", {377, 40, 401, 120}, 12, 64},
        {"turned 180, running left", {221, 277, 301, 301}, 64, 12},
        {"turned 270, running up", {40, 221, 64, 301}, 12, 64},
        {"centred on x", {200, 100, 280, 124}, 64, 12},
        {"ending at x", {160, 100, 240, 124}, 64, 12},
        {"font 1 twice as wide and high: 16 x 24 a character", {10, 10, 42, 34}, 20, 12},
        {"font 5 three times as high: 32 x 144", {10, 10, 42, 154}, 19, 72},
        {"font 0 at 12 points: 34 dots high", {10, 10, 70, 44}, 20, 17},
        {"ROMAN.TTF at 10 points turned 90: 28 dots across", {73, 10, 101, 70}, 14, 15},
    };
    const PrinterFileContents contents = readCorpus("text_rotations.tspl");
    ASSERT_EQ(contents.labels.size(), places.size());
    EXPECT_TRUE(contents.leftOut.empty());
    test::expectTextsLand(contents.labels, places);
}

TEST(TsplForeignText, BlocksWrapWithinTheirWidthAndStopAtTheirHeight)
{
    struct Case {
        const char* what;
        DotBox block;
        int lines; // ink bands of an upright block; 0 for a turned one
    };
    // Ten words of font 3 (16 dots a character) in 200 x 100 dots: five
    // lines at most 12 characters long, of which four fit 24 dots apart.
    const Case kCases[] = {
        {"four of five lines fit", {20, 20, 220, 116}, 4},
        {"6 dots more between lines: three fit", {20, 20, 220, 116}, 3},
        {"aligned right", {20, 20, 220, 116}, 4},
        {"fit shrinks the font until all of it fits", {20, 20, 220, 120}, 4},
        {"turned 90: the lines run down, leftwards of x", {200, 20, 301, 220}, 0},
    };
    const PrinterFileContents contents = readCorpus("blocks.tspl");
    ASSERT_EQ(contents.labels.size(), std::size(kCases));
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.what);
        const MonoBitmap& label = contents.labels[i];
        const DotBox ink = inkBounds(label);
        EXPECT_TRUE(test::inside(ink, c.block)) << ink.x0 << "," << ink.y0 << " " << ink.x1 << "," << ink.y1;
        if (c.lines > 0) EXPECT_EQ(test::inkBands(label), c.lines);
    }
    // Shrunk to fit (a tenth: 14 x 21 dots), "one two three" fits the first line.
    EXPECT_GT(inkBounds(contents.labels[3], {0, 0, 480, 38}).w(),
              inkBounds(contents.labels[0], {0, 0, 480, 38}).w() + 48);
    // Right-aligned lines end at the block's right edge, give or take a glyph's side bearing.
    EXPECT_GE(inkBounds(contents.labels[2]).x1, 214);
    EXPECT_LT(inkBounds(contents.labels[0]).x1, 214);
    // The turned block: "one two", "three" and, after \[L], "four", each
    // line 24 dots left of the one before.
    const MonoBitmap& turned = contents.labels[4];
    for (int line = 0; line < 3; ++line)
        EXPECT_NE(inkBounds(turned, {277 - 24 * line, 0, 301 - 24 * line, 320}), DotBox{});
    EXPECT_EQ(inkBounds(turned, {0, 0, 229, 320}), DotBox{});
}

TEST(TsplForeignShapes, BoxesBarsAndRegionsOnTheirExactDots)
{
    const PrinterFileContents contents = readCorpus("shapes.tspl");
    ASSERT_EQ(contents.labels.size(), 1u);
    const MonoBitmap& label = contents.labels[0];
    // BOX 10,10,50,30,2; BAR 60,10,20,10; REVERSE 70,15,20,10; ERASE 62,12,4,4.
    MonoBitmap expected(label.w, label.h);
    fillRect(expected, 10, 10, 40, 2);
    fillRect(expected, 10, 28, 40, 2);
    fillRect(expected, 10, 12, 2, 16);
    fillRect(expected, 48, 12, 2, 16);
    fillRect(expected, 60, 10, 20, 10);
    for (int y = 15; y < 25; ++y)
        for (int x = 70; x < 90; ++x)
            if (getPixel(expected, x, y))
                expected.data[static_cast<std::size_t>(y) * expected.row + x / 8] &= ~(0x80 >> (x % 8));
            else
                setPixel(expected, x, y);
    for (int y = 12; y < 16; ++y)
        for (int x = 62; x < 66; ++x)
            expected.data[static_cast<std::size_t>(y) * expected.row + x / 8] &= ~(0x80 >> (x % 8));
    const DotBox top{0, 0, 95, 35};
    for (int y = top.y0; y < top.y1; ++y)
        for (int x = top.x0; x < top.x1; ++x)
            ASSERT_EQ(getPixel(label, x, y), getPixel(expected, x, y)) << x << "," << y;

    struct Case {
        const char* what;
        DotBox region, bounds;
        std::vector<std::pair<int, int>> white, black;
    };
    const Case kCases[] = {
        {"CIRCLE 100,10,20,3: in its square, hollow",
         {96, 0, 124, 36},
         {100, 10, 120, 30},
         {{110, 20}},
         {{110, 11}, {101, 20}}},
        {"ELLIPSE 125,40,30,20,2", {120, 36, 160, 80}, {125, 40, 155, 60}, {{140, 50}}, {{140, 41}, {126, 50}}},
        {"BOX 10,40,50,70,3,8: rounded corners",
         {0, 36, 60, 80},
         {10, 40, 50, 70},
         {{10, 40}, {49, 69}, {30, 55}},
         {{30, 40}, {10, 55}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(inkBounds(label, c.region), c.bounds);
        for (auto [x, y] : c.white) EXPECT_FALSE(getPixel(label, x, y)) << x << "," << y;
        for (auto [x, y] : c.black) EXPECT_TRUE(getPixel(label, x, y)) << x << "," << y;
    }
}

TEST(TsplForeignText, CodePagesGiveTheSameLetters)
{
    const PrinterFileContents contents = readCorpus("code_pages.tspl");
    ASSERT_EQ(contents.labels.size(), 3u);
    EXPECT_NE(inkBounds(contents.labels[0]), DotBox{});
    EXPECT_TRUE(contents.labels[1] == contents.labels[0]);  // windows-1251 bytes read as the UTF-8 text
    EXPECT_FALSE(contents.labels[2] == contents.labels[0]); // the same bytes in windows-1252 are other letters
    EXPECT_TRUE(contents.leftOut.empty());
}

TEST(TsplForeignSetup, ReferenceShiftMirrorAndSizeInDots)
{
    const PrinterFileContents contents = readCorpus("setup.tspl");
    ASSERT_EQ(contents.labels.size(), 4u);
    EXPECT_EQ(inkBounds(contents.labels[0]), (DotBox{20, 10, 24, 14}));
    EXPECT_EQ(inkBounds(contents.labels[1]), (DotBox{20, 15, 24, 19})); // the reference holds, shifted down 5
    EXPECT_EQ(inkBounds(contents.labels[2]), (DotBox{156, 0, 160, 4})); // mirrored left to right
    EXPECT_EQ(contents.labels[3].w, 80);
    EXPECT_EQ(contents.labels[3].h, 40);
    // GAP, OFFSET, SPEED, DENSITY, SET, DIRECTION and EOJ draw nothing and are not missed.
    const std::vector<LeftOutCommand> leftOut = {{"PUTBMP", 2}, {"CODEPAGE", 1}, {"DIAGONAL", 1}};
    EXPECT_EQ(contents.leftOut, leftOut);
    EXPECT_EQ(outlinePrinterFile(corpus("setup.tspl")).leftOut, leftOut);
}

TEST(TsplForeignHostile, NewCommandsCostBoundedWork)
{
    struct Case {
        const char* what;
        std::string lines;
        std::string failure;
    };
    const std::string huge = "99999999999999999999";
    std::string words;
    for (int i = 0; i < 20'000; ++i) words += "word ";
    std::string texts, reverses;
    for (int i = 0; i < 5'000; ++i) texts += "TEXT 0,0,\"3\",0,1,1,\"ABC\"\r\n";
    for (int i = 0; i < 100; ++i) reverses += "REVERSE 0,0,8000,8000\r\n";
    const Case kCases[] = {
        {"a block of any size", "BLOCK 0,0," + huge + "," + huge + ",\"3\",0,1,1,\"" + words + "\"\r\n", ""},
        {"a block shrinking its font to fit", "BLOCK 0,0,800,800,\"5\",0,10,10,0,0,1,\"" + words + "\"\r\n", ""},
        {"a block without width", "BLOCK 0,0,0," + huge + ",\"3\",0,1,1,\"" + words + "\"\r\n", ""},
        {"a box far larger than the label", "BOX -" + huge + ",-" + huge + "," + huge + "," + huge + ",5\r\n", ""},
        {"multiplications past 10", "TEXT 0,0,\"5\",0," + huge + "," + huge + ",\"A\"\r\n", ""},
        {"a point size past any label", "TEXT 0,0,\"0\",0,99999,99999,\"A\"\r\n",
         "printer file: a field of 32000x282219 dots is too large"},
        {"a circle past any label", "CIRCLE 0,0," + huge + ",1\r\n",
         "printer file: a field of 9223372036854775807x9223372036854775807 dots is too large"},
        {"thousands of texts", texts, ""},
        {"a whole label reversed again and again", reverses, "printer file: too much to draw"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string file = "SIZE 1000 mm,1000 mm\r\nCLS\r\n" + c.lines + "PRINT 1\r\n";
        EXPECT_EQ(failureOf([&] { readPrinterFile(file); }), c.failure);
        EXPECT_EQ(failureOf([&] { outlinePrinterFile(file); }), c.failure);
    }
}

} // namespace
} // namespace kamuro
