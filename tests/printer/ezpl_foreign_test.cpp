// EZPL (GoDEX) files of other programs, from the corpus in
// tests/data/foreign/ezpl: lines, rectangles and tables on their exact
// dots, TrueType texts where their origin and rotation put them, QR and
// PDF417 symbols that decode to the data in the file, and what is not
// drawn listed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printer/printer_reader.h"
#include "tests/printer/failure_text.h"
#include "tests/printer/foreign_raster.h"
#include "tests/support/zbar_decode.h"
#include "tests/support/zxing_decode.h"

namespace kamuro {
namespace {

using test::DotBox;
using test::inkBounds;

std::string corpus(const std::string& name) { return test::foreignFile("ezpl/" + name); }

void flip(MonoBitmap& bitmap, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) bitmap.data[static_cast<std::size_t>(y) * bitmap.row + x / 8] ^= 0x80 >> (x % 8);
}

TEST(EzplForeignShapes, LinesRectanglesAndTablesOnTheirExactDots)
{
    const PrinterFileContents contents = readPrinterFile(corpus("shapes.prn"), 203);
    ASSERT_EQ(contents.labels.size(), 1u);
    const MonoBitmap& label = contents.labels[0];
    ASSERT_EQ(label.w, 160);
    ASSERT_EQ(label.h, 80);
    MonoBitmap expected(label.w, label.h);
    fillRect(expected, 10, 10, 40, 4); // Lo,10,10,50,14
    flip(expected, 20, 8, 24, 20);     // Le,20,8,24,20
    fillRect(expected, 60, 10, 40, 3); // R60,10,100,40,2,3
    fillRect(expected, 60, 37, 40, 3);
    fillRect(expected, 60, 13, 2, 24);
    fillRect(expected, 98, 13, 2, 24);
    for (int i = 0; i < 3; ++i) { // H10,44,2,2,10,10,1
        fillRect(expected, 10 + 10 * i, 44, 1, 21);
        fillRect(expected, 10, 44 + 10 * i, 21, 1);
    }
    const DotBox straight{0, 0, 105, 80};
    for (int y = straight.y0; y < straight.y1; ++y)
        for (int x = straight.x0; x < straight.x1; ++x)
            ASSERT_EQ(getPixel(label, x, y), getPixel(expected, x, y)) << x << "," << y;
    // Ls,110,10,2,150,50: two dots a row from (110, 10) down to (150, 49).
    EXPECT_EQ(inkBounds(label, {105, 0, 160, 80}), (DotBox{110, 10, 152, 50}));
    EXPECT_EQ(inkBounds(label, {105, 10, 160, 11}), (DotBox{110, 10, 112, 11}));
    EXPECT_EQ(inkBounds(label, {105, 49, 160, 50}), (DotBox{150, 49, 152, 50}));
    EXPECT_TRUE(contents.leftOut.empty()); // setup, date and time layouts draw nothing
}

TEST(EzplForeignText, TrueTypeTextLandsWhereItsOriginAndRotationPutIt)
{
    const std::vector<test::TextPlace> places = {
        {"upright at its top-left corner", {40, 40, 140, 64}, 50, 12},
        {"turned 90 about its origin, running down", {377, 40, 401, 140}, 12, 50},
        {"turned 180, running left", {200, 277, 301, 301}, 50, 12},
        {"turned 270, running up", {40, 200, 64, 301}, 12, 50},
        {"a downloaded font, bold, 48 high and half as wide", {40, 40, 240, 88}, 60, 30},
    };
    const PrinterFileContents contents = readPrinterFile(corpus("texts.prn"), 203);
    ASSERT_EQ(contents.labels.size(), 8u);
    test::expectTextsLand(contents.labels, places);
    // Style E reads the data as UTF-8; without it the same bytes are other letters.
    EXPECT_NE(inkBounds(contents.labels[5]), DotBox{});
    EXPECT_FALSE(contents.labels[5] == contents.labels[6]);
    // The bitmap fonts, linear barcodes and stored images are not drawn, and said so.
    EXPECT_EQ(inkBounds(contents.labels[7]), DotBox{});
    const std::vector<LeftOutCommand> leftOut = {{"AA", 1}, {"BA", 1}, {"Y", 1}};
    EXPECT_EQ(contents.leftOut, leftOut);
    EXPECT_EQ(outlinePrinterFile(corpus("texts.prn")).leftOut, leftOut);
}

TEST(EzplForeignSymbols, QrAndPdf417DecodeToTheDataInTheFile)
{
    struct Case {
        const char* what;
        const char* zxingFormat;
        const char* zbarSymbology; // nullptr: zbar does not read it
        std::string decoded;
    };
    const Case kCases[] = {
        {"QR, level M, 4-dot modules", "QRCode", "qrcode", "https://kamuro.ru/p/KMR-2024-000153"},
        {"QR of 8-bit data turned 90: its length is no part of the text", "QRCode", "qrcode", "rotated QR"},
        {"Micro QR", "MicroQRCode", nullptr, "12345"},
        {"PDF417 of two lines between &* and &*", "PDF417", nullptr, "PDF417 line one\r\nline two"},
    };
    const PrinterFileContents contents = readPrinterFile(corpus("symbols.prn"), 203);
    ASSERT_EQ(contents.labels.size(), std::size(kCases) + 1);
    // A QR of no error level is not drawn; the line of its data is no command.
    EXPECT_EQ(inkBounds(contents.labels.back()), DotBox{});
    EXPECT_EQ(contents.leftOut, (std::vector<LeftOutCommand>{{"W", 1}}));
    EXPECT_EQ(outlinePrinterFile(corpus("symbols.prn")).leftOut, contents.leftOut);
    if (!test::haveZxingReader()) GTEST_SKIP() << "ZXingReader not found (Debian: zxing-cpp-tools)";
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(kCases[i].what);
        const MonoBitmap& label = contents.labels[i];
        EXPECT_EQ(test::zxingDecode(test::crop(label, inkBounds(label)), kCases[i].zxingFormat, 20), kCases[i].decoded);
        if (kCases[i].zbarSymbology && test::haveZbarimg())
            EXPECT_EQ(test::zbarDecode(label, kCases[i].zbarSymbology), kCases[i].decoded);
    }
    // Turned 90 about (300, 40): the symbol lies leftwards of x.
    EXPECT_EQ(inkBounds(contents.labels[1]).x1, 301);
    EXPECT_EQ(inkBounds(contents.labels[1]).y0, 40);
}

TEST(EzplForeignHostile, NewCommandsCostBoundedWork)
{
    struct Case {
        const char* what;
        std::string lines;
        std::string failure;
    };
    const std::string huge = "99999999999999999999";
    std::string codes;
    for (int i = 0; i < 20'001; ++i) codes += "W0,0,2,2,M,8,1,1,0\r\n1\r\n";
    const Case kCases[] = {
        {"a table of endless cells", "H0,0," + huge + "," + huge + ",1,1,1\r\n", ""},
        {"a rectangle far larger than the label", "R-" + huge + ",-" + huge + "," + huge + "," + huge + ",5,5\r\n", ""},
        {"QR data counted past the file's end takes the label's end too", "W0,0,2,2,M,8,4," + huge + ",0\r\nABC\r\n",
         "no_labels"},
        {"PDF417 data never closed", "PC0,0,2,6,0,0,3,50,0\r\n&*ABC\r\n", ""},
        {"a text past any label", "AT,0,0,99999,99999,0,0,0,0,A\r\n",
         "printer file: a field of 32000x99999 dots is too large"},
        {"a slant line past any label", "Ls,0,0,1," + huge + "," + huge + "\r\n",
         "printer file: a field of 9223372036854775807x9223372036854775807 dots is too large"},
        {"more symbols than a file may hold", codes, "printer file: more than 20000 codes"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string file = "^Q100,2\r\n^W100\r\n^L\r\n" + c.lines + "E\r\n";
        EXPECT_EQ(failureOf([&] { readPrinterFile(file); }), c.failure);
        EXPECT_EQ(failureOf([&] { outlinePrinterFile(file); }), c.failure);
    }
}

} // namespace
} // namespace kamuro
