#pragma once
// Test oracle: what ZXingReader (zxing-cpp-tools) reads from a bitmap. It
// reads 2D symbols as well as linear ones.

#include <string>

#include "render/mono_bitmap.h"

namespace kamuro::test {

bool haveZxingReader();

// The bytes of the one symbol ZXingReader finds in `bitmap` with only
// `format` enabled (its names: "EAN-13", "Code39", "DataMatrix", "QRCode",
// ...), or "" when it finds none. The image is read inside a white border
// of `quietDots` dots, the symbol's quiet zone.
std::string zxingDecode(const MonoBitmap& bitmap, const std::string& format, int quietDots);

} // namespace kamuro::test
