#include "tests/support/zxing_decode.h"

#include "tests/support/outside_program.h"

namespace kamuro::test {

namespace {

// ZXingReader reads PNG, JPEG, BMP and binary PGM, not PBM: one grey byte
// per dot, 0 black, 255 white. Each dot is written as 2 x 2: ZXingReader
// 1.4 finds no Data Matrix of 1-dot modules; integer scaling keeps every
// module exact.
std::string pgmWithBorder(const MonoBitmap& bitmap, int border)
{
    constexpr int kScale = 2;
    const int w = (bitmap.w + 2 * border) * kScale, h = (bitmap.h + 2 * border) * kScale;
    std::string out = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    out.reserve(out.size() + static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out += getPixel(bitmap, x / kScale - border, y / kScale - border) ? '\0' : '\xFF';
    return out;
}

} // namespace

bool haveZxingReader() { return haveProgram("ZXingReader"); }

std::string zxingDecode(const MonoBitmap& bitmap, const std::string& format, int quietDots)
{
    // -bytes: the symbol's bytes as they stand, without a character set
    // guessed for them.
    return runOnTemporaryFile(pgmWithBorder(bitmap, quietDots), ".pgm", "ZXingReader -bytes -format '" + format + "'");
}

} // namespace kamuro::test
