#pragma once
// What a person checks on a label read from another program's file: where
// its black dots lie, how many lines of text it holds, the file itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "render/mono_bitmap.h"
#include "tests/support/zbar_decode.h"
#include "tests/support/zxing_decode.h"

namespace kamuro::test {

// A rectangle of dots [x0, x1) x [y0, y1); all 0 when there is none.
struct DotBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const DotBox&) const = default;
    int w() const { return x1 - x0; }
    int h() const { return y1 - y0; }
    bool empty() const { return x0 >= x1; }
};

inline std::ostream& operator<<(std::ostream& out, const DotBox& box)
{
    return out << "[" << box.x0 << "," << box.y0 << " - " << box.x1 << "," << box.y1 << ")";
}

// The smallest box holding every black dot of `bitmap` inside `within`.
inline DotBox inkBounds(const MonoBitmap& bitmap, DotBox within)
{
    DotBox box{within.x1, within.y1, within.x0, within.y0};
    for (int y = std::max(within.y0, 0); y < std::min(within.y1, bitmap.h); ++y)
        for (int x = std::max(within.x0, 0); x < std::min(within.x1, bitmap.w); ++x)
            if (getPixel(bitmap, x, y)) {
                box.x0 = std::min(box.x0, x), box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x + 1), box.y1 = std::max(box.y1, y + 1);
            }
    return box.x0 < box.x1 ? box : DotBox{};
}
inline DotBox inkBounds(const MonoBitmap& bitmap) { return inkBounds(bitmap, {0, 0, bitmap.w, bitmap.h}); }

// The dots of `bitmap` inside `box` (white beyond its edges): what a
// scanner aimed at one symbol sees.
inline MonoBitmap crop(const MonoBitmap& bitmap, DotBox box)
{
    MonoBitmap out(box.w(), box.h());
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x)
            if (getPixel(bitmap, box.x0 + x, box.y0 + y)) setPixel(out, x, y);
    return out;
}

inline bool inside(DotBox inner, DotBox outer)
{
    return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}

// Runs of rows holding black dots, separated by white rows: the lines of
// an upright text block.
inline int inkBands(const MonoBitmap& bitmap)
{
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < bitmap.h; ++y) {
        bool ink = false;
        for (int x = 0; x < bitmap.w && !ink; ++x) ink = getPixel(bitmap, x, y);
        if (ink && !inBand) ++bands;
        inBand = ink;
    }
    return bands;
}

inline std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A file of the corpus in tests/data/foreign, "tspl/blocks.tspl".
inline std::string foreignFile(const std::string& path)
{
    return fileBytes(std::string(KAMURO_TEST_DATA) + "/foreign/" + path);
}

// Where a text is to land: inside the dots its character cells cover, its
// ink at least minW x minH (most of its glyphs along the text, the capitals
// across it).
struct TextPlace {
    const char* what;
    DotBox cell;
    int minW, minH;
};

// Each label of `labels` from the first holds its text where `places`
// says, in order.
inline void expectTextsLand(const std::vector<MonoBitmap>& labels, const std::vector<TextPlace>& places)
{
    ASSERT_GE(labels.size(), places.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
        const TextPlace& c = places[i];
        SCOPED_TRACE(c.what);
        const DotBox ink = inkBounds(labels[i]);
        EXPECT_TRUE(inside(ink, c.cell)) << ink.x0 << "," << ink.y0 << " " << ink.x1 << "," << ink.y1;
        EXPECT_GE(ink.w(), c.minW);
        EXPECT_GE(ink.h(), c.minH);
    }
}

// What a scanner is to read from a label's symbol.
struct SymbolRead {
    const char* what;
    const char* zxingFormat;
    const char* zbarSymbology; // nullptr: zbar does not read it
    std::string decoded;
    // Where the scanner looks: the symbol alone (its ink) unless a band of
    // rows across the bars is given. ZXingReader 1.4 aborts on some linear
    // symbols of tall bars, so those are read across 40 rows.
    DotBox view = {};
};

// Each label of `labels` from the first decodes as `reads` says, in order:
// by ZXingReader always, by zbarimg where it reads the symbology. Skips
// when ZXingReader is not installed.
inline void expectSymbolsDecode(const std::vector<MonoBitmap>& labels, const std::vector<SymbolRead>& reads)
{
    if (!haveZxingReader()) GTEST_SKIP() << "ZXingReader not found (Debian: zxing-cpp-tools)";
    ASSERT_GE(labels.size(), reads.size());
    const bool zbar = haveZbarimg();
    for (std::size_t i = 0; i < reads.size(); ++i) {
        const SymbolRead& c = reads[i];
        SCOPED_TRACE(c.what);
        const MonoBitmap seen = crop(labels[i], c.view == DotBox{} ? inkBounds(labels[i]) : c.view);
        EXPECT_EQ(zxingDecode(seen, c.zxingFormat, 20), c.decoded);
        if (zbar && c.zbarSymbology) EXPECT_EQ(zbarDecode(labels[i], c.zbarSymbology), c.decoded);
    }
}

} // namespace kamuro::test
