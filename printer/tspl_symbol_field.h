#pragma once
// Barcode symbols of other programs' TSPL and EZPL files, encoded by the
// symbol library (render/symbol.h) and laid onto the label as fields, with
// the human-readable line under a linear symbol. Private to the printer
// library.

#include <string>

#include "printer/reader_drawing.h"
#include "printer/tspl_ezpl_lines.h"
#include "render/symbol.h"
#include "render/symbol_image.h"

namespace kamuro::reading {

enum class Readable { None, Left, Centre, Right };

struct SymbolField {
    Symbology symbology = Symbology::Code128;
    SymbolOptions options;
    SymbolScale scale;
    std::string data; // bytes as the file has them
    Readable readable = Readable::None;
    // Where the symbol's left edge lies against the frame's origin, along
    // its bars: 0 starts it there, 0.5 centres it, 1 ends it there.
    double anchor = 0;
};

// Encodes the symbol and lays it onto the label through `frame` (label
// coordinates; the symbol's top-left corner at the origin, less the
// anchor). The readable text goes 2 dots under the bars in a 12 x 20 dot
// cell at 8 dots per mm (scaled with the resolution), laid as the
// readable alignment says: printers draw it in a small font of their own.
// False, with nothing drawn, when the symbol library refuses the data or
// the options or its image would be larger than a label may be: the
// command is then left out. An outline encodes the symbol (so that it lists the same
// commands as left out) and draws nothing.
bool drawSymbolField(LabelLines& lines, const SymbolField& symbol, Frame frame);

} // namespace kamuro::reading
