#include "mono_bitmap.h"

#include <algorithm>
#include <string>

#include "core/failure.h"
#include "limits.h"

namespace kamuro {

namespace {

// The largest image: a side of 1000 mm at 12 dots/mm, squared.
constexpr long long kMaxDots = 12'000LL * 12'000LL;

std::size_t byteIndex(const MonoBitmap& bitmap, int x, int y)
{
    return static_cast<std::size_t>(y) * bitmap.row + static_cast<std::size_t>(x >> 3);
}

std::uint8_t bitMask(int x) { return static_cast<std::uint8_t>(0x80u >> (x & 7)); }

} // namespace

MonoBitmap::MonoBitmap(int width, int height)
{
    if (width < 0 || height < 0 || static_cast<long long>(width) * height > kMaxDots)
        throw Failure("bitmap: size " + std::to_string(width) + "x" + std::to_string(height) + " dots is out of range");
    w = width;
    h = height;
    row = (width + 7) / 8;
    data.assign(static_cast<std::size_t>(row) * static_cast<std::size_t>(height), 0);
}

bool getPixel(const MonoBitmap& bitmap, int x, int y)
{
    if (x < 0 || y < 0 || x >= bitmap.w || y >= bitmap.h) return false;
    return (bitmap.data[byteIndex(bitmap, x, y)] & bitMask(x)) != 0;
}

void setPixel(MonoBitmap& bitmap, int x, int y)
{
    if (x < 0 || y < 0 || x >= bitmap.w || y >= bitmap.h) return;
    bitmap.data[byteIndex(bitmap, x, y)] |= bitMask(x);
}

RowPattern::RowPattern(int width) : w(width), bytes(static_cast<std::size_t>((width + 7) / 8), 0), first(0), last(-1)
{
    clear();
}

void RowPattern::set(long long x, long long width)
{
    const long long x0 = std::max(0LL, x);
    const long long x1 = std::min<long long>(w, x + width);
    if (x0 >= x1) return;
    setRowDots(bytes.data(), static_cast<int>(x0), static_cast<int>(x1));
    first = std::min(first, static_cast<int>(x0 >> 3));
    last = std::max(last, static_cast<int>((x1 - 1) >> 3));
}

void RowPattern::clear()
{
    if (first <= last) std::fill(bytes.begin() + first, bytes.begin() + last + 1, std::uint8_t{0});
    first = static_cast<int>(bytes.size());
    last = -1;
}

void fillRows(MonoBitmap& bitmap, long long y, long long height, const RowPattern& pattern)
{
    const long long y0 = std::max(0LL, y);
    const long long y1 = std::min<long long>(bitmap.h, y + height);
    if (pattern.first > pattern.last || pattern.w != bitmap.w) return;
    for (long long j = y0; j < y1; ++j) {
        std::uint8_t* line = bitmap.data.data() + static_cast<std::size_t>(j) * bitmap.row;
        for (int b = pattern.first; b <= pattern.last; ++b) line[b] |= pattern.bytes[static_cast<std::size_t>(b)];
    }
}

void fillRect(MonoBitmap& bitmap, long long x, long long y, long long width, long long height)
{
    RowPattern span(bitmap.w);
    span.set(x, width);
    fillRows(bitmap, y, height, span);
}

MonoBitmap rotateBitmap90(const MonoBitmap& bitmap)
{
    MonoBitmap out(bitmap.h, bitmap.w);
    for (int y = 0; y < bitmap.h; ++y)
        for (int x = 0; x < bitmap.w; ++x)
            if (getPixel(bitmap, x, y)) setPixel(out, bitmap.h - 1 - y, x);
    return out;
}

MonoBitmap rotateBitmap180(const MonoBitmap& bitmap)
{
    MonoBitmap out(bitmap.w, bitmap.h);
    for (int y = 0; y < bitmap.h; ++y)
        for (int x = 0; x < bitmap.w; ++x)
            if (getPixel(bitmap, x, y)) setPixel(out, bitmap.w - 1 - x, bitmap.h - 1 - y);
    return out;
}

MonoBitmap shiftBitmap(const MonoBitmap& bitmap, int dx, int dy)
{
    if (dx == 0 && dy == 0) return bitmap;
    MonoBitmap out(bitmap.w, bitmap.h);
    // A shift by a whole side or more leaves nothing (and keeps x + dx in range).
    if (dx >= bitmap.w || -dx >= bitmap.w || dy >= bitmap.h || -dy >= bitmap.h) return out;
    for (int y = 0; y < bitmap.h; ++y)
        for (int x = 0; x < bitmap.w; ++x)
            if (getPixel(bitmap, x, y)) setPixel(out, x + dx, y + dy);
    return out;
}

} // namespace kamuro
