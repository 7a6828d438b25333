// ZPL graphics read back: boxes, circles, ellipses and diagonals at their
// exact dots, stored graphics (~DG with ^XG and ^IM), stored formats (^DF
// with ^XF and ^FN), the commands left out, and the caps that bound them.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/failure.h"
#include "printer/printer_reader.h"
#include "printer/reader_drawing.h"
#include "tests/printer/failure_text.h"
#include "tests/printer/zpl_test_support.h"

namespace kamuro {
namespace {

using namespace kamuro::test;

std::string repeat(const std::string& text, std::size_t times)
{
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

MonoBitmap laid(const MonoBitmap& field, int x, int y, MonoBitmap label = MonoBitmap(64, 48))
{
    reading::ReadBudget budget;
    reading::layDown(label, field, {x, y, reading::Turn::None}, reading::Ink::Black, budget);
    return label;
}

TEST(ZplGraphics, BoxesAndLinesTakeTheirExactDots)
{
    struct Rect {
        int x, y, w, h;
    };
    struct Case {
        std::string body;
        std::vector<Rect> black;
        std::vector<Rect> white; // cleared after the black ones
    };
    const Case kCases[] = {
        {"^FO10,5^GB20,10,2^FS", {{10, 5, 20, 2}, {10, 13, 20, 2}, {10, 7, 2, 6}, {28, 7, 2, 6}}, {}},
        {"^FO10,5^GB20,10,5^FS", {{10, 5, 20, 10}}, {}}, // a border of half the side fills the box
        {"^FO3,4^GB50,1,1^FS", {{3, 4, 50, 1}}, {}},
        {"^FO3,4^GB1,40^FS", {{3, 4, 1, 40}}, {}},
        {"^FO3,4^GB,,5^FS", {{3, 4, 5, 5}}, {}}, // width and height default to the thickness
        {"^FO-5,-5^GB30000,30000,30000^FS", {{0, 0, 64, 48}}, {}},
        {"^FO40,30^GB30000,30000,4^FS", {{40, 30, 24, 4}, {40, 30, 4, 18}}, {}},
        {"^FT10,20^GB20,10,10^FS", {{10, 10, 20, 10}}, {}}, // ^FT: the bottom-left corner
        {"^LH5,6^FO1,2^GB4,4,4^FS", {{6, 8, 4, 4}}, {}},
        {"^FO0,0^GB40,40,40^FS^FO10,10^GB20,20,20,W^FS", {{0, 0, 40, 40}}, {{10, 10, 20, 20}}},
        {"^FO0,0^GB40,40,40^FS^FO10,10^FR^GB20,20,20^FS", {{0, 0, 40, 40}}, {{10, 10, 20, 20}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.body);
        MonoBitmap expected(64, 48);
        for (const Rect& r : c.black) fillRect(expected, r.x, r.y, r.w, r.h);
        for (const Rect& r : c.white)
            for (int y = r.y; y < r.y + r.h; ++y)
                for (int x = r.x; x < r.x + r.w; ++x)
                    expected.data[static_cast<std::size_t>(y) * expected.row + x / 8] &= static_cast<std::uint8_t>(
                        ~(0x80u >> (x % 8)));
        EXPECT_EQ(readOneLabel(zplLabel(64, 48, c.body)), expected);
    }
}

TEST(ZplGraphics, RoundedBoxesCirclesEllipsesAndDiagonals)
{
    reading::ReadBudget budget;
    using reading::Lean;
    struct Case {
        std::string body;
        MonoBitmap expected;
    };
    const Case kCases[] = {
        {"^FO5,6^GB40,30,3,B,4^FS", laid(reading::boxField(40, 30, 3, 4, budget), 5, 6)},
        {"^FO5,6^GB40,30,30,B,8^FS", laid(reading::boxField(40, 30, 30, 8, budget), 5, 6)},
        {"^FO5,5^GC30,3^FS", laid(reading::ellipseField(30, 30, 3, budget), 5, 5)},
        {"^FO2,3^GE40,20,2^FS", laid(reading::ellipseField(40, 20, 2, budget), 2, 3)},
        {"^FO5,5^GD30,20,3,,L^FS", laid(reading::diagonalField(30, 20, 3, Lean::Left, budget), 5, 5)},
        {"^FO5,5^GD30,20,3,B,\\^FS", laid(reading::diagonalField(30, 20, 3, Lean::Left, budget), 5, 5)},
        {"^FO5,5^GD30,20,3^FS", laid(reading::diagonalField(30, 20, 3, Lean::Right, budget), 5, 5)},
        {"^FO5,5^GD30,20,3,B,/^FS", laid(reading::diagonalField(30, 20, 3, Lean::Right, budget), 5, 5)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(readOneLabel(zplLabel(64, 48, c.body)), c.expected);
    }
}

// The two-row graphic F00F / 0FF0 with its top-left dot at (x, y), each dot
// mx x my.
MonoBitmap logo(int x, int y, int mx, int my)
{
    MonoBitmap b(64, 48);
    const char* rows[] = {"1111000000001111", "0000111111110000"};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 16; ++c)
            if (rows[r][c] == '1') fillRect(b, x + c * mx, y + r * my, mx, my);
    return b;
}

TEST(ZplGraphics, StoredGraphicsAreRecalledWhereTheFieldIs)
{
    const std::string stored = "~DGR:LOGO.GRF,4,2,F00F0FF0\n";
    struct Case {
        std::string file;
        MonoBitmap expected;
    };
    const Case kCases[] = {
        {stored + zplLabel(64, 48, "^FO5,5^XGR:LOGO.GRF,1,1^FS"), logo(5, 5, 1, 1)},
        {stored + zplLabel(64, 48, "^FO5,5^XGLOGO,2,3^FS"), logo(5, 5, 2, 3)},
        {stored + zplLabel(64, 48, "^FO7,1^IME:logo.grf^FS"), logo(7, 1, 1, 1)},
        {zplLabel(64, 48, stored + "^FO0,9^XGR:LOGO.GRF^FS"), logo(0, 9, 1, 1)},
        {"^XA" + stored + "^XZ" + zplLabel(64, 48, "^FO2,2^XGR:LOGO.GRF,2,2^FS"), logo(2, 2, 2, 2)},
        {stored + zplLabel(64, 48, "^FO5,5^GFA,4,4,2,F00F0FF0^FS"), logo(5, 5, 1, 1)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        PrinterFileContents contents = readZplFile(c.file);
        ASSERT_EQ(contents.labels.size(), 1u);
        EXPECT_EQ(contents.labels[0], c.expected);
        EXPECT_TRUE(contents.leftOut.empty());
    }
}

TEST(ZplGraphics, FormatsAreFilledWithTheFieldsOfTheBlockThatRecallsThem)
{
    const std::string format = "^XA^DFR:ADDR.ZPL^FS^PW200^LL100^PQ2\n^FO10,10^GB50,20,2^FS\n"
                               "^FO10,40^A0N,30,30^FN1^FDdefault^FS^FO10,70^A0N,20,20^FN2^FS^XZ\n";
    const std::string plain = "^FO10,10^GB50,20,2^FS^FO10,40^A0N,30,30^FD";
    struct Case {
        std::string recall;
        std::string flat; // the same label written out
    };
    const Case kCases[] = {
        {"^XA^XFR:ADDR.ZPL^FS^FN1^FDHello^FS^FN2^FDWorld^FS^XZ", plain + "Hello^FS^FO10,70^A0N,20,20^FDWorld^FS"},
        {"^XA^XFADDR^FS^XZ", plain + "default^FS"},
        {"^XA^XFR:ADDR.ZPL^FS^FN1^FH^FD_48i^FS^XZ", plain + "Hi^FS"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.recall);
        PrinterFileContents contents = readZplFile(format + c.recall);
        ASSERT_EQ(contents.labels.size(), 1u);
        EXPECT_EQ(contents.labels[0], readOneLabel(zplLabel(200, 100, c.flat)));
        EXPECT_EQ(contents.copies, std::vector<int>{2});
        EXPECT_TRUE(contents.warnings.empty());
    }
}

TEST(ZplGraphics, WhatIsNotDrawnIsListedAlikeInTheOutline)
{
    const std::string file = "~SD20~TA000~JSN^XA^PW100^LL100^PR4^MNY^MTD^MMT^JMA^LRN^FXa comment^FS"
                             "^FO10,10^BZN,40^FD12345^FS^FO0,0^BZ^FD1^FS^XGR:ELSEWHERE.GRF^FS^XFR:NONE.ZPL^FS"
                             "^GFB,2,2,1,AB^FS^XZ~DYR:X,A,G,1,1,00\n";
    const std::vector<LeftOutCommand> expected = {{"^BZ", 2}, {"^XG", 1}, {"^XF", 1}, {"^GF", 1}, {"~DY", 1}};
    EXPECT_EQ(readZplFile(file).leftOut, expected);
    EXPECT_EQ(outlinePrinterFile(file).leftOut, expected);
}

TEST(ZplGraphics, HostileFieldsAndObjectsAreBounded)
{
    struct Case {
        std::string file;
        std::string failure; // "" when the file reads
    };
    const std::string selfRecall = "^XA^DFR:LOOP.ZPL^FS^XFR:LOOP.ZPL^FS^XZ" + zplLabel(10, 10, "^XFR:LOOP.ZPL^FS");
    const std::string wide = "^XA^DFR:WIDE.ZPL^FS" + repeat("^FX", 1000) + "^XZ";
    const Case kCases[] = {
        {zplLabel(400, 400, "^FO0,0^A0N,200,200^FB400,999^FD" + repeat("WWWW ", 20'000) + "^FS"),
         "printer file: a field of 400x199800 dots is too large"},
        {zplLabel(100, 100, "^FO0,0^A0N,9000,9000^FB30000,9999,9999^FD" + repeat("W\\&", 3'000) + "^FS"),
         "printer file: a field of 30000x56987001 dots is too large"},
        {zplLabel(100, 100, "^FO0,0^GB30000,30000,1,B,8^FS"), "printer file: a field of 30000x30000 dots is too large"},
        {selfRecall, "printer file: formats recalled more than 8 deep"},
        {wide + zplLabel(10, 10, repeat("^XFR:WIDE.ZPL^FS", 2'001)),
         "printer file: more than 2000000 commands recalled from formats"},
        {repeat("~DGR:A.GRF,1,1,FF\n", 10'001) + zplLabel(10, 10, ""),
         "printer file: more than 10000 stored graphics and formats"},
        {zplLabel(10, 10, repeat("^FO-9,-9^GB1,1,1^FS", 500'001)), "printer file: more than 500000 fields"},
        {"~DGR:BIG.GRF,99999999999,99999,zzzzF\n" + zplLabel(10, 10, "^FO0,0^XGR:BIG.GRF,10,10^FS"),
         "printer file: a field of 799992x1000010 dots is too large"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file.substr(0, 80));
        EXPECT_EQ(failureOf([&] { readZplFile(c.file); }), c.failure);
        EXPECT_EQ(failureOf([&] { readZplFile(c.file, ReadDepth::Outline); }), c.failure);
    }
}

} // namespace
} // namespace kamuro
