#pragma once
// Bits copied into a row of a 1-bit raster whole bytes at a time, for the
// reader's graphic fields and inline bitmaps. Private to the printer library.

#include <cstdint>

namespace kamuro::reading {

// ORs `count` bits of `source`, from its bit `sourceBit` on, into `line` from
// its bit `x` on; bits are most significant first, as in MonoBitmap. No bit
// of `line` before x or from x + count on changes. Unchecked: the caller has
// clipped, and `source` must hold one byte past the one with its last bit.
void orRowBits(std::uint8_t* line, std::int64_t x, const std::uint8_t* source, std::int64_t sourceBit,
               std::int64_t count);

} // namespace kamuro::reading
