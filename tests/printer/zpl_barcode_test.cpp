// ZPL barcodes read back: every symbology decodes (ZXingReader; zbarimg too
// for the linear ones and QR) to the data in the file, in each orientation,
// with the interpretation line where the command puts it.

#include <gtest/gtest.h>

#include <string>

#include "core/failure.h"
#include "printer/printer_reader.h"
#include "tests/printer/zpl_test_support.h"
#include "tests/support/zbar_decode.h"
#include "tests/support/zxing_decode.h"

namespace kamuro {
namespace {

using namespace kamuro::test;

TEST(ZplBarcodes, EverySymbologyDecodesToItsData)
{
    if (!haveZxingReader()) GTEST_SKIP() << "ZXingReader (zxing-cpp-tools) is not installed";
    struct Case {
        std::string body;
        const char* zxingFormat;
        std::string decoded;
        const char* zbarSymbology; // nullptr: not read with zbarimg
    };
    const Case kCases[] = {
        {"^BY2^BCN,80,Y,N,N^FD>:KAMURO>512345678^FS", "Code128", "KAMURO12345678", "code128"},
        {"^BY2^BCN,80,Y,N,N^FD>;1234>6AB><C^FS", "Code128", "1234AB^C", "code128"},
        {"^BY2^BCR,80,N^FDTURNED-128^FS", "Code128", "TURNED-128", "code128"},
        {"^BY2^BCI,80^FDUPSIDE^FS", "Code128", "UPSIDE", "code128"},
        {"^BY2^BCB,80,Y,Y^FDBOTTOM UP^FS", "Code128", "BOTTOM UP", "code128"},
        {"^BY2^BCN,80,Y,N,N,A^FDAUTO 42^FS", "Code128", "AUTO 42", "code128"},
        {"^BY2^BCN,80,Y,N,Y^FD1234567^FS", "Code128", "12345670", "code128"},
        {"^BY2^BCN,80,Y,N,N,D^FD(01)09501101530003^FS", "Code128", "0109501101530003", nullptr},
        {"^BY2^BCN,80,Y,N,N,U^FD0012345678901234567^FS", "Code128", "00123456789012345675", nullptr},
        {"^BY2,3^B3N,N,80,Y,N^FDCODE-39^FS", "Code39", "CODE-39", "code39"},
        {"^BY2,2.5^B3R,Y,80^FDABC123^FS", "Code39", "ABC123$", nullptr},
        {"^BY2^B3B,N,80^FDLEFT^FS", "Code39", "LEFT", "code39"},
        {"^BY2^BEN,80,Y,N^FD590123412345^FS", "EAN-13", "5901234123457", "ean13"},
        {"^BY2^BEI,80^FD5901234123457^FS", "EAN-13", "5901234123457", "ean13"},
        {"^BY2^B8N,80^FD9638507^FS", "EAN-8", "96385074", "ean8"},
        {"^BY2^BUN,80^FD03600029145^FS", "UPC-A", "036000291452", nullptr},
        {"^BY2,3^B2N,80,Y,N,N^FD1234567890^FS", "ITF", "1234567890", "i25"},
        {"^BY2^B2R,80,N,N,Y^FD123456789^FS", "ITF", "1234567895", "i25"},
        {"^BY2^BAN,80^FDCODE93^FS", "Code93", "CODE93", "code93"},
        {"^BQN,2,5^FDQA,https://kamuro.example/q^FS", "QRCode", "https://kamuro.example/q", "qrcode"},
        {"^BQN,2,4^FDHM,B0011Hello, Цех^FS", "QRCode", "Hello, Цех", "qrcode"},
        {"^BQN,2,4,L^FDLA,level L^FS", "QRCode", "level L", "qrcode"},
        {"^BQN,2,4^FDMM,N0123456789^FS", "QRCode", "0123456789", "qrcode"},
        {"^BQN,2,3,H,2^FDQA,mask 2^FS", "QRCode", "mask 2", "qrcode"},
        {"^BXN,6,200^FDDataMatrix ECC 200^FS", "DataMatrix", "DataMatrix ECC 200", nullptr},
        {"^BXB,5,200,22,22^FDTurned matrix^FS", "DataMatrix", "Turned matrix", nullptr},
        {"^BY2^B7N,6,3,4^FDPDF417 of a foreign file^FS", "PDF417", "PDF417 of a foreign file", nullptr},
        {"^BY2,3,120^B7R,,2,3,10^FDturned PDF417^FS", "PDF417", "turned PDF417", nullptr},
    };
    const bool zbar = haveZbarimg();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.body);
        const MonoBitmap label = readOneLabel(zplLabel(700, 700, "^FO40,40" + c.body));
        ASSERT_FALSE(inkBox(label).empty());
        // The symbol with its interpretation line, in a quiet zone.
        const MonoBitmap symbol = cropped(label, inkBox(label), 0);
        EXPECT_EQ(zxingDecode(symbol, c.zxingFormat, 20), c.decoded);
        if (zbar && c.zbarSymbology != nullptr) {
            EXPECT_EQ(zbarDecode(cropped(label, inkBox(label), 20), c.zbarSymbology), c.decoded);
        }
    }
}

TEST(ZplBarcodes, BarsStartAtTheOriginWithTheirLineBelowOrAbove)
{
    // Code 39 at module 2, bars 60 high, at (50, 40).
    const std::string bars = "^BY2,3^FO50,40^B3N,N,60";
    const InkBox plain = inkBox(readOneLabel(zplLabel(600, 300, bars + ",N^FDABC^FS")));
    EXPECT_EQ(plain.x0, 50);
    EXPECT_EQ(plain.y0, 40);
    EXPECT_EQ(plain.h(), 60);
    const MonoBitmap below = readOneLabel(zplLabel(600, 300, bars + ",Y,N^FDABC^FS"));
    EXPECT_EQ(inkBox(below, 0, 0, 600, 100), plain);
    const InkBox lineBelow = inkBox(below, 0, 100, 600, 300);
    EXPECT_FALSE(lineBelow.empty());
    EXPECT_GT(lineBelow.x0, plain.x0);
    EXPECT_LT(lineBelow.x1, plain.x1);
    // Above: the line from the origin down, then the bars two dots (a module) below it.
    const MonoBitmap above = readOneLabel(zplLabel(600, 300, bars + ",Y,Y^FDABC^FS"));
    const InkBox whole = inkBox(above);
    EXPECT_EQ(whole.y0 >= 40 && whole.y0 <= 44, true) << whole;
    const InkBox barsBelow = inkBox(above, 0, whole.y1 - 60, 600, whole.y1);
    EXPECT_EQ(barsBelow, (InkBox{50, whole.y1 - 60, plain.x1, whole.y1}));
    const InkBox lineAbove = inkBox(above, 0, 0, 600, whole.y1 - 60);
    EXPECT_FALSE(lineAbove.empty());
    EXPECT_LE(lineAbove.y1, whole.y1 - 62);
    // ^FT stands on the bars' bottom edge.
    EXPECT_EQ(inkBox(readOneLabel(zplLabel(600, 300, "^BY2,3^FT50,200^B3N,N,60,N^FDABC^FS"))),
              (InkBox{50, 140, plain.x1, 200}));
}

TEST(ZplBarcodes, OutlinesCountSymbolsWithoutEncodingThem)
{
    // Data the encoder refuses fails the read that draws it, not its outline.
    const std::string file = zplLabel(300, 200, "^FO10,10^BEN,80^FDnot digits^FS^FO10,100^BZN,40^FD1^FS");
    EXPECT_THROW(readZplFile(file), Failure);
    const PrinterFileOutline outline = outlinePrinterFile(file);
    EXPECT_EQ(outline.labels.size(), 1u);
    EXPECT_EQ(outline.leftOut, (std::vector<LeftOutCommand>{{"^BZ", 1}}));
}

} // namespace
} // namespace kamuro
