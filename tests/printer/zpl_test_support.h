#pragma once
// What the ZPL reader's tests share: a label read from a few commands, the
// box of its black dots, pictures drawn by the reader's own primitives.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "printer/printer_reader.h"
#include "render/mono_bitmap.h"
#include "tests/printer/foreign_raster.h"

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

// The box of the black dots of the region [rx0, rx1) x [ry0, ry1) (empty
// when there are none), and the part of a bitmap around a box, `margin`
// dots wider on every side, as a scanner pointed at it sees it.
using InkBox = DotBox;
inline InkBox inkBox(const MonoBitmap& b, int rx0, int ry0, int rx1, int ry1)
{
    return inkBounds(b, {rx0, ry0, rx1, ry1});
}
inline InkBox inkBox(const MonoBitmap& b) { return inkBounds(b); }
inline MonoBitmap cropped(const MonoBitmap& b, const InkBox& box, int margin)
{
    return crop(b, {box.x0 - margin, box.y0 - margin, box.x1 + margin, box.y1 + margin});
}

// Black dots of a bitmap.
inline int blackDots(const MonoBitmap& b)
{
    int n = 0;
    for (int y = 0; y < b.h; ++y)
        for (int x = 0; x < b.w; ++x) n += getPixel(b, x, y) ? 1 : 0;
    return n;
}

} // namespace kamuro::test
