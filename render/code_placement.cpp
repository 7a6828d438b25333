#include "code_placement.h"

#include <climits>
#include <cmath>
#include <cstddef>
#include <vector>

#include "code128.h"
#include "core/text.h"
#include "limits.h"
#include "qr.h"

namespace kamuro {

namespace {

// A double in [lo, hi] as an int; NaN becomes lo. Layouts come from the
// network, so a value may be anything a JSON number can hold.
int clampToInt(double value, double lo, double hi)
{
    if (!(value >= lo)) return static_cast<int>(lo);
    if (value > hi) return static_cast<int>(hi);
    return static_cast<int>(value);
}

// round(): nearest whole dot, halves toward positive infinity.
int roundDots(double value)
{
    return clampToInt(roundHalfUp(value), -limits::kMaxDotCoordinate, limits::kMaxDotCoordinate);
}

// The int nearest to a 64-bit value.
int saturate(long long value)
{
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

QrDots placeQr(const QrPlacement& qr, double labelHeight, double d)
{
    QrDots dots;
    dots.x = roundDots(qr.x * d);
    dots.y = roundDots((labelHeight - qr.y - qr.size) * d);
    // Whole-dot modules never make the symbol larger than the layout's square.
    dots.m = clampToInt(std::floor(qr.size / qr.n * d), 1, 10);
    dots.data = qr.data;
    return dots;
}

BarcodeDots placeBarcode(const BarcodePlacement& bar, double labelHeight, double d)
{
    BarcodeDots dots;
    // The epsilon absorbs binary rounding of a module that is meant to be a
    // whole number of dots: 0.29 - 0.04 mm is 0.24999999999999997, which at
    // 8 dots/mm would otherwise lose a dot.
    dots.md = clampToInt(std::floor(bar.module * d + 0.000001), 1, limits::kMaxDotCoordinate);
    double modules = 0;
    for (int width : code128Modules(bar.data)) modules += width;
    // Centred where the layout centres its symbol.
    dots.x = roundDots((bar.x + bar.w / 2) * d - modules * dots.md / 2);
    dots.y = roundDots((labelHeight - bar.y - bar.h) * d);
    dots.h = roundDots(bar.h * d);
    dots.data = bar.data;
    return dots;
}

} // namespace

NativeCodePlacement nativeCodePlacement(const LabelLayout& layout, int dotsPerMm)
{
    NativeCodePlacement placement;
    double d = dotsPerMm;
    if (layout.codes.qr) placement.qr = placeQr(*layout.codes.qr, layout.h, d);
    if (layout.codes.bar) placement.bar = placeBarcode(*layout.codes.bar, layout.h, d);
    return placement;
}

int drawQr(MonoBitmap& bitmap, int x, int y, int m, std::string_view text)
{
    QrMatrix matrix = qrMatrix(text);
    // n is at most 177, so these products stay far inside 64 bits.
    long long size = m;
    // A module row's runs of dark modules set once in a pattern, which is
    // then laid into the module's m dot rows: the same dots as a rectangle
    // per run.
    RowPattern pattern(bitmap.w);
    for (int r = 0; r < matrix.n; ++r) {
        pattern.clear();
        for (int c = 0; c < matrix.n;) {
            int end = c;
            while (end < matrix.n && matrix.dark(r, end)) ++end;
            if (end > c) pattern.set(x + c * size, (end - c) * size);
            c = end + 1;
        }
        fillRows(bitmap, y + r * size, size, pattern);
    }
    return saturate(matrix.n * size);
}

int drawCode128(MonoBitmap& bitmap, int x, int y, int height, int md, std::string_view text)
{
    std::vector<int> widths = code128Modules(text);
    long long modules = 0;
    for (int k : widths) modules += k;
    if (md > 0) {
        // Every row of the bars is the same: set once, laid into each.
        RowPattern bars(bitmap.w);
        long long p = x;
        bool bar = true;
        for (int k : widths) {
            // Nothing right of the bitmap shows; stopping there also keeps p
            // bounded whatever md and the text length are.
            if (p >= bitmap.w) break;
            long long width = static_cast<long long>(k) * md;
            if (bar) bars.set(p, width);
            p += width;
            bar = !bar;
        }
        fillRows(bitmap, y, height, bars);
    }
    // p - x when every element is laid, saturated to int.
    long long step = md < 0 ? -static_cast<long long>(md) : md;
    if (step != 0 && modules > INT_MAX / step) return md > 0 ? INT_MAX : INT_MIN;
    return saturate(modules * md);
}

} // namespace kamuro
