#include "tests/support/zbar_decode.h"

#include "render/pbm.h"
#include "tests/support/outside_program.h"

namespace kamuro::test {

namespace {

// Each dot becomes a factor x factor square; integer scaling keeps every
// module exact.
MonoBitmap scaled(const MonoBitmap& bitmap, int factor)
{
    MonoBitmap out(bitmap.w * factor, bitmap.h * factor);
    for (int y = 0; y < bitmap.h; ++y)
        for (int x = 0; x < bitmap.w; ++x)
            if (getPixel(bitmap, x, y)) fillRect(out, x * factor, y * factor, factor, factor);
    return out;
}

} // namespace

bool haveZbarimg() { return haveProgram("zbarimg"); }

std::string zbarDecode(const MonoBitmap& bitmap, const std::string& symbology)
{
    // zbarimg misses features one pixel wide: unscaled, a 200-digit Code 128
    // and six of the eight QR symbols below do not read with 1-dot modules.
    // Every image is therefore written at twice its size. "binary" gives the
    // symbol's bytes as they stand: without it zbar guesses a character set
    // and reads the Latin-1 bytes of "öß" as Shift JIS. --nodbus keeps it
    // from looking for a system bus.
    return runOnTemporaryFile(toPbm(scaled(bitmap, 2)), ".pbm",
                              "zbarimg --raw -q --nodbus -Sdisable -S" + symbology + ".enable -S" + symbology +
                                  ".binary");
}

} // namespace kamuro::test
