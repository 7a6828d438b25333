#pragma once
// A layout drawn into a 1-bit image at the printer's resolution.

#include "fonts.h"
#include "label_layout.h"
#include "mono_bitmap.h"

namespace kamuro {

// 12 dots per mm from 300 dpi up, 8 below.
int dotsPerMm(int dpi);

// Which of the layout's two codes go into the image; a code left out is
// printed by the printer's own command.
struct DrawnCodes {
    bool qr = true;
    bool bar = true;
};

// Draws every primitive (code module rectangles skipped) in one non-zero
// winding fill, then the codes that `codes` names on whole dots. Throws
// Failure for a layout that cannot be drawn (bad barcode data, a drawing
// beyond the size limits).
MonoBitmap rasterizeLabel(const LabelLayout& layout, int dpi, const LabelFonts& fonts, DrawnCodes codes);
// Both codes when drawCodes is true, neither when it is false.
MonoBitmap rasterizeLabel(const LabelLayout& layout, int dpi, const LabelFonts& fonts, bool drawCodes = true);

// The polygons rasterizeLabel fills for `layout`, in dots (y down), in the
// order it fills them.
std::vector<Polygon> labelPolygons(const LabelLayout& layout, int dpi, const LabelFonts& fonts);

} // namespace kamuro
