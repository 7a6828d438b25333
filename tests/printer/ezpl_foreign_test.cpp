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

TEST(EzplForeignText, TextLandsWhereItsOriginAndRotationPutIt)
{
    const std::vector<test::TextPlace> trueType = {
        {"upright at its top-left corner", {40, 40, 140, 64}, 50, 12},
        {"turned 90 about its origin, running down", {377, 40, 401, 140}, 12, 50},
        {"turned 180, running left", {200, 277, 301, 301}, 50, 12},
        {"turned 270, running up", {40, 200, 64, 301}, 12, 50},
        {"a downloaded font, bold, 48 high and half as wide", {40, 40, 240, 88}, 60, 30},
    };
    const std::vector<test::TextPlace> bitmapFonts = {
        {"font C: 10 points, 28 dots", {40, 40, 160, 68}, 50, 14},
        {"font I: 16 x 26 dots, twice as wide, turned 90", {375, 40, 401, 104}, 13, 40},
        {"font H: 30 points, 85 dots, twice as high", {40, 40, 160, 210}, 30, 80},
    };
    const PrinterFileContents contents = readPrinterFile(corpus("texts.prn"), 203);
    ASSERT_EQ(contents.labels.size(), 11u);
    test::expectTextsLand(contents.labels, trueType);
    test::expectTextsLand({contents.labels.begin() + 7, contents.labels.begin() + 10}, bitmapFonts);
    // Style E reads the data as UTF-8; without it the same bytes are other letters.
    EXPECT_NE(inkBounds(contents.labels[5]), DotBox{});
    EXPECT_FALSE(contents.labels[5] == contents.labels[6]);
    // Asian fonts and stored images are not drawn, and said so.
    EXPECT_EQ(inkBounds(contents.labels[10]), DotBox{});
    const std::vector<LeftOutCommand> leftOut = {{"AZ", 1}, {"Y", 1}};
    EXPECT_EQ(contents.leftOut, leftOut);
    EXPECT_EQ(outlinePrinterFile(corpus("texts.prn")).leftOut, leftOut);
}

TEST(EzplForeignSymbols, EveryBarcodeDecodesToTheDataInTheFile)
{
    constexpr DotBox kAcrossBars{0, 50, 640, 90};
    const std::vector<test::SymbolRead> reads = {
        {"QR, level M, 4-dot modules", "QRCode", "qrcode", "https://kamuro.ru/p/KMR-2024-000153"},
        {"QR of 8-bit data turned 90: its length is no part of the text", "QRCode", "qrcode", "rotated QR"},
        {"Micro QR", "MicroQRCode", nullptr, "12345"},
        {"PDF417 of two lines between &* and &*", "PDF417", nullptr, "PDF417 line one\r\nline two"},
        {"A: Code 39, readable", "Code39", "code39", "KMR-153", kAcrossBars},
        {"A2: Code 39 with its check digit", "Code39", "code39", "ABC123$", kAcrossBars},
        {"E: EAN-13 gets its check digit", "EAN-13", "ean13", "5901234123457", kAcrossBars},
        {"B: EAN-8 at narrow 3", "EAN-8", "ean8", "96385074", kAcrossBars},
        {"H: UPC-A", "UPC-A", nullptr, "036000291452", kAcrossBars},
        {"N: interleaved 2 of 5", "ITF", "i25", "1234567890", kAcrossBars},
        {"O: Codabar", "Codabar", nullptr, "40156", kAcrossBars},
        {"P: Code 93", "Code93", "code93", "KMR153", kAcrossBars},
        {"Q: Code 128", "Code128", "code128", "KMR-0153", kAcrossBars},
        {"Q turned 90", "Code128", nullptr, "TURNED"},
    };
    const PrinterFileContents contents = readPrinterFile(corpus("symbols.prn"), 203);
    ASSERT_EQ(contents.labels.size(), reads.size() + 1);
    // A QR of no error level, POSTNET and an EAN-13 of letters are not drawn;
    // the line of the QR's data is no command.
    EXPECT_EQ(inkBounds(contents.labels.back()), DotBox{});
    const std::vector<LeftOutCommand> leftOut = {{"W", 1}, {"BS", 1}, {"BE", 1}};
    EXPECT_EQ(contents.leftOut, leftOut);
    EXPECT_EQ(outlinePrinterFile(corpus("symbols.prn")).leftOut, leftOut);
    // The readable line of EAN-13 lies under its bars, 80 high from y = 40.
    EXPECT_GT(inkBounds(contents.labels[6]).y1, 122);
    // Turned 90 about (300, 40): the symbol lies leftwards of x.
    EXPECT_EQ(inkBounds(contents.labels[1]).x1, 301);
    EXPECT_EQ(inkBounds(contents.labels[1]).y0, 40);
    test::expectSymbolsDecode(contents.labels, reads);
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
