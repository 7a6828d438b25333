#pragma once
// Test oracle: what zbarimg (zbar-tools) reads from a bitmap.

#include <string>

#include "render/mono_bitmap.h"

namespace kamuro::test {

bool haveZbarimg();

// The bytes zbarimg reads from `bitmap` with only `symbology` ("code128",
// "qrcode") enabled, or "" when it finds nothing.
std::string zbarDecode(const MonoBitmap& bitmap, const std::string& symbology);

} // namespace kamuro::test
