// Symbols encoded by zint and drawn on the dot grid, read back by
// independent decoders: ZXingReader (zxing-cpp-tools) for every symbology
// it knows, zbarimg (zbar-tools) for the linear ones and QR; small
// decoders of the standards' tables here for the two the readers lack.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/failure.h"
#include "render/limits.h"
#include "render/symbol.h"
#include "render/symbol_image.h"
#include "tests/support/zbar_decode.h"
#include "tests/support/zxing_decode.h"

namespace kamuro {
namespace {

std::string failureOf(Symbology symbology, const std::string& data, const SymbolOptions& options = {})
{
    try {
        encodeSymbol(symbology, data, options);
    } catch (const Failure& failure) {
        return failure.what();
    }
    return "";
}

std::string moduleString(const SymbolModules& symbol)
{
    std::string out;
    for (std::uint8_t m : symbol.modules) out += m ? '1' : '0';
    return out;
}

// Quiet zone of 10 modules, more than every symbology here needs.
constexpr int kQuietModules = 10;

SymbolOptions checked()
{
    SymbolOptions options;
    options.checkDigit = true;
    return options;
}

struct DecodeCase {
    const char* why;
    Symbology symbology;
    std::string data;
    SymbolOptions options;
    const char* zxingFormat;
    const char* zbarSymbology; // nullptr: zbar does not read it
    std::string decoded;       // what ZXingReader reads
    std::string zbarDecoded;   // what zbarimg reads where it differs
};

std::vector<DecodeCase> decodeCases()
{
    SymbolOptions gs1;
    gs1.gs1 = true;
    SymbolOptions fullAscii;
    fullAscii.fullAscii = true;
    SymbolOptions qr;
    qr.qrLevel = QrErrorLevel::H;
    qr.qrVersion = 6;
    qr.qrMask = 3;
    SymbolOptions dmRect;
    dmRect.dataMatrixRows = 16;
    dmRect.dataMatrixColumns = 48;
    SymbolOptions pdf;
    pdf.pdf417Security = 5;
    pdf.pdf417Columns = 4;
    SymbolOptions aztec;
    aztec.aztecErrorLevel = 4;
    aztec.aztecSize = 3;
    const std::string cyrillic = "\xD0\xA6\xD0\xB5\xD1\x85 \xE2\x84\x96 17"; // "Цех № 17" in UTF-8
    return {
        {"automatic code sets", Symbology::Code128, "KMR-2024-000153", {}, "Code128", "code128", "KMR-2024-000153", ""},
        // A field of variable length ends with a separator (GS as decoded).
        {"GS1-128", Symbology::Code128, "[10]AB12[17]250101", gs1, "Code128", nullptr,
         "10AB12\x1D"
         "17250101",
         ""},
        {"Code 39", Symbology::Code39, "KAMURO-39 $/+%", {}, "Code39", "code39", "KAMURO-39 $/+%", ""},
        {"Code 39 with its modulo 43 check", Symbology::Code39, "ABC123", checked(), "Code39", "code39", "ABC123$", ""},
        // Read as plain Code 39, the shift pairs show: "+I" is "i".
        {"Code 39 full ASCII", Symbology::Code39, "Mixed case", fullAscii, "Code39", "code39", "M+I+X+E+D +C+A+S+E",
         ""},
        {"Code 93 full ASCII", Symbology::Code93, "Code 93 test", {}, "Code93", "code93", "Code 93 test", ""},
        {"EAN-13 with its check digit computed",
         Symbology::Ean13,
         "590123412345",
         {},
         "EAN-13",
         "ean13",
         "5901234123457",
         ""},
        {"EAN-13 with its check digit given",
         Symbology::Ean13,
         "4006381333931",
         {},
         "EAN-13",
         "ean13",
         "4006381333931",
         ""},
        {"EAN-13 short: zeros in front", Symbology::Ean13, "12345", {}, "EAN-13", "ean13", "0000000123457", ""},
        {"EAN-8", Symbology::Ean8, "9638507", {}, "EAN-8", "ean8", "96385074", ""},
        // zbar reads UPC-A as the EAN-13 it is a part of.
        {"UPC-A", Symbology::UpcA, "03600029145", {}, "UPC-A", "ean13", "036000291452", "0036000291452"},
        {"UPC-E", Symbology::UpcE, "123456", {}, "UPC-E", "upce", "01234565", ""},
        {"Interleaved 2 of 5", Symbology::Interleaved2of5, "1234567890", {}, "ITF", "i25", "1234567890", ""},
        {"Interleaved 2 of 5, odd count and check digit", Symbology::Interleaved2of5, "123456789", checked(), "ITF",
         "i25", "1234567895", ""},
        {"ITF-14", Symbology::Itf14, "1234567890123", {}, "ITF", "i25", "12345678901231", ""},
        // ZXingReader leaves the start and stop characters out.
        {"Codabar", Symbology::Codabar, "A40156B", {}, "Codabar", "codabar", "40156", "A40156B"},
        {"Data Matrix, UTF-8 bytes as they stand",
         Symbology::DataMatrix,
         cyrillic,
         {},
         "DataMatrix",
         nullptr,
         cyrillic,
         ""},
        {"Data Matrix of a given rectangular size", Symbology::DataMatrix, "KMR-2024-000153", dmRect, "DataMatrix",
         nullptr, "KMR-2024-000153", ""},
        {"GS1 Data Matrix", Symbology::DataMatrix, "[01]09501101530003[17]250101", gs1, "DataMatrix", nullptr,
         "010950110153000317250101", ""},
        {"PDF417",
         Symbology::Pdf417,
         "PDF417 of a furniture part, KMR-2024-000153",
         {},
         "PDF417",
         nullptr,
         "PDF417 of a furniture part, KMR-2024-000153",
         ""},
        {"PDF417 with security level and columns", Symbology::Pdf417, "0123456789ABCDEF", pdf, "PDF417", nullptr,
         "0123456789ABCDEF", ""},
        {"Aztec", Symbology::Aztec, "Aztec KMR-2024", {}, "Aztec", nullptr, "Aztec KMR-2024", ""},
        {"Aztec of a given size and error level", Symbology::Aztec, "12345", aztec, "Aztec", nullptr, "12345", ""},
        {"QR automatic",
         Symbology::Qr,
         "https://kamuro.ru/kamuro/app/?p=ABC123",
         {},
         "QRCode",
         "qrcode",
         "https://kamuro.ru/kamuro/app/?p=ABC123",
         ""},
        {"QR level H, version 6, mask 3, UTF-8 bytes", Symbology::Qr, cyrillic, qr, "QRCode", "qrcode", cyrillic, ""},
        {"Micro QR", Symbology::MicroQr, "12345", {}, "MicroQRCode", nullptr, "12345", ""},
    };
}

TEST(SymbolDecode, EverySymbologyReadsBack)
{
    if (!test::haveZxingReader())
        GTEST_SKIP() << "ZXingReader not found (Debian: zxing-cpp-tools); decoding not checked";
    const bool zbar = test::haveZbarimg();
    for (const DecodeCase& c : decodeCases()) {
        const SymbolModules symbol = encodeSymbol(c.symbology, c.data, c.options);
        for (int md = 1; md <= 3; ++md) {
            SCOPED_TRACE(testing::Message() << c.why << ", module " << md);
            SymbolScale scale;
            scale.moduleWidth = md;
            scale.barHeight = 40;
            const MonoBitmap image = symbolImage(symbol, scale);
            EXPECT_EQ(test::zxingDecode(image, c.zxingFormat, kQuietModules * md), c.decoded);
            if (zbar && c.zbarSymbology != nullptr) {
                MonoBitmap framed(image.w + 2 * kQuietModules * md, image.h + 2 * kQuietModules * md);
                for (int y = 0; y < image.h; ++y)
                    for (int x = 0; x < image.w; ++x)
                        if (getPixel(image, x, y)) setPixel(framed, x + kQuietModules * md, y + kQuietModules * md);
                EXPECT_EQ(test::zbarDecode(framed, c.zbarSymbology), c.zbarDecoded.empty() ? c.decoded : c.zbarDecoded);
            }
        }
    }
}

// Each dark and light run of a row, in modules.
std::vector<int> runLengths(const SymbolModules& symbol)
{
    std::vector<int> runs;
    for (int c = 0; c < symbol.width; ++c) {
        if (c == 0 || symbol.dark(0, c) != symbol.dark(0, c - 1))
            runs.push_back(1);
        else
            ++runs.back();
    }
    return runs;
}

// The runs of one row of an image, in dots.
std::vector<int> imageRuns(const MonoBitmap& image, int y)
{
    std::vector<int> runs;
    for (int x = 0; x < image.w; ++x) {
        if (x == 0 || getPixel(image, x, y) != getPixel(image, x - 1, y))
            runs.push_back(1);
        else
            ++runs.back();
    }
    return runs;
}

// 2 of 5 (Industrial): each digit five bars, two of them wide, by the
// standard's table; narrow spaces; start bars wide, wide, narrow; stop
// wide, narrow, wide.
std::string industrial2of5Digits(const SymbolModules& symbol)
{
    const char* kDigits[] = {"NNWWN", "WNNNW", "NWNNW", "WWNNN", "NNWNW", "WNWNN", "NWWNN", "NNNWW", "WNNWN", "NWNWN"};
    std::string bars;
    const std::vector<int> runs = runLengths(symbol);
    for (std::size_t i = 0; i < runs.size(); i += 2) bars += runs[i] == 1 ? 'N' : 'W';
    for (std::size_t i = 1; i < runs.size(); i += 2)
        if (runs[i] != 1) return "a wide space";
    if (bars.size() < 6 || bars.substr(0, 3) != "WWN" || bars.substr(bars.size() - 3) != "WNW") return "no start/stop";
    std::string digits;
    for (std::size_t i = 3; i + 5 <= bars.size() - 3; i += 5) {
        const std::string bar = bars.substr(i, 5);
        for (int d = 0; d < 10; ++d)
            if (bar == kDigits[d]) digits += static_cast<char>('0' + d);
    }
    return digits;
}

// MSI: start "110", four bits a digit, most significant first, each bit 1
// as "110" and 0 as "100"; stop "1001".
std::string msiDigits(const SymbolModules& symbol)
{
    const std::string m = moduleString(symbol);
    if (m.size() < 7 || m.substr(0, 3) != "110" || m.substr(m.size() - 4) != "1001") return "no start/stop";
    const std::string body = m.substr(3, m.size() - 7);
    std::string digits;
    for (std::size_t i = 0; i + 12 <= body.size(); i += 12) {
        int value = 0;
        for (std::size_t b = 0; b < 4; ++b) value = value * 2 + (body.substr(i + 3 * b, 3) == "110" ? 1 : 0);
        digits += static_cast<char>('0' + value);
    }
    return digits;
}

TEST(SymbolModules, SymbologiesTheDecodersLackFollowTheirTables)
{
    struct Case {
        const char* why;
        Symbology symbology;
        const char* data;
        bool checkDigit;
        std::string (*decode)(const SymbolModules&);
        const char* digits;
    };
    const Case kCases[] = {
        {"2 of 5", Symbology::Industrial2of5, "0123456789", false, industrial2of5Digits, "0123456789"},
        // Weights 3 and 1 from the right: 2 x 3 + 1 = 7, check 3.
        {"2 of 5 with its check digit", Symbology::Industrial2of5, "12", true, industrial2of5Digits, "123"},
        {"MSI", Symbology::Msi, "0123456789", false, msiDigits, "0123456789"},
        // Luhn from the right: 6 + 2 + 1 + 0 + 7 = 16, check 4.
        {"MSI with its check digit", Symbology::Msi, "80523", true, msiDigits, "805234"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        SymbolOptions options;
        options.checkDigit = c.checkDigit;
        const SymbolModules symbol = encodeSymbol(c.symbology, c.data, options);
        EXPECT_EQ(c.decode(symbol), c.digits);
        EXPECT_EQ(symbol.text, c.digits);
    }
}

// The same matrices on every system: the Windows build, whose tests run
// without the decoders, links its own build of zint. The Linux run reads
// both back with ZXingReader.
TEST(SymbolModules, KnownSymbolsGiveTheirModules)
{
    struct Case {
        Symbology symbology;
        const char* data;
        int width, rows;
        const char* modules;
        const char* zxingFormat;
    };
    const Case kCases[] = {
        // Guards 101, left digits in parities L G G L L G (the first digit
        // 5), centre 01010, right digits, guard.
        {Symbology::Ean13, "5901234123457", 95, 1,
         "10100010110100111011001100100110111101001110101010110011011011001000010101110010011101000100101", "EAN-13"},
        {Symbology::DataMatrix, "123456", 10, 10,
         "1010101010"
         "1100101101"
         "1100000100"
         "1100011101"
         "1100001000"
         "1000001111"
         "1110110000"
         "1111011001"
         "1001110100"
         "1111111111",
         "DataMatrix"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.data);
        const SymbolModules symbol = encodeSymbol(c.symbology, c.data);
        EXPECT_EQ(symbol.width, c.width);
        EXPECT_EQ(symbol.rows, c.rows);
        EXPECT_EQ(moduleString(symbol), c.modules);
        if (test::haveZxingReader()) {
            SymbolScale scale;
            scale.barHeight = 40;
            EXPECT_EQ(test::zxingDecode(symbolImage(symbol, scale), c.zxingFormat, 20), c.data);
        }
    }
}

TEST(SymbolModules, ShapesRowHeightsAndTexts)
{
    struct Case {
        Symbology symbology;
        const char* data;
        SymbolShape shape;
        int rowHeight; // of every row
        const char* text;
    };
    const Case kCases[] = {
        {Symbology::Code128, "KMR-1", SymbolShape::Linear, 0, "KMR-1"},
        {Symbology::Ean13, "590123412345", SymbolShape::Linear, 0, "5901234123457"},
        {Symbology::Ean8, "9638507+12", SymbolShape::Linear, 0, "96385074+12"},
        {Symbology::Code39, "A1", SymbolShape::Linear, 0, "*A1*"},
        {Symbology::Pdf417, "PDF417", SymbolShape::Stacked, 3, ""},
        {Symbology::MicroPdf417, "MicroPDF417", SymbolShape::Stacked, 2, ""},
        {Symbology::DataMatrix, "DM", SymbolShape::Matrix, 1, ""},
        {Symbology::Qr, "QR", SymbolShape::Matrix, 1, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.data);
        const SymbolModules symbol = encodeSymbol(c.symbology, c.data);
        EXPECT_EQ(symbol.shape, c.shape);
        EXPECT_EQ(symbol.rowHeights, std::vector<int>(static_cast<std::size_t>(symbol.rows), c.rowHeight));
        EXPECT_EQ(symbol.modules.size(), static_cast<std::size_t>(symbol.width) * symbol.rows);
        EXPECT_EQ(symbol.text, c.text);
    }
}

TEST(SymbolModules, DataMatrixTakesEveryEcc200Size)
{
    const int kSizes[][2] = {{10, 10}, {12, 12}, {14, 14}, {16, 16}, {18, 18},   {20, 20},   {22, 22},   {24, 24},
                             {26, 26}, {32, 32}, {36, 36}, {40, 40}, {44, 44},   {48, 48},   {52, 52},   {64, 64},
                             {72, 72}, {80, 80}, {88, 88}, {96, 96}, {104, 104}, {120, 120}, {132, 132}, {144, 144},
                             {8, 18},  {8, 32},  {12, 26}, {12, 36}, {16, 36},   {16, 48}};
    for (const auto& size : kSizes) {
        SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
        SymbolOptions options;
        options.dataMatrixRows = size[0];
        options.dataMatrixColumns = size[1];
        const SymbolModules symbol = encodeSymbol(Symbology::DataMatrix, "1", options);
        EXPECT_EQ(symbol.rows, size[0]);
        EXPECT_EQ(symbol.width, size[1]);
    }
    // No ECC 200 size: the data's, square unless rectangles are allowed.
    SymbolOptions options;
    options.dataMatrixRows = 13;
    options.dataMatrixColumns = 13;
    const std::string data(20, 'x');
    EXPECT_EQ(encodeSymbol(Symbology::DataMatrix, data, options).width, 18);
    options.dataMatrixRectangular = true;
    EXPECT_EQ(encodeSymbol(Symbology::DataMatrix, data, options).width, 26);
}

TEST(SymbolModules, MicroPdf417ColumnsGiveTheStandardWidths)
{
    // ISO/IEC 24728: 1 to 4 data columns make symbols of 38, 55, 82 and 99 modules.
    const int kWidths[] = {38, 55, 82, 99};
    for (int columns = 1; columns <= 4; ++columns) {
        SCOPED_TRACE(columns);
        SymbolOptions options;
        options.pdf417Columns = columns;
        EXPECT_EQ(encodeSymbol(Symbology::MicroPdf417, "MicroPDF417", options).width, kWidths[columns - 1]);
    }
}

TEST(SymbolImage, TwoWidthSymbologiesTakeTheRatioAskedFor)
{
    struct Case {
        Symbology symbology;
        const char* data;
        int wideModules;
        const char* zxingFormat; // nullptr: not read back
    };
    const Case kCases[] = {
        {Symbology::Code39, "KAMURO-39", 2, "Code39"},         {Symbology::Interleaved2of5, "00112233", 3, "ITF"},
        {Symbology::Itf14, "1234567890123", 3, "ITF"},         {Symbology::Codabar, "A0123456789-$:/.+B", 2, "Codabar"},
        {Symbology::Industrial2of5, "0123456789", 3, nullptr}, {Symbology::Msi, "0123456789", 2, nullptr},
    };
    for (const Case& c : kCases) {
        const SymbolModules symbol = encodeSymbol(c.symbology, c.data);
        EXPECT_EQ(symbol.wideModules, c.wideModules);
        // Every element narrow or wide: each run can be re-spaced alone.
        int narrow = 0, wide = 0;
        for (int run : runLengths(symbol)) {
            ASSERT_TRUE(run == 1 || run == c.wideModules) << c.data << ": a run of " << run;
            (run == 1 ? narrow : wide)++;
        }
        for (double ratio : {2.0, 2.5, 3.0}) {
            SCOPED_TRACE(testing::Message() << c.data << " ratio " << ratio);
            SymbolScale scale;
            scale.moduleWidth = 2;
            scale.barHeight = 30;
            scale.wideRatio = ratio;
            const MonoBitmap image = symbolImage(symbol, scale);
            const int wideDots = static_cast<int>(ratio * 2 + 0.5);
            EXPECT_EQ(image.w, narrow * 2 + wide * wideDots);
            for (int run : imageRuns(image, 29)) EXPECT_TRUE(run == 2 || run == wideDots) << run;
            if (c.zxingFormat != nullptr && test::haveZxingReader()) {
                EXPECT_FALSE(test::zxingDecode(image, c.zxingFormat, 30).empty());
            }
        }
    }
}

TEST(SymbolImage, ModulesLandOnWholeDots)
{
    struct Case {
        const char* why;
        Symbology symbology;
        const char* data;
        SymbolScale scale;
        int moduleDotsX, moduleDotsY; // of every module; 0: the bar height (Y)
    };
    const Case kCases[] = {
        {"linear: bars of the bar height", Symbology::Code128, "KMR-1", {3, 50, 0, 0}, 3, 0},
        {"matrix: square modules", Symbology::Qr, "QR", {4, 50, 0, 0}, 4, 4},
        {"stacked: rows of 3 modules", Symbology::Pdf417, "PDF417", {2, 50, 0, 0}, 2, 6},
        {"stacked: rows of the height asked for", Symbology::Pdf417, "PDF417", {2, 50, 0, 7}, 2, 7},
        {"matrix rows keep their square", Symbology::DataMatrix, "DM", {3, 50, 0, 7}, 3, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        const SymbolModules symbol = encodeSymbol(c.symbology, c.data);
        const MonoBitmap image = symbolImage(symbol, c.scale);
        const int dy = c.moduleDotsY == 0 ? c.scale.barHeight : c.moduleDotsY;
        ASSERT_EQ(image.w, symbol.width * c.moduleDotsX);
        ASSERT_EQ(image.h, symbol.rows * dy);
        bool same = true;
        for (int y = 0; y < image.h; ++y)
            for (int x = 0; x < image.w; ++x)
                same = same && getPixel(image, x, y) == symbol.dark(y / dy, x / c.moduleDotsX);
        EXPECT_TRUE(same);
    }
}

TEST(SymbolFailure, ZintsOwnTexts)
{
    SymbolOptions gs1;
    gs1.gs1 = true;
    SymbolOptions smallDm;
    smallDm.dataMatrixRows = 10;
    smallDm.dataMatrixColumns = 10;
    struct Case {
        Symbology symbology;
        std::string data;
        SymbolOptions options;
        const char* failure;
    };
    const Case kCases[] = {
        {Symbology::Ean13, "59012341234A", {}, "Error 284: Invalid character in data (digits and \"+\" only)"},
        {Symbology::Ean13, "5901234123458", {}, "Error 275: Invalid check digit '8', expecting '7'"},
        {Symbology::Ean13, "", {}, "Error 778: No input data"},
        // zint would take it for an EAN-13.
        {Symbology::Ean8, "590123412345", {}, "symbol: EAN-8 takes at most 8 digits"},
        {Symbology::Code128, std::string(161, 'x'), {}, "Error 340: Input too long (160 character maximum)"},
        {Symbology::Code39,
         "A*B",
         {},
         "Error 324: Invalid character in data (alphanumerics, space and \"-.$/+%\" only)"},
        {Symbology::Qr, std::string(3000, 'x'), {}, "Error 561: Input too long for selected error correction level"},
        {Symbology::DataMatrix, std::string(100, 'x'), smallDm, "Error 522: Input too long for selected symbol size"},
        {Symbology::Code39, "[01]09501101530003", gs1, "Error 220: Selected symbology does not support GS1 mode"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.data.substr(0, 20));
        EXPECT_EQ(failureOf(c.symbology, c.data, c.options), c.failure);
    }
}

TEST(SymbolFailure, DataLongerThanAnySymbolIsRefusedBeforeEncoding)
{
    const std::string hostile(1 << 20, '1');
    const std::string justOver(limits::kMaxSymbolDataBytes + 1, '1');
    for (int s = static_cast<int>(Symbology::Code128); s <= static_cast<int>(Symbology::MicroQr); ++s) {
        SCOPED_TRACE(s);
        const auto symbology = static_cast<Symbology>(s);
        EXPECT_EQ(failureOf(symbology, hostile), "symbol: the data is longer than 7089 bytes");
        EXPECT_EQ(failureOf(symbology, justOver), "symbol: the data is longer than 7089 bytes");
    }
    // The most a QR symbol holds still encodes.
    EXPECT_EQ(encodeSymbol(Symbology::Qr, std::string(limits::kMaxSymbolDataBytes, '1'),
                           [] {
                               SymbolOptions o;
                               o.qrLevel = QrErrorLevel::L;
                               return o;
                           }())
                  .width,
              177);
}

TEST(SymbolFailure, ScalesOutOfRange)
{
    const SymbolModules symbol = encodeSymbol(Symbology::Code39, "A");
    struct Case {
        SymbolScale scale;
        const char* failure;
    };
    const Case kCases[] = {
        {{0, 10, 0, 0}, "symbol: module width 0 is out of range"},
        {{2, 0, 0, 0}, "symbol: bar height 0 is out of range"},
        {{2, 10, 0, -1}, "symbol: row height -1 is out of range"},
        {{2, 10, 0.5, 0}, "symbol: wide to narrow ratio 0.500000 is out of range"},
        {{2, 10, 11, 0}, "symbol: wide to narrow ratio 11.000000 is out of range"},
        {{100000000, 10, 0, 0}, "symbol: the image is too large"},
        {{1000, 1000000, 0, 0}, "bitmap: size 38000x1000000 dots is out of range"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.failure);
        try {
            symbolImage(symbol, c.scale);
            ADD_FAILURE() << "drawn";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), c.failure);
        }
    }
}

} // namespace
} // namespace kamuro
