#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/failure.h"
#include "printer/printer_file.h"
#include "render/rasterize.h"
#include "tests/printer/failure_text.h"

namespace kamuro {
namespace {

using Json = nlohmann::ordered_json;
using Pieces = std::vector<std::string>;

// Placements used throughout, on a 58 x 40 mm label. At 8 dots/mm the QR
// lands at (16, 76) with 4-dot modules, and the 68-module barcode "ABC"
// (any three Code 128 B characters) at (80, 224), 80 dots high, 2-dot modules.
Json qrAt(double x, double y, const std::string& data)
{
    return {{"x", x}, {"y", y}, {"size", 10.5}, {"n", 21}, {"data", data}};
}

Json qr(const std::string& data) { return qrAt(2, 20, data); }

Json barcode(const std::string& data)
{
    return {{"x", 10}, {"y", 2}, {"w", 17}, {"h", 10}, {"module", 0.25}, {"data", data}};
}

Json codes(const Json& qrCode, const Json& bar)
{
    Json c = Json::object();
    if (!qrCode.is_null()) c["qr"] = qrCode;
    if (!bar.is_null()) c["bar"] = bar;
    return c;
}

LabelLayout label(const Json& codePlacement = Json::object(), const Json& prims = Json::array(), double w = 58,
                  double h = 40)
{
    return layoutFromJson({{"w", w}, {"h", h}, {"prims", prims}, {"codes", codePlacement}});
}

LabelLayout bothCodes() { return label(codes(qr("HELLO"), barcode("ABC"))); }

PrinterProfile profile(const std::string& lang, Json settings = Json::object())
{
    settings["lang"] = lang;
    return normalizePrinterProfile(settings);
}

Pieces commands(const LabelLayout& layout, const PrinterProfile& p, double copies = 1)
{
    return buildLabelCommands(layout, p, loadLabelFonts(), copies);
}

std::string joined(const Pieces& pieces)
{
    std::string all;
    for (const std::string& piece : pieces) all += piece;
    return all;
}

bool has(const Pieces& pieces, const std::string& piece)
{
    return std::find(pieces.begin(), pieces.end(), piece) != pieces.end();
}

bool anyHolds(const Pieces& pieces, const std::string& text)
{
    return std::any_of(pieces.begin(), pieces.end(),
                       [&](const std::string& piece) { return piece.find(text) != std::string::npos; });
}

std::string inverted(const std::vector<std::uint8_t>& data)
{
    std::string bytes;
    for (std::uint8_t b : data) bytes += static_cast<char>(255 - b);
    return bytes;
}

// The bitmap block of a TSPL or EZPL label: the piece after its header line.
std::string bitmapBlock(const Pieces& pieces, const std::string& header)
{
    auto it = std::find_if(pieces.begin(), pieces.end(),
                           [&](const std::string& piece) { return piece.rfind(header, 0) == 0; });
    return it == pieces.end() || it + 1 == pieces.end() ? std::string() : *(it + 1);
}

// Black dots' bounding box of a block sent with 0 = black.
struct Box {
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& b)
{
    return out << "x " << b.minX << ".." << b.maxX << ", y " << b.minY << ".." << b.maxY;
}

Box inkOfInvertedBlock(const std::string& block, int w, int h)
{
    int row = (w + 7) / 8;
    Box box;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto byte = static_cast<std::uint8_t>(block.at(static_cast<std::size_t>(y * row + x / 8)));
            if (!(byte & (0x80 >> (x % 8))))
                box = {std::min(box.minX, x), std::min(box.minY, y), std::max(box.maxX, x), std::max(box.maxY, y)};
        }
    return box;
}

// The ZPL image line of an all-white image.
std::string blankZplImage(int row, int h)
{
    std::string count = std::to_string(row * h);
    return "^FO0,0^GFA," + count + "," + count + "," + std::to_string(row) + ",," + std::string(h - 1, ':') + "^FS\n";
}

MonoBitmap bitmapOfRows(int width, const std::vector<std::vector<std::uint8_t>>& rows)
{
    MonoBitmap bitmap(width, static_cast<int>(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y)
        std::copy(rows[y].begin(), rows[y].end(), bitmap.data.begin() + static_cast<long>(y * bitmap.row));
    return bitmap;
}

std::vector<std::uint8_t> repeated(std::size_t count, std::uint8_t byte, std::vector<std::uint8_t> tail = {})
{
    std::vector<std::uint8_t> row(count, byte);
    for (std::uint8_t b : tail) row.push_back(b);
    return row;
}

TEST(ZplCompress, RowsAreCodedAsZplAsciiCompression)
{
    struct Case {
        const char* name;
        int width;
        std::vector<std::vector<std::uint8_t>> rows;
        const char* expected;
    };
    const Case kCases[] = {
        {"blank image", 16, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, ",:::"},
        {"zeros end the row", 56, {{0xFF, 0xFF, 0xFF, 0, 0, 0, 0}}, "LF,"},
        {"ones inside the row", 56, {{0x12, 0x34, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}}, "1234NF0F"},
        {"twenty digits", 88, {repeated(10, 0xAA, {0x01})}, "gA01"},
        {"single byte", 8, {{0x0A}}, "0A"},
        {"single trailing 0 stays", 8, {{0x10}}, "10"},
        {"single trailing F stays", 8, {{0x1F}}, "1F"},
        {"all ones", 16, {{0xFF, 0xFF}}, "!"},
        {"count 20", 80, {repeated(10, 0x11)}, "g1"},
        {"count 21", 88, {repeated(10, 0x11, {0x12})}, "gG12"},
        {"count 400", 1600, {repeated(200, 0x11)}, "z1"},
        {"count 401", 1608, {repeated(200, 0x11, {0x12})}, "zG12"},
        {"count 850", 3400, {repeated(425, 0x11)}, "zzhP1"},
        {"zero-width rows", 0, {{}, {}}, ":"},
        {"repeat only the previous row", 16, {{0xFF, 0}, {0xFF, 0}, {0, 0xFF}, {0xFF, 0}}, "HF,:H0!HF,"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compressZplHex(bitmapOfRows(c.width, c.rows)), c.expected);
    }
}

// The coding stated plainly: each row as hex text, compared, cut and
// run-length coded digit by digit.
std::string plainZplHex(const MonoBitmap& bitmap)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out, previous;
    for (int y = 0; y < bitmap.h; ++y) {
        std::string hex;
        for (int i = 0; i < bitmap.row; ++i) {
            const std::uint8_t byte = bitmap.data[static_cast<std::size_t>(y * bitmap.row + i)];
            hex += kDigits[byte >> 4];
            hex += kDigits[byte & 0x0F];
        }
        if (y > 0 && hex == previous) {
            out += ':';
            continue;
        }
        previous = hex;
        auto trailing = [&](char digit) {
            std::size_t run = 0;
            while (run < hex.size() && hex[hex.size() - 1 - run] == digit) ++run;
            return run;
        };
        std::string mark;
        if (trailing('0') >= 2) {
            hex.resize(hex.size() - trailing('0'));
            mark = ",";
        } else if (trailing('F') >= 2) {
            hex.resize(hex.size() - trailing('F'));
            mark = "!";
        }
        for (std::size_t i = 0; i < hex.size();) {
            std::size_t j = i + 1;
            while (j < hex.size() && hex[j] == hex[i]) ++j;
            if (std::size_t k = j - i; k >= 2) {
                for (std::size_t t = k / 20; t > 0; t -= std::min<std::size_t>(t, 20))
                    out += static_cast<char>(102 + std::min<std::size_t>(t, 20));
                if (k % 20 != 0) out += static_cast<char>(70 + k % 20);
            }
            out += hex[i];
            i = j;
        }
        out += mark;
    }
    return out;
}

// Rows of long runs (across the eight-byte steps of the coder), half-byte
// edges, stripes of 0 and F, noise and repeats, at every width up to 300.
TEST(ZplCompress, MatchesThePlainRowByRowCoding)
{
    std::mt19937 random(58);
    const std::uint8_t kRunBytes[] = {0x00, 0xFF, 0x11, 0xAA, 0x0F, 0xF0};
    for (int round = 0; round < 400; ++round) {
        MonoBitmap bitmap(static_cast<int>(random() % 300), 1 + static_cast<int>(random() % 8));
        for (int y = 0; y < bitmap.h; ++y) {
            std::uint8_t* row = bitmap.data.data() + static_cast<std::size_t>(y * bitmap.row);
            if (y > 0 && random() % 4 == 0) {
                std::copy(row - bitmap.row, row, row);
                continue;
            }
            for (int i = 0; i < bitmap.row;) {
                const int run = 1 + static_cast<int>(random() % 40);
                const std::uint8_t byte = random() % 3 == 0 ? static_cast<std::uint8_t>(random())
                                                            : kRunBytes[random() % std::size(kRunBytes)];
                for (int k = 0; k < run && i < bitmap.row; ++k) row[i++] = byte;
            }
            if (bitmap.w % 8 != 0 && bitmap.row > 0) // padding bits stay white
                row[bitmap.row - 1] &= static_cast<std::uint8_t>(0xFF00u >> (bitmap.w % 8));
        }
        ASSERT_EQ(compressZplHex(bitmap), plainZplHex(bitmap)) << "round " << round;
    }
}

TEST(PrinterFile, ExtensionPerLanguage)
{
    EXPECT_EQ(printerFileExtension(PrinterLanguage::Zpl), "zpl");
    EXPECT_EQ(printerFileExtension(PrinterLanguage::Tspl), "tspl");
    EXPECT_EQ(printerFileExtension(PrinterLanguage::Ezpl), "prn");
}

TEST(PrinterFile, WorkedTsplExample)
{
    LabelLayout layout = label(codes(qr("https://k.ru"), barcode("ABC")));
    Pieces pieces = commands(layout, profile("tspl"));
    std::string bitmap = inverted(rasterizeLabel(layout, 203, loadLabelFonts(), false).data);
    ASSERT_EQ(bitmap.size(), 18560u);
    const Pieces expected = {
        "SIZE 58 mm,40 mm\r\n",
        "GAP 2 mm,0 mm\r\n",
        "DIRECTION 1\r\n",
        "REFERENCE 0,0\r\n",
        "DENSITY 8\r\n",
        "SPEED 3\r\n",
        "CLS\r\n",
        "BITMAP 0,0,58,320,0,",
        bitmap,
        "\r\n",
        "QRCODE 16,76,M,4,M,0,M2,S7,\"B0012https://k.ru\"\r\n",
        "BARCODE 80,224,\"128\",80,0,0,2,2,\"ABC\"\r\n",
        "PRINT 1,1\r\n",
    };
    EXPECT_EQ(pieces, expected);
}

TEST(PrinterFile, OpeningLinesOfA58x40Label)
{
    struct Case {
        const char* lang;
        Pieces opening;
    };
    const Case kCases[] = {
        {"zpl", {"~SD16\n", "^XA\n", "^PW464\n", "^LL320\n", "^LH0,0\n", "^PR3\n", "^PON\n"}},
        {"ezpl", {"^Q40,2\r\n", "^W58\r\n", "^H10\r\n", "^S3\r\n", "^P1\r\n", "^L\r\n", "Q0,0,58,320\r\n"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.lang);
        Pieces pieces = commands(bothCodes(), profile(c.lang));
        ASSERT_GE(pieces.size(), c.opening.size());
        EXPECT_EQ(Pieces(pieces.begin(), pieces.begin() + static_cast<long>(c.opening.size())), c.opening);
    }
}

TEST(PrinterFile, ZplLabelWithNativeCodes)
{
    Pieces pieces = commands(bothCodes(), profile("zpl"));
    const Pieces expected = {
        "~SD16\n",
        "^XA\n",
        "^PW464\n",
        "^LL320\n",
        "^LH0,0\n",
        "^PR3\n",
        "^PON\n",
        blankZplImage(58, 320), // the codes are left to the printer
        "^FO16,68^BQN,2,4^FDMM,B0005HELLO^FS\n",
        "^BY2,3,80^FO80,224^BCN,80,N,N,N,A^FDABC^FS\n",
        "^PQ1,0,1,Y\n",
        "^XZ\n",
    };
    EXPECT_EQ(pieces, expected);
}

TEST(PrinterFile, CopiesAreRoundedAndLimited)
{
    struct Case {
        double copies;
        const char* zpl;
        const char* tspl;
        const char* ezpl;
    };
    const Case kCases[] = {
        {1, "^PQ1,0,1,Y\n", "PRINT 1,1\r\n", "^P1\r\n"},
        {0, "^PQ1,0,1,Y\n", "PRINT 1,1\r\n", "^P1\r\n"},
        {-4, "^PQ1,0,1,Y\n", "PRINT 1,1\r\n", "^P1\r\n"},
        {1000, "^PQ999,0,1,Y\n", "PRINT 1,999\r\n", "^P999\r\n"},
        {2.5, "^PQ3,0,1,Y\n", "PRINT 1,3\r\n", "^P3\r\n"},
        {2.49, "^PQ2,0,1,Y\n", "PRINT 1,2\r\n", "^P2\r\n"},
        {std::numeric_limits<double>::quiet_NaN(), "^PQ1,0,1,Y\n", "PRINT 1,1\r\n", "^P1\r\n"},
        {std::numeric_limits<double>::infinity(), "^PQ999,0,1,Y\n", "PRINT 1,999\r\n", "^P999\r\n"},
    };
    LabelLayout layout = label();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.copies);
        EXPECT_TRUE(has(commands(layout, profile("zpl"), c.copies), c.zpl));
        EXPECT_TRUE(has(commands(layout, profile("tspl"), c.copies), c.tspl));
        EXPECT_TRUE(has(commands(layout, profile("ezpl"), c.copies), c.ezpl));
    }
    // A job that names no copy count prints one.
    const auto& fonts = loadLabelFonts();
    EXPECT_NE(buildPrinterFile({layout}, profile("zpl"), fonts).find("^PQ1,0,1,Y\n"), std::string::npos);
    EXPECT_NE(buildPrinterFile({layout}, profile("tspl"), fonts).find("PRINT 1,1\r\n"), std::string::npos);
    EXPECT_NE(buildPrinterFile({layout}, profile("ezpl"), fonts).find("^P1\r\n"), std::string::npos);
}

TEST(PrinterFile, DarknessPerLanguage)
{
    struct Case {
        int darkness;
        const char* zpl;
        const char* tspl;
        const char* ezpl;
    };
    const Case kCases[] = {
        {8, "~SD16\n", "DENSITY 8\r\n", "^H10\r\n"},   {0, "~SD00\n", "DENSITY 0\r\n", "^H0\r\n"},
        {15, "~SD30\n", "DENSITY 15\r\n", "^H19\r\n"}, {4, "~SD08\n", "DENSITY 4\r\n", "^H5\r\n"}, // 5.07
        {12, "~SD24\n", "DENSITY 12\r\n", "^H15\r\n"},                                             // 15.2
        {2, "~SD04\n", "DENSITY 2\r\n", "^H3\r\n"},                                                // 2.53
        {11, "~SD22\n", "DENSITY 11\r\n", "^H14\r\n"},                                             // 13.93
    };
    LabelLayout layout = label();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.darkness);
        Json settings = {{"darkness", c.darkness}};
        EXPECT_EQ(commands(layout, profile("zpl", settings)).front(), c.zpl);
        EXPECT_TRUE(has(commands(layout, profile("tspl", settings)), c.tspl));
        EXPECT_EQ(commands(layout, profile("ezpl", settings)).at(2), c.ezpl);
    }
}

TEST(PrinterFile, QuarterTurnSwapsSizesAndDrawsTheCodes)
{
    struct Case {
        const char* lang;
        Pieces sizeLines;
        const char* bitmapHeader; // TSPL/EZPL: the header before the image block
    };
    const Case kCases[] = {
        {"zpl", {"^PW320\n", "^LL464\n"}, nullptr},
        {"tspl", {"SIZE 40 mm,58 mm\r\n", "BITMAP 0,0,40,464,0,"}, "BITMAP"},
        {"ezpl", {"^Q58,2\r\n", "^W40\r\n", "Q0,0,40,464\r\n"}, "Q0,0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.lang);
        Pieces pieces = commands(bothCodes(), profile(c.lang, {{"rotate90", true}}));
        for (const std::string& line : c.sizeLines) EXPECT_TRUE(has(pieces, line)) << line;
        for (const char* code : {"^BQN", "^BCN", "QRCODE", "BARCODE"}) EXPECT_FALSE(anyHolds(pieces, code)) << code;
        if (c.bitmapHeader) {
            std::string block = bitmapBlock(pieces, c.bitmapHeader);
            ASSERT_EQ(block.size(), 40u * 464u);
            EXPECT_NE(block.find_first_not_of('\xFF'), std::string::npos) << "codes drawn into the image";
        } else {
            EXPECT_TRUE(has(pieces, "^PW320\n"));
            EXPECT_FALSE(has(pieces, blankZplImage(40, 464))) << "codes drawn into the image";
        }
    }
}

TEST(PrinterFile, RasterAndEzplNeverSendCodeCommands)
{
    struct Case {
        const char* lang;
        Json settings;
        const char* bitmapHeader;
    };
    const Case kCases[] = {
        {"zpl", {{"raster", true}}, nullptr},
        {"tspl", {{"raster", true}}, "BITMAP"},
        {"ezpl", Json::object(), "Q0,0"},
        {"ezpl", {{"raster", true}}, "Q0,0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.settings.dump());
        Pieces pieces = commands(bothCodes(), profile(c.lang, c.settings));
        for (const char* code : {"^BQN", "^BCN", "^BY", "QRCODE", "BARCODE"})
            EXPECT_FALSE(anyHolds(pieces, code)) << code;
        if (c.bitmapHeader) {
            std::string block = bitmapBlock(pieces, c.bitmapHeader);
            ASSERT_EQ(block.size(), 18560u);
            EXPECT_NE(block.find_first_not_of('\xFF'), std::string::npos) << "codes drawn into the image";
        } else {
            EXPECT_TRUE(has(pieces, "^PW464\n"));
            EXPECT_FALSE(has(pieces, blankZplImage(58, 320))) << "codes drawn into the image";
        }
    }
}

// A 16 x 8 mm label (128 x 64 dots at 203 dpi) with a 2 x 1 mm block in its
// top-left corner: dots x 0..15, y 0..7.
LabelLayout cornerBlock()
{
    Json block = {{"t", "poly"}, {"pts", {{0, 8}, {2, 8}, {2, 7}, {0, 7}}}, {"fill", true}};
    return label(Json::object(), Json::array({block}), 16, 8);
}

TEST(PrinterFile, HalfTurnPerLanguage)
{
    LabelLayout layout = cornerBlock();
    // ZPL and TSPL say it with a command and keep the image.
    Pieces zplUp = commands(layout, profile("zpl"));
    Pieces zplDown = commands(layout, profile("zpl", {{"rotate180", true}}));
    EXPECT_TRUE(has(zplDown, "^POI\n"));
    EXPECT_FALSE(has(zplDown, "^PON\n"));
    ASSERT_EQ(zplUp.size(), zplDown.size());
    EXPECT_EQ(zplDown.at(7), zplUp.at(7));

    Pieces tsplUp = commands(layout, profile("tspl"));
    Pieces tsplDown = commands(layout, profile("tspl", {{"rotate180", true}}));
    EXPECT_TRUE(has(tsplDown, "DIRECTION 0\r\n"));
    EXPECT_TRUE(has(tsplUp, "DIRECTION 1\r\n"));
    EXPECT_EQ(bitmapBlock(tsplDown, "BITMAP"), bitmapBlock(tsplUp, "BITMAP"));

    // EZPL turns the image itself and has no orientation command.
    struct Case {
        Json settings;
        int w, h;
        Box ink;
    };
    const Case kCases[] = {
        {Json::object(), 128, 64, {0, 0, 15, 7}},
        {{{"rotate180", true}}, 128, 64, {112, 56, 127, 63}},
        {{{"rotate90", true}}, 64, 128, {56, 0, 63, 15}},
        // A quarter turn and a half turn: three quarters clockwise.
        {{{"rotate90", true}, {"rotate180", true}}, 64, 128, {0, 112, 7, 127}},
    };
    Pieces ezplUp = commands(layout, profile("ezpl"));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.settings.dump());
        Pieces pieces = commands(layout, profile("ezpl", c.settings));
        EXPECT_EQ(inkOfInvertedBlock(bitmapBlock(pieces, "Q0,0"), c.w, c.h), c.ink);
        if (!c.settings.contains("rotate90")) {
            ASSERT_EQ(pieces.size(), ezplUp.size());
            for (std::size_t i = 0; i < pieces.size(); ++i)
                if (i != 7) {
                    EXPECT_EQ(pieces[i], ezplUp[i]) << "piece " << i;
                }
        }
    }
}

TEST(PrinterFile, InvertSendsTheBitmapAsItIs)
{
    // 10.125 mm is 81 dots: 11 bytes a row, seven padding bits in the last.
    LabelLayout blank = label(Json::object(), Json::array(), 10.125, 2);
    struct Case {
        const char* lang;
        const char* header;
        bool invert;
        char everyByte;
    };
    const Case kCases[] = {
        {"tspl", "BITMAP", false, '\xFF'},
        {"tspl", "BITMAP", true, '\x00'},
        {"ezpl", "Q0,0", false, '\xFF'},
        {"ezpl", "Q0,0", true, '\x00'},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.lang) + (c.invert ? " invert" : ""));
        std::string block = bitmapBlock(commands(blank, profile(c.lang, {{"invert", c.invert}})), c.header);
        EXPECT_EQ(block, std::string(11 * 16, c.everyByte));
    }
    LabelLayout layout = cornerBlock();
    EXPECT_EQ(commands(layout, profile("zpl", {{"invert", true}})), commands(layout, profile("zpl")));
}

TEST(PrinterFile, CodeCoordinatesFollowTheOffsetUnclipped)
{
    struct Case {
        const char* name;
        Json qrPlacement;
        Json settings;
        const char* zpl;
        const char* tspl;
    };
    const Case kCases[] = {
        {"offset past the top-left edge",
         qrAt(0.5, 20, "HELLO"),
         {{"offsetX", -1}, {"offsetY", -10}},
         "^FO-4,-12^BQN,2,4^FDMM,B0005HELLO^FS\n",
         "QRCODE -4,-4,M,4,M,0,M2,S7,\"B0005HELLO\"\r\n"},
        {"offset right and down",
         qr("HELLO"),
         {{"offsetX", 0.5}, {"offsetY", 1.5}},
         "^FO20,80^BQN,2,4^FDMM,B0005HELLO^FS\n",
         "QRCODE 20,88,M,4,M,0,M2,S7,\"B0005HELLO\"\r\n"},
        {"QR at the very top", qrAt(2, 29.5, "HELLO"), Json::object(), "^FO16,-8^BQN,2,4^FDMM,B0005HELLO^FS\n",
         "QRCODE 16,0,M,4,M,0,M2,S7,\"B0005HELLO\"\r\n"},
        {"Cyrillic QR data counts UTF-8 bytes", qr("Жук"), Json::object(), "^FO16,68^BQN,2,4^FDMM,B0006Жук^FS\n",
         "QRCODE 16,76,M,4,M,0,M2,S7,\"B0006Жук\"\r\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LabelLayout layout = label(codes(c.qrPlacement, nullptr));
        EXPECT_TRUE(has(commands(layout, profile("zpl", c.settings)), c.zpl));
        EXPECT_TRUE(has(commands(layout, profile("tspl", c.settings)), c.tspl));
    }
}

TEST(PrinterFile, FieldDataIsEscaped)
{
    struct Case {
        const char* lang;
        std::string qrData;
        std::string barData;
        std::string qrLine;
        std::string barLine;
    };
    const Case kCases[] = {
        {"zpl", "HELLO", "ABC", "^FO16,68^BQN,2,4^FDMM,B0005HELLO^FS\n",
         "^BY2,3,80^FO80,224^BCN,80,N,N,N,A^FDABC^FS\n"},
        {"zpl", "a^b~c_d", "A^B", "^FO16,68^BQN,2,4^FH^FDMM,B0007a_5Eb_7Ec_5Fd^FS\n",
         "^BY2,3,80^FO80,224^BCN,80,N,N,N,A^FH^FDA_5EB^FS\n"},
        {"zpl", "line1\r\nline2", "A~B", "^FO16,68^BQN,2,4^FH^FDMM,B0012line1_0D_0Aline2^FS\n",
         "^BY2,3,80^FO80,224^BCN,80,N,N,N,A^FH^FDA_7EB^FS\n"},
        {"zpl", "Жук_", "A_B", "^FO16,68^BQN,2,4^FH^FDMM,B0007Жук_5F^FS\n",
         "^BY2,3,80^FO80,224^BCN,80,N,N,N,A^FH^FDA_5FB^FS\n"},
        // Automatic mode reads ">" as data; quotes mean nothing to ZPL.
        {"zpl", "x\"y", "A>B", "^FO16,68^BQN,2,4^FDMM,B0003x\"y^FS\n", "^BY2,3,80^FO80,224^BCN,80,N,N,N,A^FDA>B^FS\n"},
        {"tspl", "HELLO", "ABC", "QRCODE 16,76,M,4,M,0,M2,S7,\"B0005HELLO\"\r\n",
         "BARCODE 80,224,\"128\",80,0,0,2,2,\"ABC\"\r\n"},
        {"tspl", "say \"hi\"\r\nok", "A\"B", "QRCODE 16,76,M,4,M,0,M2,S7,\"B0012say \\[\"]hi\\[\"]\\[R]\\[L]ok\"\r\n",
         "BARCODE 80,224,\"128\",80,0,0,2,2,\"A\\[\"]B\"\r\n"},
        {"tspl", "a^b~c_d\\", "A^B", "QRCODE 16,76,M,4,M,0,M2,S7,\"B0008a^b~c_d\\\"\r\n",
         "BARCODE 80,224,\"128\",80,0,0,2,2,\"A^B\"\r\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.qrData + " / " + c.barData);
        Pieces pieces = commands(label(codes(qr(c.qrData), barcode(c.barData))), profile(c.lang));
        EXPECT_TRUE(has(pieces, c.qrLine)) << c.qrLine;
        EXPECT_TRUE(has(pieces, c.barLine)) << c.barLine;
    }
}

TEST(PrinterFile, LabelsFollowOneAnotherWhole)
{
    struct Case {
        const char* lang;
        const char* first;
        const char* last;
    };
    const Case kCases[] = {
        {"zpl", "~SD16\n", "^XZ\n"},
        {"tspl", "SIZE 58 mm,40 mm\r\n", "PRINT 1,2\r\n"},
        {"ezpl", "^Q40,2\r\n", "E\r\n"},
    };
    LabelLayout a = bothCodes();
    LabelLayout b = label(codes(qr("WORLD"), nullptr));
    const auto& fonts = loadLabelFonts();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.lang);
        PrinterProfile p = profile(c.lang);
        Pieces pa = commands(a, p, 2);
        Pieces pb = commands(b, p, 2);
        EXPECT_EQ(pa.front(), c.first);
        EXPECT_EQ(pa.back(), c.last);
        EXPECT_EQ(pb.front(), c.first);
        EXPECT_EQ(pb.back(), c.last);
        EXPECT_EQ(buildPrinterFile({a, b}, p, fonts, 2), joined(pa) + joined(pb));
        EXPECT_EQ(buildPrinterFile({}, p, fonts, 2), "");
    }
}

TEST(PrinterFile, BadBarcodeDataFailsInEveryLanguage)
{
    LabelLayout layout = label(codes(nullptr, barcode("Жук")));
    for (const char* lang : {"zpl", "tspl", "ezpl"}) {
        SCOPED_TRACE(lang);
        for (Json settings : {Json::object(), Json{{"raster", true}}, Json{{"rotate90", true}}})
            EXPECT_THROW(commands(layout, profile(lang, settings)), Failure);
    }
}

// Part labels, each with its own numbers and codes, from the reviewed fixture.
std::vector<LabelLayout> partLabels(int count)
{
    std::ifstream in(std::string(KAMURO_TEST_DATA) + "/part_label_58x40.json");
    std::stringstream text;
    text << in.rdbuf();
    const Json fixture = Json::parse(text.str());
    std::vector<LabelLayout> labels;
    for (int i = 0; i < count; ++i) {
        Json label = fixture;
        label["prims"][0]["s"] = "№ " + std::to_string(1000 + i);
        label["codes"]["bar"]["data"] = "KMR" + std::to_string(7000 + i);
        label["codes"]["qr"]["data"] = "https://kamuro.ru/p/" + std::to_string(i * 37);
        labels.push_back(layoutFromJson(label));
    }
    return labels;
}

// Labels drawn side by side make the very file one thread makes, in every
// language and setting that changes what is drawn, and the same failure
// when a label in the middle cannot be drawn.
TEST(PrinterFile, ThreadsWriteTheSameFile)
{
    const std::vector<LabelLayout> labels = partLabels(23);
    const auto& fonts = loadLabelFonts();
    const Json kSettings[] = {Json::object(), Json{{"rotate90", true}}, Json{{"rotate180", true}, {"offsetX", 1.5}},
                              Json{{"raster", true}, {"dpi", 300}}};
    for (const char* lang : {"zpl", "tspl", "ezpl"})
        for (const Json& settings : kSettings) {
            SCOPED_TRACE(testing::Message() << lang << " " << settings.dump());
            const PrinterProfile p = profile(lang, settings);
            const std::string serial = buildPrinterFile(labels, p, fonts, 2);
            for (int threads : {2, 3, 8, 40})
                EXPECT_TRUE(buildPrinterFile(labels, p, fonts, 2, threads) == serial) << threads;
            EXPECT_EQ(buildPrinterFile({}, p, fonts, 1, 4), "");
            EXPECT_TRUE(buildPrinterFile({labels[5]}, p, fonts, 1, 4) == buildPrinterFile({labels[5]}, p, fonts));
        }

    // Fonts fresh from their files: the threads fill the glyph outline cache
    // side by side.
    const auto fresh = LabelFonts::fromBytes(fonts.raw.regular, fonts.raw.bold);
    const PrinterProfile zpl = profile("zpl");
    EXPECT_TRUE(buildPrinterFile(labels, zpl, *fresh, 1, 4) == buildPrinterFile(labels, zpl, fonts));

    std::vector<LabelLayout> broken = labels;
    broken[9].codes.bar->data = "Жук";
    broken[15].codes.qr->data = std::string(3000, 'x'); // beyond any QR version: fails later in order
    const PrinterProfile p = profile("ezpl");
    const std::string expected = failureOf([&] { buildPrinterFile(broken, p, fonts); });
    EXPECT_EQ(expected, "code128: only printable ASCII");
    for (int threads : {2, 4}) EXPECT_EQ(failureOf([&] { buildPrinterFile(broken, p, fonts, 1, threads); }), expected);
}

} // namespace
} // namespace kamuro
