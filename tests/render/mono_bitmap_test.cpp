#include <gtest/gtest.h>

#include <vector>

#include "core/failure.h"
#include "render/mono_bitmap.h"
#include "render/pbm.h"

namespace kamuro {
namespace {

TEST(MonoBitmap, SizesRowsAndPixels)
{
    MonoBitmap bitmap(13, 3);
    EXPECT_EQ(bitmap.row, 2);
    EXPECT_EQ(bitmap.data.size(), 6u);
    fillRect(bitmap, -5, 1, 100, 1); // clipped to the row, never past w
    EXPECT_EQ(bitmap.data[2], 0xFF);
    EXPECT_EQ(bitmap.data[3], 0xF8); // bits beyond w = 13 stay clear
    setPixel(bitmap, 12, 2);
    setPixel(bitmap, 13, 2); // outside: ignored
    setPixel(bitmap, -1, 0);
    EXPECT_EQ(bitmap.data[5], 0x08);
    EXPECT_TRUE(getPixel(bitmap, 0, 1));
    EXPECT_FALSE(getPixel(bitmap, 13, 1));
    EXPECT_FALSE(getPixel(bitmap, 0, -1));
    fillRect(bitmap, 3, 0, 0, 3); // empty width draws nothing
    EXPECT_EQ(bitmap.data[0], 0);

    EXPECT_THROW(MonoBitmap(-1, 5), Failure);
    EXPECT_THROW(MonoBitmap(100'000, 100'000), Failure);
}

// A row pattern laid into a band of rows sets the dots a rectangle per span
// would, over what the rows already hold, clipped alike; a cleared pattern
// starts empty again.
TEST(MonoBitmap, RowPatternsSetWhatRectanglesWould)
{
    struct Span {
        long long x, width;
    };
    struct Case {
        const char* name;
        std::vector<Span> spans;
        long long y, height;
    };
    const Case kCases[] = {
        {"bars inside", {{1, 2}, {5, 1}, {9, 4}}, 1, 3},
        {"clipped left, right, above and below", {{-4, 6}, {15, 100}}, -2, 20},
        {"spans meeting and overlapping", {{2, 3}, {5, 2}, {6, 6}}, 4, 1},
        {"nothing inside", {{-10, 5}, {40, 5}, {3, 0}}, 0, 5},
        {"a band without rows", {{0, 17}}, 3, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MonoBitmap byPattern(17, 6), byRects(17, 6);
        for (MonoBitmap* bitmap : {&byPattern, &byRects}) fillRect(*bitmap, 0, 2, 3, 2); // already there
        RowPattern pattern(17);
        pattern.set(0, 17); // cleared before use
        pattern.clear();
        for (const Span& span : c.spans) {
            pattern.set(span.x, span.width);
            fillRect(byRects, span.x, c.y, span.width, c.height);
        }
        fillRows(byPattern, c.y, c.height, pattern);
        EXPECT_EQ(byPattern, byRects);
    }
}

TEST(MonoBitmap, RotatesAndShifts)
{
    MonoBitmap label(464, 320);
    setPixel(label, 0, 319);
    setPixel(label, 10, 3);

    MonoBitmap quarter = rotateBitmap90(label);
    EXPECT_EQ(quarter.w, 320);
    EXPECT_EQ(quarter.h, 464);
    EXPECT_EQ(quarter.row, 40);
    EXPECT_TRUE(getPixel(quarter, 0, 0)); // from (0, 319)
    EXPECT_TRUE(getPixel(quarter, 320 - 1 - 3, 10));

    MonoBitmap half = rotateBitmap180(label);
    EXPECT_TRUE(getPixel(half, 463, 0));
    EXPECT_TRUE(getPixel(half, 453, 316));
    EXPECT_EQ(rotateBitmap180(half), label);

    MonoBitmap shifted = shiftBitmap(label, 2, -1);
    EXPECT_TRUE(getPixel(shifted, 2, 318));
    EXPECT_TRUE(getPixel(shifted, 12, 2));
    MonoBitmap top(8, 2);
    setPixel(top, 0, 0);
    EXPECT_EQ(shiftBitmap(top, 0, -1), MonoBitmap(8, 2)); // the top row is lost
    EXPECT_EQ(shiftBitmap(label, 0, 0), label);
    EXPECT_EQ(shiftBitmap(label, 2'000'000'000, 0), MonoBitmap(464, 320));
}

TEST(MonoBitmap, PbmHoldsTheRowsAsTheyAre)
{
    MonoBitmap bitmap(10, 2);
    setPixel(bitmap, 0, 0);
    setPixel(bitmap, 9, 1);
    std::string pbm = toPbm(bitmap);
    EXPECT_EQ(pbm, std::string("P4\n10 2\n\x80\x00\x00\x40", 12));
    EXPECT_EQ(fromPbm(pbm), bitmap);
    EXPECT_THROW(fromPbm("P4\n10 2\n\x80"), Failure);
}

} // namespace
} // namespace kamuro
