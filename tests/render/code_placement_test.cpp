#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "render/code128.h"
#include "render/code_placement.h"
#include "render/qr.h"

namespace kamuro {
namespace {

int totalModules(const std::vector<int>& widths) { return std::accumulate(widths.begin(), widths.end(), 0); }

LabelLayout layoutWithCodes(std::optional<BarcodePlacement> bar, std::optional<QrPlacement> qr)
{
    LabelLayout layout;
    layout.w = 58;
    layout.h = 40;
    layout.codes.bar = std::move(bar);
    layout.codes.qr = std::move(qr);
    return layout;
}

TEST(CodePlacement, BarcodeModuleWidthRoundsDownToWholeDots)
{
    struct Case {
        double module;
        int dotsPerMm;
        int md;
    };
    const Case kCases[] = {
        {0.25, 8, 2},        {0.25, 12, 3}, {0.33, 8, 2}, {0.33, 12, 3}, {0.1, 8, 1}, // below one dot still prints one
        {0.29 - 0.04, 8, 2}, // 0.24999999999999997 keeps its dot
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.module << " mm at " << c.dotsPerMm);
        BarcodePlacement bar{10, 5, 14.25, 10, c.module, "1234"};
        NativeCodePlacement placed = nativeCodePlacement(layoutWithCodes(bar, std::nullopt), c.dotsPerMm);
        ASSERT_TRUE(placed.bar);
        EXPECT_EQ(placed.bar->md, c.md);
        EXPECT_FALSE(placed.qr);
    }
}

TEST(CodePlacement, BarcodeIsCentredOnTheLayoutsSymbol)
{
    struct Case {
        double x, w;
        int dotsPerMm;
        int dotX;
    };
    // "1234" has 57 modules; module 0.25 mm.
    const Case kCases[] = {
        {10, 14.25, 8, 80}, // (10 + 7.125) * 8 - 57
        {10, 14, 12, 119},  // 204 - 85.5 = 118.5 rounds up
        {-10, 0, 12, -205}, // -120 - 85.5 = -205.5 rounds toward +inf
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.x << " + " << c.w << " at " << c.dotsPerMm);
        BarcodePlacement bar{c.x, 5, c.w, 10, 0.25, "1234"};
        NativeCodePlacement placed = nativeCodePlacement(layoutWithCodes(bar, std::nullopt), c.dotsPerMm);
        ASSERT_TRUE(placed.bar);
        EXPECT_EQ(placed.bar->x, c.dotX);
        EXPECT_EQ(placed.bar->y, (40 - 5 - 10) * c.dotsPerMm);
        EXPECT_EQ(placed.bar->h, 10 * c.dotsPerMm);
        EXPECT_EQ(placed.bar->data, "1234");
    }
    BarcodePlacement bad{0, 0, 10, 10, 0.25, "\xC3\xA9"};
    EXPECT_THROW(nativeCodePlacement(layoutWithCodes(bad, std::nullopt), 8), Failure);
}

TEST(CodePlacement, QrModuleSizeIsClampedToOneToTen)
{
    struct Case {
        double size;
        int n;
        int dotsPerMm;
        int m;
        int y; // (40 - 4 - size) * dotsPerMm, rounded
    };
    const Case kCases[] = {
        {2.1, 24, 8, 1, 271},                             // 0.7 dots
        {24.85, 14, 8, 10, 89},                           // 14.2 dots
        {21, 21, 8, 8, 120},     {20.9, 21, 12, 10, 181}, // 11.94 dots
        {12.6, 21, 8, 4, 187},                            // 4.8 dots
        {35.9375, 21, 8, 10, 1},                          // y of 0.5 dots rounds up
        {10, 0, 8, 10, 208},                              // no modules: unbounded
        {10, -21, 8, 1, 208},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.size << " / " << c.n << " at " << c.dotsPerMm);
        QrPlacement qr{3, 4, c.size, c.n, "A1234"};
        NativeCodePlacement placed = nativeCodePlacement(layoutWithCodes(std::nullopt, qr), c.dotsPerMm);
        ASSERT_TRUE(placed.qr);
        EXPECT_EQ(placed.qr->m, c.m);
        EXPECT_EQ(placed.qr->x, 3 * c.dotsPerMm);
        EXPECT_EQ(placed.qr->y, c.y);
        EXPECT_EQ(placed.qr->data, "A1234");
        EXPECT_FALSE(placed.bar);
    }
}

TEST(CodePlacement, AbsurdLayoutValuesAreClamped)
{
    BarcodePlacement bar{1e300, -1e300, 5, 1e300, 1e300, "1234"};
    QrPlacement qr{-1e300, 4, 1e300, 21, "A"};
    NativeCodePlacement placed = nativeCodePlacement(layoutWithCodes(bar, qr), 12);
    ASSERT_TRUE(placed.bar);
    EXPECT_EQ(placed.bar->md, 1'000'000'000);
    EXPECT_EQ(placed.bar->x, 1'000'000'000);
    EXPECT_EQ(placed.bar->y, 0); // 40 + 1e300 - 1e300
    EXPECT_EQ(placed.bar->h, 1'000'000'000);
    ASSERT_TRUE(placed.qr);
    EXPECT_EQ(placed.qr->x, -1'000'000'000);
    EXPECT_EQ(placed.qr->y, -1'000'000'000);
    EXPECT_EQ(placed.qr->m, 10);

    BarcodePlacement negative{0, 0, 1, -1e300, -1e300, "1"};
    placed = nativeCodePlacement(layoutWithCodes(negative, std::nullopt), 12);
    ASSERT_TRUE(placed.bar);
    EXPECT_EQ(placed.bar->md, 1);
    EXPECT_EQ(placed.bar->h, -1'000'000'000);
}

// Module (row, col) of the top-left finder pattern: a dark 7 x 7 ring, a
// light ring inside it, a dark 3 x 3 centre, and the light separator.
bool finderDark(int row, int col)
{
    if (row == 7 || col == 7) return false;
    int ring = std::max(std::abs(row - 3), std::abs(col - 3));
    return ring != 2;
}

TEST(CodeDraw, QrPutsTheFinderPatternOnTheFirstDots)
{
    MonoBitmap bitmap(80, 80);
    ASSERT_EQ(qrMatrix("A1234").n, 21);
    EXPECT_EQ(drawQr(bitmap, 0, 0, 3, "A1234"), 63);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            SCOPED_TRACE(testing::Message() << "dot " << x << ", " << y);
            EXPECT_EQ(getPixel(bitmap, x, y), finderDark(y / 3, x / 3));
        }
    for (int i = 0; i < 80; ++i) {
        EXPECT_FALSE(getPixel(bitmap, 63, i));
        EXPECT_FALSE(getPixel(bitmap, i, 63));
    }

    // Every module of the matrix lands on its m x m square.
    QrMatrix matrix = qrMatrix("KMR-2024-000153");
    MonoBitmap shifted(200, 200);
    EXPECT_EQ(drawQr(shifted, 7, 11, 2, "KMR-2024-000153"), matrix.n * 2);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            int col = (x - 7) / 2, row = (y - 11) / 2;
            bool inside = x >= 7 && y >= 11 && col < matrix.n && row < matrix.n;
            ASSERT_EQ(getPixel(shifted, x, y), inside && matrix.dark(row, col)) << x << ", " << y;
        }
}

TEST(CodeDraw, Code128BarsLandOnWholeModules)
{
    struct Case {
        const char* text;
        int md;
    };
    const Case kCases[] = {{"1234", 1}, {"1234", 2}, {"0000x000x1", 3}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.text << " md " << c.md);
        std::vector<int> widths = code128Modules(c.text);
        // The expected row: each element k modules of bar or space.
        std::string expected(5, ' ');
        for (std::size_t i = 0; i < widths.size(); ++i)
            expected.append(static_cast<std::size_t>(widths[i] * c.md), i % 2 == 0 ? '#' : ' ');
        expected.append(5, ' ');

        MonoBitmap bitmap(static_cast<int>(expected.size()), 20);
        EXPECT_EQ(drawCode128(bitmap, 5, 4, 12, c.md, c.text), totalModules(widths) * c.md);
        for (int y = 0; y < bitmap.h; ++y) {
            std::string row;
            for (int x = 0; x < bitmap.w; ++x) row += getPixel(bitmap, x, y) ? '#' : ' ';
            EXPECT_EQ(row, y >= 4 && y < 16 ? expected : std::string(expected.size(), ' ')) << "row " << y;
        }
    }
    // Start C (2 1 1 2 3 2) at md 2: bars on dots 5-8, 11-12 and 17-22.
    MonoBitmap start(40, 1);
    drawCode128(start, 5, 0, 1, 2, "1234");
    std::string row;
    for (int x = 0; x < 27; ++x) row += getPixel(start, x, 0) ? '#' : '.';
    EXPECT_EQ(row, ".....####..##....######....");
}

TEST(CodeDraw, HugePositionsAndModulesDoNotOverflow)
{
    MonoBitmap bitmap(64, 8);
    EXPECT_EQ(drawCode128(bitmap, INT_MAX - 3, 0, 8, INT_MAX, "1234"), INT_MAX);
    EXPECT_EQ(drawCode128(bitmap, INT_MIN, 0, 8, 1, "1234"), 57);
    EXPECT_EQ(drawQr(bitmap, INT_MAX, INT_MIN, INT_MAX, "A"), INT_MAX);
    EXPECT_EQ(bitmap, MonoBitmap(64, 8));

    // A first bar that starts far left and reaches into the bitmap is drawn.
    EXPECT_EQ(drawCode128(bitmap, -1'000'000'000, 0, 8, 600'000'000, "1234"), INT_MAX);
    EXPECT_TRUE(getPixel(bitmap, 0, 0));
    EXPECT_TRUE(getPixel(bitmap, 63, 7));
    EXPECT_EQ(drawCode128(bitmap, 0, 0, 8, 0, "1234"), 0);
    EXPECT_EQ(drawCode128(bitmap, 0, 0, 8, -2, "1234"), -114);
}

} // namespace
} // namespace kamuro
