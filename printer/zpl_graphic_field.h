#pragma once
// ZPL graphic fields: ^GF ASCII-hex data (compressed as compressZplHex
// writes it) drawn onto a label. Private to the printer library.

#include <cstdint>
#include <string_view>

#include "printer/reader_support.h"
#include "render/mono_bitmap.h"

namespace kamuro::reading {

// Draws the hex `data` of a ^GF of `count` bytes, `rowBytes` to a row, with
// its top left dot at (x, y); only the part on the label is expanded, and
// the dots that part touches are charged to `budget` first. With `draws`
// false (an outline) the data is read and charged, nothing is drawn. A
// count or bytes per row of 0 or less draws nothing.
void drawGraphicField(MonoBitmap& image, ReadBudget& budget, bool draws, std::int64_t x, std::int64_t y,
                      std::int64_t count, std::int64_t rowBytes, std::string_view data);

} // namespace kamuro::reading
