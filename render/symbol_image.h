#pragma once
// Draws the modules of an encoded symbol (symbol.h) on the printer's dot
// grid: upright, without a quiet zone or a human-readable line (the label
// languages place and turn both themselves).

#include "mono_bitmap.h"
#include "symbol.h"

namespace kamuro {

struct SymbolScale {
    int moduleWidth = 2; // dots of a narrow bar or space, and the side of a 2D module (>= 1)
    int barHeight = 10;  // dots of the bars of a linear symbol (its rows of height 0; >= 1)
    // Wide to narrow of a symbology with two element widths, as label
    // printers set it (2.0 ... 3.0 typically): a wide element is
    // round(wideRatio x moduleWidth) dots. 0: zint's own ratio.
    double wideRatio = 0;
    // Dots of each row of a stacked symbol (>= 0); 0: its height in modules x moduleWidth.
    int rowHeight = 0;
};

// The symbol in an image of exactly its size. Throws Failure for a module
// width or bar height below 1, a ratio outside 1 ... 10, or an image beyond
// the bitmap's size limit.
MonoBitmap symbolImage(const SymbolModules& symbol, const SymbolScale& scale);

} // namespace kamuro
