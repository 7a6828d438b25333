#pragma once
// A layout drawn into a 1-bit image at the printer's resolution.

#include "fonts.h"
#include "label_layout.h"
#include "mono_bitmap.h"

namespace kamuro {

// 12 dots per mm from 300 dpi up, 8 below.
int dotsPerMm(int dpi);

// Draws every primitive (code module rectangles skipped) in one non-zero
// winding fill, then, when drawCodes is true, the codes on whole dots.
// Throws Failure for a layout that cannot be drawn (bad barcode data, a
// drawing beyond the size limits).
MonoBitmap rasterizeLabel(const LabelLayout& layout, int dpi, const LabelFonts& fonts,
                          bool drawCodes = true);

} // namespace kamuro
