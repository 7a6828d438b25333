// Our symbols read back by an independent decoder: zbarimg (zbar-tools).

#include <gtest/gtest.h>

#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "render/code128.h"
#include "render/code_placement.h"
#include "render/qr.h"
#include "render/rasterize.h"
#include "tests/support/zbar_decode.h"

namespace kamuro {
namespace {

std::string allPrintableAscii()
{
    std::string text;
    for (char c = 32; c <= 126; ++c) text += c;
    return text;
}

// Every set C value once: "000102...99".
std::string allDigitPairs()
{
    std::string text;
    for (int v = 0; v < 100; ++v) text += std::to_string(v / 10) + std::to_string(v % 10);
    return text;
}

TEST(CodeDecode, Code128ReadsBackAtOneToThreeDotModules)
{
    if (!test::haveZbarimg()) GTEST_SKIP() << "zbarimg not found (Debian: zbar-tools); decoding not checked";
    const std::string kTexts[] = {
        "A1234",
        "0000x000x1",
        "KMR-2024-000153",
        "12345678901234",
        "123",
        "12345",
        "A12345B",
        "https://kamuro.ru/kamuro/app/?p=ABC123",
        allPrintableAscii(),
        allDigitPairs(),
    };
    constexpr int kQuietModules = 10;
    for (const std::string& text : kTexts) {
        std::vector<int> widths = code128Modules(text);
        int modules = std::accumulate(widths.begin(), widths.end(), 0);
        for (int md = 1; md <= 3; ++md) {
            SCOPED_TRACE(testing::Message() << text << " md " << md);
            int quiet = kQuietModules * md;
            MonoBitmap bitmap(modules * md + 2 * quiet, 40 + 2 * quiet);
            ASSERT_EQ(drawCode128(bitmap, quiet, quiet, 40, md, text), modules * md);
            EXPECT_EQ(test::zbarDecode(bitmap, "code128"), text);
        }
    }
}

TEST(CodeDecode, QrReadsBackAtOneToThreeDotModules)
{
    if (!test::haveZbarimg()) GTEST_SKIP() << "zbarimg not found (Debian: zbar-tools); decoding not checked";
    // The symbol holds the text's own bytes: UTF-8 beyond ASCII.
    const std::string kTexts[] = {
        "A1234",
        "KMR-2024-000153",
        "https://kamuro.ru/kamuro/app/?p=ABC123",
        allPrintableAscii(),
        std::string(300, 'x') + "end", // version 11
        "Gr\xC3\xB6\xC3\x9F"
        "e 5",
        "\xC2\xA9 caf\xC3\xA9",
        "\xD0\xA6\xD0\xB5\xD1\x85", // "Цех"
    };
    constexpr int kQuietModules = 4;
    for (const std::string& text : kTexts) {
        int n = qrMatrix(text).n;
        for (int m = 1; m <= 3; ++m) {
            SCOPED_TRACE(testing::Message() << text << " m " << m);
            int quiet = kQuietModules * m;
            MonoBitmap bitmap(n * m + 2 * quiet, n * m + 2 * quiet);
            ASSERT_EQ(drawQr(bitmap, quiet, quiet, m, text), n * m);
            EXPECT_EQ(test::zbarDecode(bitmap, "qrcode"), text);
        }
    }
}

// The whole path a printed label takes: a part label laid out in mm, drawn at
// the printer's resolution with whole-dot modules, both codes read back.
TEST(CodeDecode, PartLabelCodesReadBackAtBothResolutions)
{
    if (!test::haveZbarimg()) GTEST_SKIP() << "zbarimg not found (Debian: zbar-tools); decoding not checked";
    std::ifstream in(std::string(KAMURO_TEST_DATA) + "/part_label_58x40.json");
    std::stringstream json;
    json << in.rdbuf();
    LabelLayout layout = layoutFromJson(nlohmann::ordered_json::parse(json.str()));
    for (int dpi : {203, 300}) {
        SCOPED_TRACE(testing::Message() << dpi << " dpi");
        MonoBitmap label = rasterizeLabel(layout, dpi, loadLabelFonts());
        EXPECT_EQ(test::zbarDecode(label, "code128"), layout.codes.bar->data);
        EXPECT_EQ(test::zbarDecode(label, "qrcode"), layout.codes.qr->data);
    }
}

} // namespace
} // namespace kamuro
