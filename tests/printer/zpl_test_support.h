#pragma once
// What the ZPL reader's tests share: a label read from a few commands, the
// box of its black dots, pictures drawn by the reader's own primitives.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "printer/printer_reader.h"
#include "render/mono_bitmap.h"

namespace kamuro::test {

// A block of one w x h label around `body`.
inline std::string zplLabel(int w, int h, const std::string& body)
{
    return "^XA^PW" + std::to_string(w) + "^LL" + std::to_string(h) + "\n" + body + "\n^XZ\n";
}

// The one label a file gives; the test fails when there is not exactly one.
inline MonoBitmap readOneLabel(const std::string& file)
{
    PrinterFileContents contents = readZplFile(file);
    EXPECT_EQ(contents.labels.size(), 1u);
    return contents.labels.empty() ? MonoBitmap() : contents.labels[0];
}

// The smallest rectangle [x0, x1) x [y0, y1) holding every black dot of the
// region [rx0, rx1) x [ry0, ry1); empty (x0 >= x1) when there is none.
struct InkBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1; }
    int width() const { return x1 - x0; }
    int height() const { return y1 - y0; }
    bool operator==(const InkBox&) const = default;
};

inline InkBox inkBox(const MonoBitmap& b, int rx0, int ry0, int rx1, int ry1)
{
    InkBox box{rx1, ry1, rx0, ry0};
    for (int y = std::max(ry0, 0); y < std::min(ry1, b.h); ++y)
        for (int x = std::max(rx0, 0); x < std::min(rx1, b.w); ++x)
            if (getPixel(b, x, y)) {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x + 1);
                box.y1 = std::max(box.y1, y + 1);
            }
    if (box.x0 >= box.x1) return {};
    return box;
}

inline InkBox inkBox(const MonoBitmap& b) { return inkBox(b, 0, 0, b.w, b.h); }

inline std::ostream& operator<<(std::ostream& out, const InkBox& box)
{
    return out << "[" << box.x0 << "," << box.y0 << " - " << box.x1 << "," << box.y1 << ")";
}

// The part [box.x0 - margin, box.x1 + margin) x ... of a bitmap, as a
// scanner pointed at it sees it (white beyond the bitmap's edges).
inline MonoBitmap cropped(const MonoBitmap& b, const InkBox& box, int margin)
{
    MonoBitmap out(box.width() + 2 * margin, box.height() + 2 * margin);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x)
            if (getPixel(b, box.x0 - margin + x, box.y0 - margin + y)) setPixel(out, x, y);
    return out;
}

// Black dots of a bitmap.
inline int blackDots(const MonoBitmap& b)
{
    int n = 0;
    for (int y = 0; y < b.h; ++y)
        for (int x = 0; x < b.w; ++x) n += getPixel(b, x, y) ? 1 : 0;
    return n;
}

// A file of the foreign corpus.
inline std::string foreignFile(const std::string& name)
{
    std::ifstream in(std::string(KAMURO_TEST_DATA) + "/foreign/zpl/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace kamuro::test
