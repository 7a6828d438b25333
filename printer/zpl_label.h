#pragma once
// One ZPL label being carried out, command by command: the label's settings
// (^FW, ^CF, ^BY, ^LH, ^LS, ^LT, ^LR, ^CI), the field being built (^FO or
// ^FT, ^A, ^FB, ^FR, ^FH, ^FN, a barcode command, ^FD) and the objects the
// file stored (~DG graphics, ^DF formats), which outlive their block.
// Private to the printer library.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printer/reader_drawing.h"
#include "printer/reader_drawing_text.h"
#include "printer/reader_support.h"

namespace kamuro::zpl {

// A font as a field asks for it: the font's name (0, A ... Z, or '@' for a
// font called by its file name) and the height and width given, 0 when
// absent. zpl_text.cpp makes the character cell from it.
struct Font {
    char name = 'A';
    std::int64_t height = 0;
    std::int64_t width = 0;
};

// ^FB (or ^TB): the text of a field wrapped into lines of a block.
struct FieldBlock {
    std::int64_t width = 0;
    std::int64_t lines = 1;
    std::int64_t spacing = 0; // dots added between lines (negative: taken away)
    char justify = 'L';       // L, C, R or J
    std::int64_t indent = 0;  // of the second and later lines
    // ^TB: the block's height in dots, which gives its lines; the text
    // beyond them is cut off rather than printed over the last line.
    std::int64_t height = 0;
};

// ^BY: the defaults of the barcodes that follow.
struct BarDefaults {
    std::int64_t module = 2;
    double ratio = 3.0;
    std::int64_t height = 10;
};

// The field being built, from its origin to its ^FS.
struct Field {
    std::int64_t x = 0, y = 0;         // origin on the label, label home and shifts applied
    bool typeset = false;              // ^FT: the origin is the baseline's left end, not the top-left corner
    std::optional<Font> font;          // ^A of this field
    std::optional<reading::Turn> turn; // of the field's ^A
    std::optional<FieldBlock> block;
    bool reverse = false;
    std::optional<char> hexIndicator;
    std::optional<std::int64_t> number; // ^FN
    std::string barcode;                // the pending barcode command ("BC", "BQ", ...), "" when none
    std::string_view barcodeParams;
    std::optional<std::string> data; // ^FD bytes, escapes undone
};

// The label's settings a field is drawn under.
struct Settings {
    reading::Turn orientation = reading::Turn::None; // ^FW
    Font font;                                       // ^CF
    BarDefaults bar;
    std::int64_t homeX = 0, homeY = 0; // ^LH
    std::int64_t shift = 0;            // ^LS: fields move left by it
    std::int64_t top = 0;              // ^LT: fields move down by it
    bool reverse = false;              // ^LR
    int characterSet = 0;              // ^CI
};

// A graphic stored by ~DG: its hex data stays in the file's text.
struct StoredGraphic {
    std::int64_t count = 0;
    std::int64_t rowBytes = 0;
    std::string_view data;
};

// What a file stores in the printer, by object name.
struct Store {
    std::map<std::string, StoredGraphic> graphics;
    std::map<std::string, std::string_view> formats; // the format's commands
    std::size_t objects = 0;                         // stored so far, replaced ones too
    std::size_t recalled = 0;                        // commands carried out from formats
    std::size_t fields = 0;                          // text fields and shapes drawn by the file
};

// Where a label's fields are drawn.
struct Canvas {
    MonoBitmap& image;
    reading::ReadBudget& budget;
    bool draws; // false for an outline: sizes are charged, nothing is drawn
    std::vector<LeftOutCommand>& leftOut;
    std::size_t& fields; // text fields and shapes drawn by the file so far
};

// One more text field or shape; throws past reader_limits::kMaxFields.
void countField(Canvas& canvas);

// The ink of a field: reversed when the field or the label says so.
reading::Ink inkOf(const Field& field, const Settings& settings, reading::Ink ink = reading::Ink::Black);

// The frame of a w x h field turned by `turn`: at ^FO its turned top-left
// corner sits at the origin; at ^FT its local point (0, baseline) does.
reading::Frame frameOf(const Field& field, reading::Turn turn, std::int64_t w, std::int64_t h, std::int64_t baseline);

// Lays a field's image down, or with an outline canvas charges its size and
// landing as the drawing would.
void place(Canvas& canvas, const MonoBitmap& image, reading::Frame frame, reading::Ink ink);
// A white w x h field to draw into; an outline canvas gets its size alone,
// checked and charged as fieldImage does.
MonoBitmap blankField(Canvas& canvas, std::int64_t w, std::int64_t h);

// The character cell of a font (zpl_text.cpp), and a text drawn upright in
// it, or on an outline canvas its size alone.
reading::TextCell fontCell(Font font, const Settings& settings);
MonoBitmap textImage(Canvas& canvas, std::string_view utf8, const reading::TextCell& cell);

// The drawing of each kind of field (zpl_text.cpp, zpl_graphics.cpp,
// zpl_barcodes.cpp).
void drawText(Canvas& canvas, const Field& field, const Settings& settings);
void drawShape(Canvas& canvas, const Field& field, const Settings& settings, std::string_view name,
               std::string_view params);
void drawGraphicField(Canvas& canvas, const Field& field, const Settings& settings, std::string_view params);
// False (nothing drawn) when the file stored no graphic of that name.
bool recallGraphic(Canvas& canvas, const Field& field, const Settings& settings, const Store& store,
                   std::string_view name, std::int64_t magnifyX, std::int64_t magnifyY);
void storeGraphic(Store& store, std::string_view params);
bool isBarcode(std::string_view name);
void drawBarcode(Canvas& canvas, const Field& field, const Settings& settings);

// Data that a format's numbered fields take (^FN n ... ^FD in the block
// that recalls the format).
using FieldNumbers = std::map<std::int64_t, std::string>;

class Label {
public:
    // `numbers`: the data of the numbered fields of the block, when it
    // recalls a format (its own numbered fields then draw nothing).
    Label(Canvas canvas, Store& store, const FieldNumbers* numbers)
        : m_canvas(canvas), m_store(store), m_numbers(numbers)
    {
    }

    // One command: `prefix` is '^' or '~', `name` its two characters.
    void command(char prefix, std::string_view name, std::string_view params);
    // The block's end: a field still open is drawn.
    void finish() { endField(); }

private:
    bool fieldCommand(std::string_view name, std::string_view params);
    bool labelCommand(std::string_view name, std::string_view params);
    bool objectCommand(std::string_view name, std::string_view params);
    void origin(std::string_view params, bool typeset);
    void fieldData(std::string_view params);
    void endField();
    void recallFormat(std::string_view params);

    Canvas m_canvas;
    Store& m_store;
    const FieldNumbers* m_numbers;
    Settings m_settings;
    Field m_field;
    int m_formatDepth = 0;
};

} // namespace kamuro::zpl
