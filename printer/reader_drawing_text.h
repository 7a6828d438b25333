#pragma once
// Text fields of label files drawn with our embedded label fonts. A printer
// draws its own fonts; we scale DejaVu Sans so that a character cell holds
// the face's ascent and descent, which puts capitals and descenders where a
// printer's font puts them, roughly: an honest approximation of the
// printer's glyphs, with their size and place, not their shapes.
// Private to the printer library.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "printer/reader_support.h"
#include "render/mono_bitmap.h"

namespace kamuro::reading {

// The character cell a language's font command gives, in dots.
struct TextCell {
    std::int64_t height = 0; // ascent + descent of the face (below 1: no text)
    std::int64_t width = 0;  // 0: the face's own proportions; else characters
                             // are stretched by width / height
    // Bitmap printer fonts (ZPL A ... H, TSPL "1" ... "8"): each character
    // takes a cell of exactly `width` dots (its glyph centred and narrowed to
    // fit); a width of 0 takes the face's own advance of "0".
    bool monospace = false;
    bool bold = false;

    bool operator==(const TextCell&) const = default;
};

// The advance of `utf8` in dots: the sum of its glyphs' advances, or for a
// monospace cell its characters (a mark counts with the character it joins)
// times the cell width.
double textWidth(std::string_view utf8, const TextCell& cell);

// The width of the field textField makes of `utf8` (0 for no text), without
// drawing it: what an outline read measures.
std::int64_t textFieldWidth(std::string_view utf8, const TextCell& cell);

// Where the baseline of a cell's text lies, in dots from the field's top
// (the face's ascent, rounded): for origins given at the baseline (ZPL ^FT).
std::int64_t textBaseline(const TextCell& cell);

// `utf8` drawn upright: a field of ceil(textWidth) x height dots (at most
// reader_limits::kMaxSide wide: no label shows more) with the baseline at
// textBaseline. Each glyph starts on a whole dot, as a printer's font
// places them; parts of a glyph beyond the field's edges (a rare overhang
// of the first or last one) are cut off. The field's size is charged to
// `budget` before it is made; an empty text or a cell of no height gives an
// empty (0 x 0) field. Throws Failure past the budget's caps.
MonoBitmap textField(std::string_view utf8, const TextCell& cell, ReadBudget& budget);

// The lines of a text block `maxWidth` dots wide (ZPL ^FB, TSPL BLOCK):
// "\n" ends a line; otherwise lines break at spaces, greedily, and a word
// wider than the line is cut between characters. Widths add up the words'
// advances (kerning aside, the width textWidth gives the line). At most
// `maxLines` lines: the text beyond is dropped. Spaces at a break are dropped,
// and a run of spaces between words joins them with one.
std::vector<std::string> wrapLines(std::string_view utf8, double maxWidth, const TextCell& cell, int maxLines);

} // namespace kamuro::reading
