#pragma once
// The drawing that the ZPL and the TSPL/EZPL readers share: a field (a box,
// a circle, a text, a symbol) is drawn upright into a bitmap of its own, then
// laid onto the label turned and placed by a Frame, with an ink that adds,
// flips or clears dots. Positions and sizes come from untrusted files: every
// size is checked and its work charged to the ReadBudget before it is done.
// Private to the printer library.

#include <cstdint>

#include "printer/reader_support.h"
#include "render/mono_bitmap.h"

namespace kamuro::reading {

// Which way a field's upright drawing is turned on the label, clockwise as
// seen: ZPL N / R / I / B, TSPL 0 / 90 / 180 / 270.
enum class Turn { None, Right, Inverted, Left };

// Where a field's local dot (0, 0) lands on the label and which way its axes
// point. A field's dot (u, v) becomes the label's dot
//   None (x + u, y + v)   Right (x - v, y + u)
//   Inverted (x - u, y - v)   Left (x + v, y - u).
struct Frame {
    std::int64_t x = 0;
    std::int64_t y = 0;
    Turn turn = Turn::None;

    bool operator==(const Frame&) const = default;
};

// The frame that puts the top-left corner of a w x h field, once turned, at
// (left, top): how ZPL places a field at its ^FO origin.
Frame boxFrame(std::int64_t left, std::int64_t top, Turn turn, std::int64_t w, std::int64_t h);

// How a field's black dots change the label: Black sets them (OR), Reverse
// flips them (XOR: ZPL ^FR / ^LR, TSPL REVERSE), White clears them (TSPL
// ERASE). White dots of a field never change the label.
enum class Ink { Black, Reverse, White };

// Lays `field` onto `label` through `frame`. Only the field's dots that land
// on the label are visited, so positions far outside cost nothing; the part
// that lands is charged to `budget` first (throws Failure past its cap). A
// label without dots (ReadDepth::Outline) is charged and left as it is.
void layDown(MonoBitmap& label, const MonoBitmap& field, Frame frame, Ink ink, ReadBudget& budget);

// The white w x h bitmap of a field, charged to `budget` as drawing of w x h
// dots before it is made. Throws Failure (nothing allocated) when either side
// is beyond reader_limits::kMaxSide or the field holds more dots than one
// label may (reader_limits::kMaxImageDots). Sides below 0 count as 0.
MonoBitmap fieldImage(std::int64_t w, std::int64_t h, ReadBudget& budget);

// Shapes drawn upright as fields; a dot is black when its centre lies inside.
// Sizes and thicknesses below 1 count as 1, and every side is at least the
// thickness (a box narrower than its border is as wide as the border). A
// border at least half the shorter side fills the shape.

// A w x h box with a border t dots thick and corners rounded by `rounding`
// 0 ... 8 (clamped): a corner radius of rounding * min(w, h) / 16 (ZPL ^GB;
// TSPL BOX and BAR). A box of one dot in height or width is a line.
MonoBitmap boxField(std::int64_t w, std::int64_t h, std::int64_t t, int rounding, ReadBudget& budget);
// The same box with corners rounded by `radius` dots, at most half its
// shorter side (TSPL BOX).
MonoBitmap roundedBoxField(std::int64_t w, std::int64_t h, std::int64_t t, double radius, ReadBudget& budget);
// An ellipse inscribed in w x h with a ring t dots thick (ZPL ^GE, TSPL
// ELLIPSE); ellipseField(d, d, t) is the circle of diameter d (^GC, CIRCLE).
MonoBitmap ellipseField(std::int64_t w, std::int64_t h, std::int64_t t, ReadBudget& budget);
// Which corners of its w x h box a diagonal joins: Right leans like "/"
// (bottom-left to top-right), Left like "\" (top-left to bottom-right).
enum class Lean { Right, Left };
// A diagonal across a w x h box: each row holds t dots side by side (ZPL ^GD
// measures its thickness across the rows), the first row at one top corner,
// the last at the opposite bottom corner.
MonoBitmap diagonalField(std::int64_t w, std::int64_t h, std::int64_t t, Lean lean, ReadBudget& budget);

} // namespace kamuro::reading
