// The corpus of ZPL files written as other label programs write them
// (tests/data/foreign/zpl): each reads into its labels and copies with
// nothing left out, and reads alike in outline; every symbol of the
// barcode sheet decodes where it stands.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printer/printer_reader.h"
#include "tests/printer/zpl_test_support.h"
#include "tests/support/zxing_decode.h"

namespace kamuro {
namespace {

using namespace kamuro::test;

TEST(ZplCorpus, EachFileReadsWithNothingLeftOut)
{
    struct Case {
        std::string file;
        std::vector<int> copies; // one per label
        InkBox ink;              // of the first label; empty: only that it has ink
    };
    const Case kCases[] = {
        {"text_rotations.zpl", {1}, {}},
        {"boxes.zpl", {1}, {20, 20, 580, 380}},
        {"blocks.zpl", {1}, {}},
        {"code_pages.zpl", {1}, {}},
        {"stored_graphics.zpl", {1}, {20, 20, 328, 166}},
        {"formats.zpl", {2, 1}, {10, 10, 490, 290}},
        {"barcodes.zpl", {1}, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = foreignFile("zpl/" + c.file);
        const PrinterFileContents contents = readPrinterFile(bytes);
        EXPECT_EQ(contents.copies, c.copies);
        EXPECT_TRUE(contents.leftOut.empty());
        EXPECT_TRUE(contents.warnings.empty());
        ASSERT_FALSE(contents.labels.empty());
        const InkBox ink = inkBox(contents.labels[0]);
        EXPECT_FALSE(ink.empty());
        if (!c.ink.empty()) {
            EXPECT_EQ(ink, c.ink);
        }
        const PrinterFileOutline outline = outlinePrinterFile(bytes);
        EXPECT_EQ(outline.labels.size(), contents.labels.size());
        EXPECT_EQ(outline.copies, contents.copies);
        EXPECT_TRUE(outline.leftOut.empty());
    }
}

TEST(ZplCorpus, EverySymbolOfTheBarcodeSheetDecodes)
{
    if (!haveZxingReader()) GTEST_SKIP() << "ZXingReader (zxing-cpp-tools) is not installed";
    const MonoBitmap sheet = readOneLabel(foreignFile("zpl/barcodes.zpl"));
    struct Case {
        InkBox region; // where the file puts the symbol and its line
        const char* format;
        std::string decoded;
    };
    const Case kCases[] = {
        {{30, 30, 400, 180}, "Code128", "KAMURO12345678"},
        {{410, 30, 790, 180}, "Code39", "CODE-39"},
        {{30, 190, 290, 340}, "EAN-13", "5901234123457"},
        {{290, 190, 510, 340}, "EAN-8", "96385074"},
        {{510, 190, 790, 340}, "UPC-A", "036000291452"},
        {{30, 350, 400, 500}, "ITF", "1234567890"},
        {{410, 350, 790, 500}, "Code93", "CODE93"},
        {{30, 510, 290, 780}, "QRCode", "https://kamuro.example/q"},
        {{290, 510, 470, 780}, "DataMatrix", "DataMatrix ECC 200"},
        {{470, 510, 800, 780}, "PDF417", "PDF417 of a foreign file"},
        {{30, 790, 190, 1190}, "Code128", "TURNED-128"},
        {{190, 790, 390, 1190}, "Code39", "LEFT"},
        {{390, 790, 800, 1190}, "Code128", "UPSIDE"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.decoded);
        const InkBox symbol = inkBox(sheet, c.region.x0, c.region.y0, c.region.x1, c.region.y1);
        ASSERT_FALSE(symbol.empty());
        EXPECT_EQ(zxingDecode(cropped(sheet, symbol, 0), c.format, 20), c.decoded);
    }
}

} // namespace
} // namespace kamuro
