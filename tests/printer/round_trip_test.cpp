// Printer files read back: every file the generator writes must read into
// the generator's own images, with the copies it asked for; native QR and
// Code 128 commands come back drawn where the generator placed them.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/text.h"
#include "printer/printer_file.h"
#include "printer/printer_reader.h"
#include "render/code_placement.h"
#include "render/part_label.h"
#include "render/rasterize.h"
#include "tests/support/printer_round_trip.h"
#include "tests/support/zbar_decode.h"

namespace kamuro {
namespace {

using Json = nlohmann::ordered_json;

LabelLayout fixture()
{
    std::ifstream in(std::string(KAMURO_TEST_DATA) + "/part_label_58x40.json");
    std::stringstream text;
    text << in.rdbuf();
    return layoutFromJson(Json::parse(text.str()));
}

MonoBitmap expectedImage(const LabelLayout& layout, const PrinterProfile& profile)
{
    return test::expectedReadBack(layout, profile, loadLabelFonts());
}

TEST(PrinterRoundTrip, EveryLanguageAndSettingReadsBackToTheGeneratorsImages)
{
    const std::vector<LabelLayout> layouts = {fixture(), testLabel("58x40", loadLabelFonts(), "0000x000x1", "01.02")};
    struct Setup {
        const char* name;
        Json profile;
        double copies;
    };
    const Setup kSetups[] = {
        {"defaults", Json::object(), 1},
        {"raster", {{"raster", true}}, 1},
        {"rotate90", {{"rotate90", true}}, 1},
        {"rotate180", {{"rotate180", true}}, 1},
        {"rotate90 and rotate180", {{"rotate90", true}, {"rotate180", true}}, 1},
        {"invert", {{"invert", true}}, 1},
        {"offsets", {{"offsetX", 1.5}, {"offsetY", -1}}, 1},
        {"copies", Json::object(), 3},
        {"300 dpi", {{"dpi", 300}, {"offsetX", -0.5}}, 2},
    };
    for (const char* lang : {"zpl", "tspl", "ezpl"}) {
        for (const Setup& setup : kSetups) {
            SCOPED_TRACE(testing::Message() << lang << ", " << setup.name);
            Json json = setup.profile;
            json["lang"] = lang;
            const PrinterProfile profile = normalizePrinterProfile(json);
            const std::string file = buildPrinterFile(layouts, profile, loadLabelFonts(), setup.copies);

            const PrinterFileContents contents = readPrinterFile(file, profile.dpi);
            EXPECT_EQ(enumText(contents.lang), lang);
            EXPECT_TRUE(contents.warnings.empty());
            ASSERT_EQ(contents.labels.size(), layouts.size());
            EXPECT_EQ(contents.copies, std::vector<int>(layouts.size(), static_cast<int>(roundHalfUp(setup.copies))));
            for (std::size_t i = 0; i < layouts.size(); ++i)
                EXPECT_TRUE(contents.labels[i] == expectedImage(layouts[i], profile)) << "label " << i + 1;
        }
    }
}

// Data that would be printer commands if written as it is: escaped on the way
// out, read back to the same symbols, and the symbols still scan as the data.
TEST(PrinterRoundTrip, CommandCharactersInCodeDataStayData)
{
    LabelLayout layout = fixture();
    layout.codes.bar->data = "A^XZ~JR_\"1";
    layout.codes.qr->data = "p=\"^XA~JR\"\n_x";
    for (const char* lang : {"zpl", "tspl"}) {
        SCOPED_TRACE(lang);
        const PrinterProfile profile = normalizePrinterProfile({{"lang", lang}});
        const std::string file = buildPrinterFile({layout}, profile, loadLabelFonts());
        const PrinterFileContents contents = readPrinterFile(file, profile.dpi);
        ASSERT_EQ(contents.labels.size(), 1u);
        EXPECT_EQ(contents.copies, std::vector<int>{1});
        EXPECT_TRUE(contents.labels[0] == expectedImage(layout, profile));
        if (!test::haveZbarimg()) continue;
        EXPECT_EQ(test::zbarDecode(contents.labels[0], "code128"), layout.codes.bar->data);
        EXPECT_EQ(test::zbarDecode(contents.labels[0], "qrcode"), layout.codes.qr->data);
    }
}

// TSPL reads \[L], \[R] and \["] inside quoted data as LF, CR and a quote,
// and cannot write them literally: data holding such text still reaches the
// preview (and the printer) as it is, and a code without it stays a command.
TEST(PrinterRoundTrip, TsplEscapeTextInCodeDataStaysData)
{
    struct Case {
        const char* bar;
        const char* qr;
        bool qrCommand; // the QR stays a QRCODE command
    };
    const Case kCases[] = {
        {"A\\[L]B", "p=0000x000x1", true},
        {"R\\[R]", "q\\[\"]", false},
        {"0000x000x1", "a\\[R]b\\[L]c\\[\"]", false},
        {"\\[\"]", "\\[L \\[\\", true},
    };
    const PrinterProfile profile = normalizePrinterProfile({{"lang", "tspl"}});
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.bar << " / " << c.qr);
        LabelLayout layout = fixture();
        layout.codes.bar->data = c.bar;
        layout.codes.qr->data = c.qr;
        const std::string file = buildPrinterFile({layout}, profile, loadLabelFonts());
        const PrinterFileContents contents = readPrinterFile(file, profile.dpi);
        ASSERT_EQ(contents.labels.size(), 1u);
        EXPECT_EQ(file.find("QRCODE") != std::string::npos, c.qrCommand);
        if (!test::haveZbarimg()) continue;
        EXPECT_EQ(test::zbarDecode(contents.labels[0], "code128"), c.bar);
        EXPECT_EQ(test::zbarDecode(contents.labels[0], "qrcode"), c.qr);
    }
}

// QR data beyond ASCII is one symbol whatever path it takes: the raster
// symbol and the printers' own QR commands both hold its UTF-8 bytes, and
// the reader draws a command from the bytes in the file.
TEST(PrinterRoundTrip, NonAsciiQrDataScansAsItselfOnEveryPath)
{
    if (!test::haveZbarimg()) GTEST_SKIP() << "zbarimg not found (Debian: zbar-tools); decoding not checked";
    const std::string kTexts[] = {
        "\u0428\u043A\u0430\u0444-\u043A\u0443\u043F\u0435 \u2116 153", // "Шкаф-купе № 153"
        "Gr\u00F6\u00DFe \u00B7 caf\u00E9 \u00A9",                      // "Größe · café ©"
    };
    for (const std::string& text : kTexts) {
        LabelLayout layout = fixture();
        layout.codes.qr->data = text;
        for (int dpi : {203, 300}) {
            SCOPED_TRACE(testing::Message() << text << " at " << dpi);
            EXPECT_EQ(test::zbarDecode(rasterizeLabel(layout, dpi, loadLabelFonts()), "qrcode"), text);
        }
        for (const char* lang : {"zpl", "tspl", "ezpl"}) {
            for (bool raster : {false, true}) {
                SCOPED_TRACE(testing::Message() << text << ", " << lang << (raster ? ", raster" : ""));
                const PrinterProfile profile = normalizePrinterProfile({{"lang", lang}, {"raster", raster}});
                const std::string file = buildPrinterFile({layout}, profile, loadLabelFonts());
                const PrinterFileContents contents = readPrinterFile(file, profile.dpi);
                ASSERT_EQ(contents.labels.size(), 1u);
                EXPECT_EQ(test::zbarDecode(contents.labels[0], "qrcode"), text);
            }
        }
    }
}

// The printer's own barcode commands, redrawn by the reader, scan as the data.
TEST(PrinterRoundTrip, NativeCodesRedrawnByTheReaderScan)
{
    if (!test::haveZbarimg()) GTEST_SKIP() << "zbarimg not found (Debian: zbar-tools); decoding not checked";
    const LabelLayout layout = fixture();
    for (const char* lang : {"zpl", "tspl"}) {
        for (int dpi : {203, 300}) {
            SCOPED_TRACE(testing::Message() << lang << " at " << dpi);
            const PrinterProfile profile = normalizePrinterProfile({{"lang", lang}, {"dpi", dpi}});
            const std::string file = buildPrinterFile({layout}, profile, loadLabelFonts());
            ASSERT_NE(file.find(std::string(lang) == "zpl" ? "^BQN" : "QRCODE"), std::string::npos);
            const PrinterFileContents contents = readPrinterFile(file, dpi);
            ASSERT_EQ(contents.labels.size(), 1u);
            EXPECT_EQ(test::zbarDecode(contents.labels[0], "code128"), layout.codes.bar->data);
            EXPECT_EQ(test::zbarDecode(contents.labels[0], "qrcode"), layout.codes.qr->data);
        }
    }
}

} // namespace
} // namespace kamuro
