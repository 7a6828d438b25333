#pragma once
// A 1-bit raster: rows top to bottom, most significant bit leftmost, a set
// bit is a black (printed) dot. Bits beyond `w` in a row's last byte stay 0.

#include <cstdint>
#include <vector>

namespace kamuro {

struct MonoBitmap {
    int w = 0;
    int h = 0;
    int row = 0;                    // bytes per row, ceil(w / 8)
    std::vector<std::uint8_t> data; // row * h bytes

    MonoBitmap() = default;
    // An all-white bitmap. Throws Failure when w or h is negative or the
    // image would exceed the renderer's size limit.
    MonoBitmap(int width, int height);

    bool operator==(const MonoBitmap&) const = default;
};

// True when (x, y) lies inside and is black; false outside.
bool getPixel(const MonoBitmap& bitmap, int x, int y);
// Sets (x, y) black; positions outside are ignored.
void setPixel(MonoBitmap& bitmap, int x, int y);
// Sets every dot of [x, x + width) x [y, y + height) that lies inside.
void fillRect(MonoBitmap& bitmap, long long x, long long y, long long width, long long height);
// The dots of one row of a bitmap's width, for bands of rows drawn alike
// (barcode bars, a QR symbol's module rows): set once here, then laid into
// each row of the band with fillRows.
struct RowPattern {
    explicit RowPattern(int width);
    // Sets [x, x + width) where it lies inside, as fillRect does.
    void set(long long x, long long width);
    void clear();

    int w;
    std::vector<std::uint8_t> bytes;
    int first, last; // the bytes set so far, first > last when none
};
// Sets in each row of [y, y + height) that lies inside every dot the pattern
// has set: the same dots as a fillRect of each of its spans (fillRect is
// this with a pattern of one span).
void fillRows(MonoBitmap& bitmap, long long y, long long height, const RowPattern& pattern);

// Sets dots [x0, x1) of one row given by its bytes, 0 <= x0 < x1 <= width:
// unchecked, for fills that have clipped already. Whole bytes at once.
inline void setRowDots(std::uint8_t* line, int x0, int x1)
{
    const int firstByte = x0 >> 3, lastByte = (x1 - 1) >> 3;
    const auto head = static_cast<std::uint8_t>(0xFFu >> (x0 & 7));
    const auto tail = static_cast<std::uint8_t>(0xFFu << (7 - ((x1 - 1) & 7)));
    if (firstByte == lastByte) {
        line[firstByte] |= head & tail;
        return;
    }
    line[firstByte] |= head;
    for (int i = firstByte + 1; i < lastByte; ++i) line[i] = 0xFF;
    line[lastByte] |= tail;
}

// A quarter turn clockwise as seen: black (x, y) becomes (h - 1 - y, x).
MonoBitmap rotateBitmap90(const MonoBitmap& bitmap);
// Half a turn: black (x, y) becomes (w - 1 - x, h - 1 - y).
MonoBitmap rotateBitmap180(const MonoBitmap& bitmap);
// Black (x, y) becomes (x + dx, y + dy); dots that leave are lost.
MonoBitmap shiftBitmap(const MonoBitmap& bitmap, int dx, int dy);

} // namespace kamuro
