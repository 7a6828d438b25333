#pragma once
// Binary PBM (P4) of a MonoBitmap: the rows exactly as the bitmap holds them,
// 1 = black, most significant bit leftmost, rows padded to whole bytes.

#include <string>
#include <string_view>

#include "mono_bitmap.h"

namespace kamuro {

std::string toPbm(const MonoBitmap& bitmap);
// Reads a binary PBM written by toPbm (or any P4 without comments).
// Throws Failure on anything else.
MonoBitmap fromPbm(std::string_view bytes);

} // namespace kamuro
