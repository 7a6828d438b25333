#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/failure.h"
#include "printer/preview_text.h"
#include "printer/printer_file.h"
#include "printer/printer_reader.h"
#include "printer/reader_support.h"
#include "render/code_placement.h"
#include "render/fonts.h"
#include "render/part_label.h"
#include "tests/printer/failure_text.h"

namespace kamuro {
namespace {

using namespace std::string_literals;

// A bitmap from rows of "X" (black) and "." (white).
MonoBitmap picture(const std::vector<std::string>& rows)
{
    MonoBitmap bitmap(rows.empty() ? 0 : static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < bitmap.h; ++y)
        for (int x = 0; x < bitmap.w; ++x)
            if (rows[y][x] == 'X') setPixel(bitmap, x, y);
    return bitmap;
}

std::string hexOf(const std::vector<std::uint8_t>& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t b : bytes) text += {kDigits[b >> 4], kDigits[b & 15]};
    return text;
}

// The single label of a file; the test fails when there is not exactly one.
MonoBitmap onlyLabel(const PrinterFileContents& contents)
{
    EXPECT_EQ(contents.labels.size(), 1u);
    return contents.labels.empty() ? MonoBitmap() : contents.labels[0];
}

std::string zpl(int w, int h, const std::string& body)
{
    return "^XA^PW" + std::to_string(w) + "^LL" + std::to_string(h) + "\n" + body + "\n^XZ\n";
}

std::string repeat(const std::string& text, std::size_t times)
{
    std::string out;
    out.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
}

// --- Detection and decoding ------------------------------------------------

TEST(PrinterReaderDetect, MarkersOfTheFirst400Bytes)
{
    using enum PrinterLanguage;
    struct Case {
        std::string bytes;
        std::optional<PrinterLanguage> lang;
    };
    const Case kCases[] = {
        {"^XA^PW8^XZ", Zpl},
        {"~SD16\n", Zpl},
        {"SIZE 58 mm,40 mm\r\n^XA\n", Zpl}, // both markers: ZPL
        {"SIZE 58 mm,40 mm\r\n", Tspl},
        {"  \tSIZE 58 mm\r\n", Tspl},
        {"GAP 2 mm\r\n\xA0SIZE\t1", Tspl},
        {"CLS\rSIZE 1", Tspl}, // a CR starts a line too
        {"SIZE58 mm", std::nullopt},
        {"size 58 mm", std::nullopt},
        {"x SIZE 58", std::nullopt},
        {"^Q40,2\r\n", Ezpl},
        {"^W58\r\n^Q4", Ezpl},
        {"^Qx\r\n", std::nullopt},
        {"^L\n", Ezpl},
        {"^L\r\n", Ezpl},
        {"^H10\r\n^L", Ezpl},
        {"^LL\r\n", std::nullopt},
        {" ^L\r\n", std::nullopt},
        {"^L\r\nSIZE 1 mm", Tspl}, // TSPL wins over EZPL
        {"", std::nullopt},
        {"hello\nworld\n", std::nullopt},
        {std::string(397, ' ') + "^XA", Zpl},
        {std::string(398, ' ') + "^XA", std::nullopt},
        {std::string(400, '\n') + "SIZE 1 mm", std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.bytes.substr(0, 40));
        EXPECT_EQ(detectPrinterLanguage(c.bytes), c.lang);
    }
}

TEST(PrinterReaderDetect, Windows1252IsOneCharacterPerByte)
{
    struct Case {
        std::string bytes;
        std::string utf8;
    };
    const Case kCases[] = {
        {"A~^", "A~^"},
        {"\x80", "\u20AC"},
        {"\x8A\x9F", "\u0160\u0178"},
        {"\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D"},
        {"\xA0\xD0\xFF", "\u00A0\u00D0\u00FF"},
        {"\x00"s, "\x00"s},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(hexOf({c.bytes.begin(), c.bytes.end()}));
        EXPECT_EQ(decodeWindows1252(c.bytes), c.utf8);
    }
}

// --- ZPL hex expansion -----------------------------------------------------

TEST(PrinterReaderHex, ExpandsTheCompressedRows)
{
    struct Case {
        const char* text;
        int rowBytes, rows;
        const char* hex;
    };
    const Case kCases[] = {
        {",", 2, 1, "0000"},
        {"!", 2, 1, "FFFF"},
        {"1,", 2, 1, "1000"},
        {"1!", 2, 1, "1FFF"},
        {",:::", 1, 4, "00000000"},
        {"AB:", 1, 2, "ABAB"},
        {":", 1, 2, "0000"},  // no row before: a row of zeros
        {"A:", 1, 2, "A0A0"}, // the open row is closed with "0" first
        {"LF,", 7, 1, "FFFFFF00000000"},
        {"1234NF0F", 7, 1, "1234FFFFFFFF0F"},
        {"gA01", 11, 1, "AAAAAAAAAAAAAAAAAAAA01"},
        {"0A", 1, 1, "0A"},
        {"GA", 1, 1, "A0"},
        {"HA", 1, 1, "AA"},
        {"YA,", 10, 1, "AAAAAAAAAAAAAAAAAAA0"},
        {"gGA,", 11, 1, "AAAAAAAAAAAAAAAAAAAAA0"},
        {"ab", 1, 1, "AB"},
        {"hc", 20, 1, "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC"},
        {"AABBCC", 1, 2, "AABB"}, // stops at the last row
        {",!,!", 1, 2, "00FF"},
        {"AAB", 1, 2, "AAB0"},
        {"zA", 1, 3, "AAAAAA"}, // 400 digits, three rows wanted
        {"A\nB Z", 1, 1, "AB"}, // other characters are ignored
        {"H,A", 1, 2, "00A0"},  // "," drops a pending count
        {"", 2, 1, "0000"},
        {"A", 0, 1, ""},
        {"A", 1, -1, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hexOf(expandZplHex(c.text, c.rowBytes, c.rows)), c.hex);
    }
}

TEST(PrinterReaderHex, LongRunsOfEveryCountCharacter)
{
    // zzhP + digit: 400 + 400 + 40 + 10 = 850 digits.
    EXPECT_EQ(hexOf(expandZplHex("zzhPF", 425, 1)), std::string(850, 'F'));
    for (char count = 'G'; count <= 'Y'; ++count) {
        int k = count - 70;
        SCOPED_TRACE(count);
        EXPECT_EQ(hexOf(expandZplHex(std::string{count, 'E', ','}, 10, 1)),
                  std::string(k, 'E') + std::string(20 - k, '0'));
    }
    for (char count = 'g'; count <= 'z'; ++count) {
        int k = (count - 102) * 20;
        SCOPED_TRACE(count);
        EXPECT_EQ(hexOf(expandZplHex(std::string{count, 'D', ','}, 200, 1)),
                  std::string(k, 'D') + std::string(400 - k, '0'));
    }
}

TEST(PrinterReaderHex, UndoesCompressZplHex)
{
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        MonoBitmap bitmap(1 + static_cast<int>(random() % 90), 1 + static_cast<int>(random() % 12));
        // Long runs, repeated rows and noise, so every code form occurs.
        for (int y = 0; y < bitmap.h; ++y) {
            if (y > 0 && random() % 3 == 0) {
                for (int x = 0; x < bitmap.w; ++x)
                    if (getPixel(bitmap, x, y - 1)) setPixel(bitmap, x, y);
                continue;
            }
            int mode = static_cast<int>(random() % 3);
            for (int x = 0; x < bitmap.w; ++x)
                if ((mode == 1 && x < bitmap.w / 2) || (mode == 2 && random() % 2)) setPixel(bitmap, x, y);
        }
        std::vector<std::uint8_t> expanded = expandZplHex(compressZplHex(bitmap), bitmap.row, bitmap.h);
        EXPECT_TRUE(expanded == bitmap.data) << compressZplHex(bitmap);
    }
}

TEST(PrinterReaderHex, RefusesFieldsBeyondTheCap)
{
    EXPECT_EQ(failureOf([] { expandZplHex(",", 10'000, 1'000); }),
              "printer file: a graphic field of 10000000 bytes is too large");
    EXPECT_EQ(expandZplHex(",", 8'000, 1'000).size(), 8'000'000u);
}

// --- ZPL -------------------------------------------------------------------

TEST(PrinterReaderZpl, BlockWithoutLengthIsSkippedWithAWarning)
{
    PrinterFileContents contents = readZplFile("~SD16\n" + zpl(16, 2, "^FO0,0^GFA,4,4,2,!,^FS\n^PQ3,0,1,Y") +
                                               "^XA^PW8^FO0,0^XZ\n");
    EXPECT_EQ(contents.lang, PrinterLanguage::Zpl);
    EXPECT_EQ(contents.warnings, std::vector<std::string>{"no ^PW/^LL"});
    EXPECT_EQ(contents.copies, std::vector<int>{3});
    EXPECT_TRUE(onlyLabel(contents) == picture({"XXXXXXXXXXXXXXXX", "................"}));
}

TEST(PrinterReaderZpl, SizesAndCopies)
{
    struct Case {
        std::string file;
        std::vector<int> copies;
        std::size_t warnings;
    };
    const Case kCases[] = {
        {zpl(8, 1, ""), {1}, 0},
        {zpl(8, 1, "^PQ7,0,1,Y") + zpl(4, 4, "^PQ2"), {7, 2}, 0},
        {"^XA^PW0^LL5^XZ" + zpl(1, 1, ""), {1}, 1},
        {"^XA^LL5^PW^XZ" + zpl(1, 1, "^PQx"), {1}, 1},
        {"^XA^PW-8^LL5^XZ" + zpl(1, 1, ""), {1}, 1},
        {"^xa^PW5^LL5^xz" + zpl(1, 1, ""), {1}, 0}, // names are upper case only
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        PrinterFileContents contents = readZplFile(c.file);
        EXPECT_EQ(contents.copies, c.copies);
        EXPECT_EQ(contents.warnings.size(), c.warnings);
    }
}

TEST(PrinterReaderZpl, GraphicFieldsDrawAtTheFieldOrigin)
{
    struct Case {
        std::string body;
        std::vector<std::string> rows;
    };
    const Case kCases[] = {
        {"^FO0,0^GFA,6,6,1,,::::", {"......", "......", "......"}}, // blank field
        {"^FO3,1^GFA,2,2,1,80C0^FS", {"......", "...X..", "...XX."}},
        {"^FO-2,0^GFA,1,1,1,F0", {"XX....", "......", "......"}},
        {"^FO4,2^GFA,2,2,1,FF", {"......", "......", "....XX"}},
        {"^FO0,0^GFA , 3 , 3 , 1 , 8 0\n: :", {"X.....", "X.....", "X....."}},
        {"^FO0,0^GFA,1,0,1,FF", {"......", "......", "......"}}, // count 0
        {"^FO0,0^GFA,1,1,0,FF", {"......", "......", "......"}}, // bytes per row 0
        {"^FO0,0^GFA,1,-1,1,FF", {"......", "......", "......"}},
        {"^FO0,0^GFA,1,1,-1,FF", {"......", "......", "......"}},
        {"^FO0,0^GFA,1,,,FF", {"......", "......", "......"}},
        {"^FO0,0^GFA,1,1,1", {"......", "......", "......"}},  // no data
        {"^FO1^GFA,1,1,1,80", {".X....", "......", "......"}}, // y absent: 0
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.body);
        EXPECT_TRUE(onlyLabel(readZplFile(zpl(6, 3, c.body))) == picture(c.rows));
    }
}

TEST(PrinterReaderZpl, SymbolsAreRedrawnWhereTheyWereSent)
{
    struct Case {
        std::string body;
        std::function<void(MonoBitmap&)> draw;
    };
    const Case kCases[] = {
        // The QR field origin sits two modules above the symbol.
        {"^FO10,6^BQN,2,3^FDMM,B0005hello^FS", [](MonoBitmap& b) { drawQr(b, 10, 12, 3, "hello"); }},
        {"^FO10,-4^BQN,2,2^FDMM,B0005hello^FS", [](MonoBitmap& b) { drawQr(b, 10, 0, 2, "hello"); }},
        {"^FO0,0^BQN,2^FDMA,hello^FS", [](MonoBitmap& b) { drawQr(b, 0, 4, 2, "hello"); }},
        {"^FO0,0^BQN,2,1^FDMA,x,y^FS", [](MonoBitmap& b) { drawQr(b, 0, 2, 1, "x,y"); }},
        {"^FO0,0^BQN,2,1^FDhello^FS", [](MonoBitmap& b) { drawQr(b, 0, 2, 1, "hello"); }},
        {"^FO0,0^BQN,2,1^FDXM,B0003abc^FS", [](MonoBitmap& b) { drawQr(b, 0, 2, 1, "XM,B0003abc"); }},
        {"^FO0,0^BQN,2,1^FDMM,B12abc^FS", [](MonoBitmap& b) { drawQr(b, 0, 2, 1, "MM,B12abc"); }},
        // Data bytes as they stand in the file, whatever windows-1252 makes of them.
        {"^FO0,0^BQN,2,1^FDMM,B0001\x80^FS", [](MonoBitmap& b) { drawQr(b, 0, 2, 1, "\x80"); }},
        {"^FO0,0^BQN,2,1^FDMM,B0009\u0428\u043A\u0430\u0444 \u00E9^FS",
         [](MonoBitmap& b) { drawQr(b, 0, 2, 1, "\u0428\u043A\u0430\u0444 \u00E9"); }},
        {"^BY3,3,50^FO20,30^BCN,40,N,N,N,A^FDABC123^FS",
         [](MonoBitmap& b) { drawCode128(b, 20, 30, 40, 3, "ABC123"); }},
        {"^BY3,3,50^FO20,30^BCN,,N,N,N,A^FDABC123^FS", [](MonoBitmap& b) { drawCode128(b, 20, 30, 50, 3, "ABC123"); }},
        {"^FO5,5^BCN,,N,N,N,A^FDA>B^FS", [](MonoBitmap& b) { drawCode128(b, 5, 5, 10, 2, "A>B"); }},
        {"^BY0,3,0^FO5,5^BCN,,N,N,N,A^FDAB^FS", [](MonoBitmap& b) { drawCode128(b, 5, 5, 10, 2, "AB"); }},
        {"^FO300,5^FDnot a symbol^FS^FO5,5^BCN,,N,N,N,A^FDAB",
         [](MonoBitmap& b) { drawCode128(b, 5, 5, 10, 2, "AB"); }},
        // Data runs to the next command; white space at its ends goes.
        {"^FO5,5^BCN,,N,N,N,A^FD AB \n^FS", [](MonoBitmap& b) { drawCode128(b, 5, 5, 10, 2, "AB"); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.body);
        MonoBitmap expected(200, 120);
        c.draw(expected);
        EXPECT_TRUE(onlyLabel(readZplFile(zpl(200, 120, c.body))) == expected);
    }
}

TEST(PrinterReaderZpl, FieldHexEscapesAreUndoneAfterFh)
{
    struct Case {
        std::string body;
        std::string text; // drawn as a QR of module 1 at (0, 2)
    };
    const Case kCases[] = {
        {"^FO0,0^BQN,2,1^FH^FDMM,B0003a_5Eb^FS", "a^b"},      {"^FO0,0^BQN,2,1^FH^FDMM,B0003a_5eb^FS", "a^b"},
        {"^FO0,0^BQN,2,1^FH^FDMM,B0005_7E_5F_0A^FS", "~_\n"}, {"^FO0,0^BQN,2,1^FH\\^FDMM,B0003a\\5Eb^FS", "a^b"},
        {"^FO0,0^BQN,2,1^FH^FDMM,B0003a_G1^FS", "a_G1"}, // not hex: as it is
        {"^FO0,0^BQN,2,1^FH^FDMM,B0003ab_5^FS", "ab_5"},      {"^FO0,0^BQN,2,1^FDMM,B0005a_5Eb^FS", "a_5Eb"}, // no ^FH
        {"^FH^FS^FO0,0^BQN,2,1^FDMM,B0005a_5Eb^FS", "a_5Eb"}, {"^FO0,0^FH^FS^BQN,2,1^FDMM,B0005a_5Eb^FS", "a_5Eb"},
        {"^FH^FO0,0^BQN,2,1^FDMM,B0005a_5Eb^FS", "a_5Eb"},    {"^FO0,0^FH^BQN,2,1^FDMM,B0003a_5Eb^FS", "a^b"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.body);
        MonoBitmap expected(100, 100);
        drawQr(expected, 0, 2, 1, c.text);
        EXPECT_TRUE(onlyLabel(readZplFile(zpl(100, 100, c.body))) == expected);
    }
    MonoBitmap expected(300, 20);
    drawCode128(expected, 0, 0, 10, 2, "A_B^C");
    EXPECT_TRUE(onlyLabel(readZplFile(zpl(300, 20, "^FO0,0^BCN,,N,N,N,A^FH^FDA_5FB_5EC^FS"))) == expected);
}

TEST(PrinterReaderZpl, FailuresOfTheFile)
{
    struct Case {
        std::string file;
        std::string failure;
    };
    const Case kCases[] = {
        {"^XA^XZ", "no_labels"},
        {"^XA^PW8^LL8", "no_labels"}, // no ^XZ: no block
        {"^XZ^PW8^LL8^XA", "no_labels"},
        {zpl(100, 20, "^BCN,,N,N,N,A^FD\xE9t\xE9"), "code128: only printable ASCII"},
        {zpl(100, 20, "^BCN,,N,N,N,A^FD"), "code128: only printable ASCII"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(failureOf([&] { readZplFile(c.file); }), c.failure);
    }
    EXPECT_EQ(failureOf([] { readPrinterFile("hello"); }), "not_a_printer_file");
    EXPECT_EQ(failureOf([] { readPrinterFile(zpl(100, 20, "^BQN^FD" + std::string(3000, 'x'))); }).empty(), false);
}

// --- TSPL ------------------------------------------------------------------

std::string tspl(const std::string& lines) { return "SIZE 2 mm,1 mm\r\nCLS\r\n" + lines; }

TEST(PrinterReaderTspl, LabelsSizesAndCopies)
{
    struct Case {
        std::string file;
        int dpi;
        std::vector<std::pair<int, int>> sizes;
        std::vector<int> copies;
    };
    const Case kCases[] = {
        {"SIZE 58 mm,40 mm\r\nPRINT 1,1\r\n", 203, {{464, 320}}, {1}},
        {"SIZE 58 mm,40 mm\r\nPRINT 1,1\r\n", 300, {{696, 480}}, {1}},
        {"SIZE 43.5 mm , 0.0625 mm\r\nPRINT 2,3\r\n", 203, {{348, 1}}, {6}}, // 0.5 dot rounds up
        {"size\t5 MM,5mm\r\nprint 4\r\n", 203, {{40, 40}}, {4}},             // names in any case
        {"SIZE 5 mm,5 mm\r\nPRINT 1\r\nSIZE 1 mm,2 mm\r\nPRINT 1,2\r\n", 203, {{40, 40}, {8, 16}}, {1, 2}},
        {"PRINT 1\r\n", 203, {{0, 0}}, {1}},
        {"SIZE 2,1.5\r\nPRINT 1\n", 203, {{0, 0}}, {1}}, // inches are not read
        {"SIZE -2 mm,1 mm\r\nPRINT 1\n", 203, {{0, 0}}, {1}},
        {"SIZE 1 mm,1 mm\r\nPRINT 1,x\r\nPRINT ,3\r\nPRINTER 5\r\n", 203, {{8, 8}, {8, 8}}, {1, 0}},
        {" SIZE 1 mm,1 mm\r\nPRINT 1\r\n", 203, {{0, 0}}, {1}}, // not at the line's start
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        PrinterFileContents contents = readTsplEzplFile(c.file, PrinterLanguage::Tspl, c.dpi >= 300 ? 12 : 8);
        EXPECT_EQ(contents.lang, PrinterLanguage::Tspl);
        std::vector<std::pair<int, int>> sizes;
        for (const MonoBitmap& label : contents.labels) sizes.emplace_back(label.w, label.h);
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(contents.copies, c.copies);
        EXPECT_TRUE(contents.warnings.empty());
    }
}

TEST(PrinterReaderTspl, BitmapBytesMayHoldLineEnds)
{
    // 0x0A and 0x0D inside the data are bitmap bytes, not line ends.
    std::string file = tspl("BITMAP 0,0,2,2,0,"s + "\x0A\xFF\xFF\x0D" + "\r\nPRINT 1\r\n");
    MonoBitmap label = onlyLabel(readTsplEzplFile(file, PrinterLanguage::Tspl, 8));
    ASSERT_EQ(label.w, 16);
    ASSERT_EQ(label.h, 8);
    MonoBitmap expected(16, 8);
    for (int x : {0, 1, 2, 3, 5, 7}) setPixel(expected, x, 0);
    for (int x : {0, 1, 2, 3, 6}) setPixel(expected, 8 + x, 1);
    EXPECT_TRUE(label == expected);
}

TEST(PrinterReaderTspl, CommandsThatDrawAndForget)
{
    struct Case {
        std::string lines;
        std::vector<std::string> rows;
    };
    const Case kCases[] = {
        {"BITMAP 1,1,1,1,0,\x3F\r\nPRINT 1\r\n", {"................", ".XX.............", "................"}},
        {"BITMAP -1,0,1,1,0,\x00\r\nPRINT 1\r\n"s, {"XXXXXXX.........", "................", "................"}},
        {"BITMAP 0,0,1,1,0,\x00\r\nCLS\r\nPRINT 1\r\n"s, {"................", "................", "................"}},
        {"BITMAP 0,0,1,1,0,\x00\r\nSIZE 2 mm,1 mm\r\nPRINT 1\r\n"s,
         {"................", "................", "................"}},
        {"BITMAP 0,0,1,1,0\r\nPRINT 1\r\n", {"................", "................", "................"}},
        {"BITMAP 0,0,1,1,0,\xFF trailing text\r\nPRINT 1\r\n",
         {"................", "................", "................"}},
        {"BITMAP 0,2,0,5,0,\r\nPRINT 1\r\n", {"................", "................", "................"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.lines);
        MonoBitmap label = onlyLabel(readTsplEzplFile(tspl(c.lines), PrinterLanguage::Tspl, 8));
        MonoBitmap top(16, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 16; ++x)
                if (getPixel(label, x, y)) setPixel(top, x, y);
        EXPECT_TRUE(top == picture(c.rows));
    }
}

TEST(PrinterReaderTspl, SymbolsAndTheirEscapes)
{
    struct Case {
        std::string line;
        std::function<void(MonoBitmap&)> draw;
    };
    const Case kCases[] = {
        {"QRCODE 10,20,M,4,M,0,M2,S7,\"B0005hello\"", [](MonoBitmap& b) { drawQr(b, 10, 20, 4, "hello"); }},
        {"qrcode 10,20,L,2,A,0,\"B0005hello\"", [](MonoBitmap& b) { drawQr(b, 10, 20, 2, "B0005hello"); }},
        {"QRCODE 0,0,M,2,M,0,\"B0003a\\[\"]b\"", [](MonoBitmap& b) { drawQr(b, 0, 0, 2, "a\"b"); }},
        {"QRCODE 0,0,M,2,M,0,\"B0004\\[R]\\[L]\\[X]\\\"", [](MonoBitmap& b) { drawQr(b, 0, 0, 2, "\r\n\\[X]\\"); }},
        {"QRCODE 0,0,M,2,M,0,\"B0001\x80\"  ", [](MonoBitmap& b) { drawQr(b, 0, 0, 2, "\x80"); }},
        {"QRCODE 0,0,M,2,M,0,\"B0009\u0428\u043A\u0430\u0444 \u00E9\"",
         [](MonoBitmap& b) { drawQr(b, 0, 0, 2, "\u0428\u043A\u0430\u0444 \u00E9"); }},
        {"QRCODE 0,0,X,2,M,0,\"B0001a\"", [](MonoBitmap&) {}}, // not a level
        {"QRCODE 0,0,M,2,M,\"B0001a\"", [](MonoBitmap& b) { drawQr(b, 0, 0, 2, "a"); }},
        {"QRCODE 0,0,M,2,M,0,\"B0001a", [](MonoBitmap&) {}}, // unterminated
        {"BARCODE 5,6,\"128\",30,0,0,2,2,\"ABC\"", [](MonoBitmap& b) { drawCode128(b, 5, 6, 30, 2, "ABC"); }},
        {"BARCODE 5,6,\"128M\",30,1,0,3,9,\"A\\[\"]B\"", [](MonoBitmap& b) { drawCode128(b, 5, 6, 30, 3, "A\"B"); }},
        {"BARCODE 5,6,\"39\",30,0,0,2,2,\"\xE9\"", [](MonoBitmap&) {}},  // other types: ignored
        {"BARCODE 5,6,\"128\",30,12,0,2,2,\"ABC\"", [](MonoBitmap&) {}}, // readable flag of two digits
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        std::string file = "SIZE 30 mm,20 mm\r\n" + c.line + "\r\nPRINT 1\r\n";
        MonoBitmap expected(240, 160);
        c.draw(expected);
        EXPECT_TRUE(onlyLabel(readTsplEzplFile(file, PrinterLanguage::Tspl, 8)) == expected);
    }
    EXPECT_EQ(failureOf([] {
                  readTsplEzplFile("BARCODE 0,0,\"128\",9,0,0,1,1,\"\xE9\"\r\nPRINT 1\r\n", PrinterLanguage::Tspl, 8);
              }),
              "code128: only printable ASCII");
}

TEST(PrinterReaderTspl, InlineBitmapsCutShortDrawBlack)
{
    MonoBitmap bitmap(10, 3);
    blitInverted(bitmap, "\xFF\x7F", 1, 0, 1, 3);
    EXPECT_TRUE(bitmap == picture({"..........", ".X........", ".XXXXXXXX."}));
    MonoBitmap clipped(4, 2);
    blitInverted(clipped, "", -6, 1, 1, 5); // columns -6 ... 1 of rows 1 ... 5
    EXPECT_TRUE(clipped == picture({"....", "XX.."}));
    // A file ending inside the bitmap has no PRINT after it.
    EXPECT_EQ(failureOf([] { readPrinterFile("SIZE 1 mm,1 mm\r\nBITMAP 0,0,1,8,0,\xFF"); }), "no_labels");
}

// --- EZPL ------------------------------------------------------------------

TEST(PrinterReaderEzpl, LabelsSizesAndCopies)
{
    struct Case {
        std::string file;
        int dpi;
        std::vector<std::pair<int, int>> sizes;
        std::vector<int> copies;
    };
    const Case kCases[] = {
        {"^Q40,2\r\n^W58\r\n^H10\r\n^S3\r\n^P1\r\n^L\r\nE\r\n", 203, {{464, 320}}, {1}},
        {"^Q40,2\r\n^W58\r\n^P1\r\n^L\r\nE\r\n", 300, {{696, 480}}, {1}},
        {"^Q1,0\r\n^W2\r\n^P3\r\n^L\r\nE\r\n^L\r\nE \t\r\n", 203, {{16, 8}, {16, 8}}, {3, 1}},
        {"^Q1,0\r\n^P3\r\n^P4\r\n^P5\r\n^L\r\nE\r\n^L\r\nE\r\n", 203, {{0, 8}, {0, 8}}, {3, 4}},
        {"^Q1,0\r\n^W1\r\n^L\r\nEX\r\n^L\r\nE\r\n", 203, {{8, 8}}, {1}},
        {"^Q1\r\n^W1\r\n^q2,0\r\n^L\r\nE\r\n", 203, {{8, 0}}, {1}}, // ^Q needs a gap; names upper case
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        PrinterFileContents contents = readPrinterFile(c.file, c.dpi);
        EXPECT_EQ(contents.lang, PrinterLanguage::Ezpl);
        std::vector<std::pair<int, int>> sizes;
        for (const MonoBitmap& label : contents.labels) sizes.emplace_back(label.w, label.h);
        EXPECT_EQ(sizes, c.sizes);
        EXPECT_EQ(contents.copies, c.copies);
    }
}

TEST(PrinterReaderEzpl, BitmapBytesFollowTheQLine)
{
    // Row 0 is 0x0A (an LF byte), row 1 is 0x7F.
    std::string file = "^Q1,0\r\n^W1\r\n^L\r\nQ0,0,1,2\r\n\x0A\x7F\r\nE\r\n";
    MonoBitmap label = onlyLabel(readTsplEzplFile(file, PrinterLanguage::Ezpl, 8));
    MonoBitmap expected(8, 8);
    for (int x : {0, 1, 2, 3, 5, 7}) setPixel(expected, x, 0);
    setPixel(expected, 0, 1);
    EXPECT_TRUE(label == expected);
    // Not exactly "Q" x,y,rowbytes,rows: an ordinary line.
    MonoBitmap white(8, 8);
    const std::string spaced = "^Q1,0\r\n^W1\r\n^L\r\nQ0,0,1,2 \r\n\x00\x00\r\nE\r\n"s;
    EXPECT_TRUE(onlyLabel(readTsplEzplFile(spaced, PrinterLanguage::Ezpl, 8)) == white);
}

// --- Hostile files ---------------------------------------------------------

TEST(PrinterReaderHostile, EveryInputFinishesWithContentsOrAFailure)
{
    struct Case {
        std::string file;
        std::string failure; // "" when the file reads
    };
    const std::string huge = "99999999999999999999999999";
    const Case kCases[] = {
        {"^XA^PW" + huge + "^LL1^XZ", "printer file: a label of 9223372036854775807x1 dots is too large"},
        {"^XA^PW32001^LL1^XZ", "printer file: a label of 32001x1 dots is too large"},
        {"^XA^PW8000^LL8001^XZ", "printer file: a label of 8000x8001 dots is too large"},
        {"^XA^PW-" + huge + "^LL-5^XZ", "no_labels"},
        {zpl(10, 10, "^FO-" + huge + "," + huge + "^GFA,1,1,1,FF^FS"), ""},
        {zpl(10, 10, "^FO-9223372036854775808,-3^GFA,9," + huge + ",99999999999,zzzzzzzzF,:::!"), ""},
        {zpl(10, 10, "^FO-400000,0^GFA,9," + huge + ",99999999999,zzzzzzzzzzzzzzzzzzF"), ""},
        {zpl(10, 10, "^FO0,-" + huge + "^GFA,9," + huge + ",1," + repeat("zF", 1000)), ""},
        {zpl(10, 10, "^FO0,-5000^GFA,9,99999999,1," + repeat("zF,:", 1000)), ""},
        {zpl(10, 10, "^FO-2147483648,-2147483648^BQN,2,2147483647^FDMM,B0001a"), ""},
        {zpl(10, 10, "^FO" + huge + ",5^BQN,2," + huge + "^FDa^BQN,2,-5^FDb"), ""},
        {zpl(10, 10, "^BY-3,3,-5^FO-" + huge + ",0^BCN,-" + huge + "^FDABC^BCN," + huge + "^FDABC"), ""},
        {zpl(10, 10, "^PQ" + huge), ""},
        {zpl(10, 10, "^FO0,0^GFA,1,100,10," + repeat(",", 3'000'000) + "^FO" + repeat(",", 3'000'000)), ""},
        {"^XA^PW10^LL10^GFA,100,100,10,FFF", "no_labels"},
        {repeat("^XA^PW1^LL1^XZ", 300'000), "printer file: more than 10000 labels"},
        {repeat("^XA^XZ", 700'000), "no_labels"},
        {zpl(8000, 8000, repeat("^FO0,-19998^BQN,2,9999^FDa", 100)), "printer file: too much to draw"},
        {zpl(8, 8, repeat("^BCN^FDA", 20'001)), "printer file: more than 20000 codes"},
        // The cap is checked before encoding, so the oversized data never is.
        {zpl(8, 8, "^BQN,2,1^FD" + std::string(2'000, 'q') + "^BQN,2,1^FD" + std::string(498'001, 'q')),
         "printer file: more than 500000 bytes of QR data"},
        {repeat(zpl(8000, 8000, ""), 9), "printer file: the labels hold more than 512000000 dots"},
        {"SIZE " + huge + " mm,1 mm\r\nPRINT 1\r\n", "printer file: a label of 1000000000000000x8 dots is too large"},
        {"SIZE 4000.0625 mm,1 mm\r\nPRINT 1\r\n", "printer file: a label of 32001x8 dots is too large"},
        {"SIZE 4000 mm,1 mm\r\nPRINT " + huge + "," + huge + "\r\n", ""},
        {"SIZE 1 mm,1 mm\r\n" + repeat("PRINT 1\r\n", 20'000), "printer file: more than 10000 labels"},
        {"SIZE 1 mm,1 mm\r\nBITMAP -5,-5," + huge + "," + huge + ",0,", "no_labels"},
        {"SIZE 1 mm,1 mm\r\nBITMAP -" + huge + "," + huge + ",-1,-1,0,\r\nPRINT 1\r\n", ""},
        {"SIZE 1 mm,1 mm\r\nQRCODE -" + huge + ",5,M," + huge + ",M,0,\"B0001a\"\r\nPRINT 1\r\n", ""},
        {"SIZE 1 mm,1 mm\r\nBARCODE " + huge + ",-1,\"128\",-" + huge + ",0,0," + huge + ",1,\"A\"\r\nPRINT 1\r\n", ""},
        {"^Q1,0\r\n^W1\r\n^L\r\nQ-" + huge + ",0," + huge + ",9\r\n\r\nE\r\n", "no_labels"},
        {"^Q1,0\r\n^W1\r\n^L\r\nQ0,0,1," + huge + "\r\n", "no_labels"},
        {"^Q" + huge + ",0\r\n^W1\r\nE\r\n", "printer file: a label of 8x1000000000000000 dots is too large"},
        {"^Q1,0\r\n" + repeat("^P7\r\n", 50'000) + "E\r\n", ""},
        // Every image made counts, also one dropped unprinted: 8000 x 8000
        // dots for 24 bytes of file, so the ninth passes the dots of a file.
        {"SIZE 1000 mm,1000 mm\r\n" + repeat("CLS\r\nBITMAP 0,0,0,0,0,\r\n", 9) + "PRINT 1\r\n",
         "printer file: the labels hold more than 512000000 dots"},
        {"SIZE 1000 mm,1000 mm\r\n" + repeat("CLS\r\nBITMAP 0,0,0,0,0,\r\n", 100'000),
         "printer file: the labels hold more than 512000000 dots"},
        {"SIZE 1000 mm,1000 mm\r\n" + repeat("CLS\r\nBITMAP 0,0,0,0,0,\r\n", 8) + "PRINT 1\r\n", ""},
        {"^Q1000,0\r\n^W1000\r\n" + repeat("^L\r\nQ0,0,0,0\r\n\r\n", 9) + "E\r\n",
         "printer file: the labels hold more than 512000000 dots"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file.substr(0, 80));
        std::string failure = failureOf([&] {
            PrinterFileContents contents = readPrinterFile(c.file);
            EXPECT_EQ(contents.copies.size(), contents.labels.size());
        });
        EXPECT_EQ(failure, c.failure);
    }
}

TEST(PrinterReaderHostile, RandomBytesFinish)
{
    // Command characters are over-represented so that random files get past
    // detection and into every reader's rules.
    const std::string alphabet = "^~XAZPWLQGFOBCDHSYN0123456789,,,:!-\"\\[]RL\r\n\n Eghz\x80\xA0\xFF";
    const char* heads[] = {"^XA^PW64^LL64", "SIZE 4 mm,4 mm\r\n", "^Q4,0\r\n^W4\r\n", ""};
    const char* tails[] = {"^XZ", "\r\nPRINT 1\r\n", "\r\nE\r\n", ""};
    std::mt19937 random(20240611);
    int read = 0, failed = 0;
    for (int round = 0; round < 2000; ++round) {
        std::string file = heads[round % 4];
        std::size_t length = random() % 600;
        for (std::size_t i = 0; i < length; ++i)
            file += round % 8 == 7 ? static_cast<char>(random() & 0xFF) : alphabet[random() % alphabet.size()];
        file += tails[round % 4];
        try {
            PrinterFileContents contents = readPrinterFile(file, round % 2 ? 203 : 300);
            ASSERT_EQ(contents.copies.size(), contents.labels.size()) << file;
            for (const MonoBitmap& label : contents.labels) ASSERT_LE(label.w, reader_limits::kMaxSide);
            ++read;
        } catch (const Failure&) {
            ++failed;
        }
    }
    EXPECT_GT(read, 100);
    EXPECT_GT(failed, 100);
}

// --- Preview texts ---------------------------------------------------------

PrinterFileContents contentsOf(PrinterLanguage lang, std::vector<std::pair<int, int>> sizes, std::vector<int> copies)
{
    PrinterFileContents contents;
    contents.lang = lang;
    for (auto [w, h] : sizes) contents.labels.emplace_back(w, h);
    contents.copies = std::move(copies);
    return contents;
}

TEST(PreviewText, Summary)
{
    struct Case {
        PrinterFileContents contents;
        int dpi;
        std::string text;
    };
    const Case kCases[] = {
        {contentsOf(PrinterLanguage::Zpl, {{464, 320}, {464, 320}}, {1, 3}), 203,
         "ZPL · 2 этикетки · копий: 1, 3 · 464×320 точек (58×40 мм)"},
        {contentsOf(PrinterLanguage::Zpl, {{464, 320}}, {1}), 300, "ZPL · 1 этикетка · 464×320 точек (39×27 мм)"},
        {contentsOf(PrinterLanguage::Tspl, {{0, 0}}, {1}), 203, "TSPL · 1 этикетка · 0×0 точек (0×0 мм)"},
        {contentsOf(PrinterLanguage::Ezpl, {{4, 12}, {8, 8}}, {1, 1}), 203, "EZPL · 2 этикетки · 4×12 точек (1×2 мм)"},
        {contentsOf(PrinterLanguage::Ezpl, {{6, 18}}, {2}), 300, "EZPL · 1 этикетка · копий: 2 · 6×18 точек (1×2 мм)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(previewSummary(c.contents, c.dpi), c.text);
    }
    EXPECT_EQ(previewSummary(readPrinterFile("CLS\r\nSIZE 1 mm\r\nPRINT 1\r\n"), 203),
              "TSPL · 1 этикетка · 0×0 точек (0×0 мм)");
}

// The count of labels takes its noun by Russian plural rules.
TEST(PreviewText, SummaryCountsLabelsByRussianRules)
{
    struct Case {
        std::size_t count;
        const char* text;
    };
    const Case kCases[] = {
        {1, "TSPL · 1 этикетка"},     {2, "TSPL · 2 этикетки"},     {4, "TSPL · 4 этикетки"},
        {5, "TSPL · 5 этикеток"},     {11, "TSPL · 11 этикеток"},   {12, "TSPL · 12 этикеток"},
        {14, "TSPL · 14 этикеток"},   {21, "TSPL · 21 этикетка"},   {22, "TSPL · 22 этикетки"},
        {25, "TSPL · 25 этикеток"},   {100, "TSPL · 100 этикеток"}, {101, "TSPL · 101 этикетка"},
        {111, "TSPL · 111 этикеток"}, {112, "TSPL · 112 этикеток"}, {1022, "TSPL · 1022 этикетки"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.count);
        const std::vector<std::pair<int, int>> sizes(c.count, {8, 8});
        const std::string text = previewSummary(contentsOf(PrinterLanguage::Tspl, sizes, std::vector<int>(c.count, 1)),
                                                203);
        EXPECT_EQ(text, std::string(c.text) + " · 8×8 точек (1×1 мм)");
    }
}

TEST(PreviewText, MoreLabelsAndFailures)
{
    EXPECT_EQ(previewMoreText(0), "");
    EXPECT_EQ(previewMoreText(30), "");
    EXPECT_EQ(previewMoreText(31), "…и ещё 1");
    EXPECT_EQ(previewMoreText(10'000), "…и ещё 9970");
    PrinterFileContents many = readPrinterFile("SIZE 1 mm,1 mm\r\n" + repeat("PRINT 1\r\n", 31));
    EXPECT_EQ(previewMoreText(many.labels.size()), "…и ещё 1");
}

// A text in a printer's font is drawn with ours: the summary says its letters
// are approximated. Our own files draw their texts as images.
TEST(PreviewText, TextsInPrinterFontsAreSaidToBeApproximated)
{
    struct Case {
        const char* what;
        std::string file;
        bool printerFonts;
    };
    const Case kCases[] = {
        {"a ZPL text field", "^XA^PW200^LL100^FO10,10^A0N,30,30^FDШкаф^FS^XZ", true},
        {"a ZPL box alone", "^XA^PW200^LL100^FO10,10^GB100,50,2^FS^XZ", false},
        {"a TSPL text", "SIZE 20 mm,10 mm\r\nCLS\r\nTEXT 10,10,\"3\",0,1,1,\"Шкаф\"\r\nPRINT 1\r\n", true},
        {"an EZPL text", "^Q10,2\r\n^W20\r\n^L\r\nAA,10,10,1,1,0,0,Shkaf\r\nE\r\n", true},
        {"our own ZPL file",
         buildPrinterFile({testLabel("58x40", loadLabelFonts(), "0000x000x1", "01.02")}, PrinterProfile{},
                          loadLabelFonts()),
         false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const PrinterFileContents contents = readPrinterFile(c.file);
        EXPECT_EQ(contents.printerFonts, c.printerFonts);
        const std::string summary = previewSummary(contents, 203);
        EXPECT_EQ(summary.find(" · шрифты принтера показаны приблизительно") != std::string::npos, c.printerFonts)
            << summary;
    }
}

// What was left out is counted per name in the order first met; names past
// the cap are counted together, so the line stays short and the total true.
TEST(PreviewText, WhatWasLeftOutIsCountedPerName)
{
    std::vector<LeftOutCommand> leftOut;
    EXPECT_EQ(previewLeftOutText(leftOut), "");
    for (const char* name : {"^BZ", "~DY", "^BZ", "^BZ"}) reading::noteLeftOut(leftOut, name);
    EXPECT_EQ(previewLeftOutText(leftOut), "не показано: ^BZ ×3, ~DY ×1");

    std::vector<LeftOutCommand> many;
    for (std::size_t i = 0; i < reading::kMaxLeftOutNames + 5; ++i) reading::noteLeftOut(many, "N" + std::to_string(i));
    reading::noteLeftOut(many, "N0");
    ASSERT_EQ(many.size(), reading::kMaxLeftOutNames + 1);
    EXPECT_EQ(many.front(), (LeftOutCommand{"N0", 2}));
    EXPECT_EQ(many.back(), (LeftOutCommand{"…", 5}));
}

// No failure is shown as the reader's key or in English alone.
TEST(PreviewText, FailuresInTheUsersWords)
{
    struct Case {
        std::string failure;
        const char* text;
    };
    const Case kCases[] = {
        {"not_a_printer_file", "Не получилось прочитать файл: это не ZPL / TSPL / EZPL"},
        {"no_labels", "Не получилось прочитать файл: в файле нет ни одной целой этикетки"},
        {"out_of_memory", "Не получилось прочитать файл: не хватило памяти, чтобы показать этот файл"},
        {"code128: only printable ASCII",
         "Не получилось прочитать файл: в штрихкоде знаки, которых нет в Code 128 (code128: only printable ASCII)"},
        {"printer file: more than 10000 labels",
         "Не получилось прочитать файл: файл слишком велик для просмотра (printer file: more than 10000 labels)"},
        {"Segment too long", "Не получилось прочитать файл: данные QR-кода не помещаются в код (Segment too long)"},
        {"something else", "Не получилось прочитать файл: файл повреждён (something else)"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.failure);
        EXPECT_EQ(previewFailureText(c.failure), c.text);
    }
}

TEST(PreviewText, RgbaOfTwoDots)
{
    MonoBitmap bitmap(2, 1);
    setPixel(bitmap, 0, 0);
    EXPECT_EQ(bitmapToRgba(bitmap), (std::vector<std::uint8_t>{0, 0, 0, 255, 255, 255, 255, 255}));
    MonoBitmap column(1, 2);
    setPixel(column, 0, 1);
    EXPECT_EQ(bitmapToRgba(column), (std::vector<std::uint8_t>{255, 255, 255, 255, 0, 0, 0, 255}));
}

} // namespace
} // namespace kamuro
