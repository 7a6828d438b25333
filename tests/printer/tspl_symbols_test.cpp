// The barcodes of TSPL files of other programs (tests/data/foreign/tspl/
// symbols.tspl) decode, in the preview's raster, to the data in the file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printer/printer_reader.h"
#include "tests/printer/foreign_raster.h"

namespace kamuro {
namespace {

using test::DotBox;
using test::inkBounds;

constexpr DotBox kAcrossBars{0, 50, 640, 90};

// One per label of symbols.tspl, in order.
const std::vector<test::SymbolRead> kSymbols = {
    {"Code 128, readable line centred (not drawn)", "Code128", "code128", "KMR-0153", kAcrossBars},
    {"128M: start B and code C are the encoder's own choice", "Code128", "code128", "KMR0153", kAcrossBars},
    {"Code 39 full ASCII, readable, wide 5:2", "Code39", "code39", "KMR-153", kAcrossBars},
    {"Code 39 with its check digit", "Code39", "code39", "ABC123$", kAcrossBars},
    {"Code 93", "Code93", "code93", "KMR153", kAcrossBars},
    {"EAN-13 gets its check digit", "EAN-13", "ean13", "5901234123457", kAcrossBars},
    {"EAN-8 at narrow 3", "EAN-8", "ean8", "96385074", kAcrossBars},
    {"UPC-A", "UPC-A", nullptr, "036000291452", kAcrossBars},
    {"UPC-E", "UPC-E", "upce", "01234565", kAcrossBars},
    {"interleaved 2 of 5", "ITF", "i25", "1234567890", kAcrossBars},
    {"interleaved 2 of 5 with its check digit", "ITF", "i25", "1234567895", kAcrossBars},
    {"Codabar", "Codabar", nullptr, "40156", kAcrossBars},
    {"EAN-13 with a five-digit add-on", "EAN-13", nullptr, "5901234123457 52495", kAcrossBars},
    {"Code 128 turned 90", "Code128", nullptr, "TURNED 90"},
    {"Code 39 turned 180", "Code39", nullptr, "UPSIDE"},
    {"Code 128 centred on x", "Code128", "code128", "CENTRED", kAcrossBars},
    {"QR turned 90", "QRCode", "qrcode", "rotated QR, KMR-2024-000153"},
    {"QR in manual mode", "QRCode", "qrcode", "manual mode"},
    {"Data Matrix of 6-dot modules", "DataMatrix", nullptr, "KMR-2024-000153"},
    {"Data Matrix, the largest module that fits", "DataMatrix", nullptr, "largest module that fits"},
    {"Data Matrix 12 x 26 turned 90", "DataMatrix", nullptr, "RECT 12x26"},
    {"PDF417 with security 2, module 2, rows 6 dots", "PDF417", nullptr, "PDF417 of a furniture part"},
    {"PDF417 turned 90", "PDF417", nullptr, "turned PDF417"},
};

TEST(TsplForeignSymbols, EveryBarcodeDecodesToTheDataInTheFile)
{
    const std::string file = test::foreignFile("tspl/symbols.tspl");
    const PrinterFileContents contents = readPrinterFile(file, 203);
    ASSERT_EQ(contents.labels.size(), kSymbols.size() + 2);
    // An EAN-13 whose data is no number, and POSTNET, are not drawn.
    EXPECT_EQ(inkBounds(contents.labels[kSymbols.size()]), DotBox{});
    EXPECT_EQ(contents.leftOut, (std::vector<LeftOutCommand>{{"BARCODE", 2}}));
    EXPECT_EQ(outlinePrinterFile(file).leftOut, contents.leftOut);
    test::expectSymbolsDecode(contents.labels, kSymbols);
}

TEST(TsplForeignSymbols, ReadableLinesAndAlignmentLandUnderAndAroundTheBars)
{
    const std::string file = test::foreignFile("tspl/symbols.tspl");
    const PrinterFileContents contents = readPrinterFile(file, 203);
    ASSERT_GE(contents.labels.size(), 16u);
    // EAN-13 at (40, 40), bars 80 high, readable: its digits 2 dots under the bars.
    const DotBox ean = inkBounds(contents.labels[5]);
    EXPECT_EQ(ean.x0, 40);
    EXPECT_EQ(ean.y0, 40);
    EXPECT_GT(ean.y1, 122);
    EXPECT_LE(ean.y1, 142);
    // Code 128 without readable line: the bars alone.
    EXPECT_EQ(inkBounds(contents.labels[0]).y1, 120);
    // Centred on x = 320.
    const DotBox centred = inkBounds(contents.labels[15]);
    EXPECT_NEAR((centred.x0 + centred.x1) / 2.0, 320, 2);
    // Turned 90 about (320, 20): the bars run down from y = 20, leftwards of x.
    const DotBox turned = inkBounds(contents.labels[13]);
    EXPECT_EQ(turned.x1, 321);
    EXPECT_EQ(turned.y0, 20);
    EXPECT_EQ(turned.w(), 60);
}

} // namespace
} // namespace kamuro
