#pragma once
// The EZPL (GoDEX) reader: one command a line, names in upper case. Setup
// and control commands begin with "^" or "~"; label format commands with
// their letter. Read in ezpl_reader.cpp (setup, labels, inline bitmaps),
// ezpl_drawing.cpp (lines, rectangles, tables, TrueType texts) and
// ezpl_symbols.cpp (linear barcodes, QR, PDF417). Private to the printer library.

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "printer/tspl_ezpl_lines.h"

namespace kamuro::reading {

class EzplReader {
public:
    explicit EzplReader(LabelLines lines) : m_lines(std::move(lines)) {}
    PrinterFileContents run();

private:
    void command(std::string_view line);
    bool setup(std::string_view line);
    bool length(std::string_view rest);
    bool width(std::string_view rest);
    bool bitmapLine(std::string_view line);
    bool draw(std::string_view line);

    // Label format commands; each tells whether it could draw.
    bool line(std::string_view line);
    bool slantLine(const std::vector<std::int64_t>& v);
    bool rectangle(const std::vector<std::int64_t>& v);
    bool table(const std::vector<std::int64_t>& v);
    bool trueTypeText(std::string_view rest);
    bool bitmapText(char font, std::string_view rest);
    bool barcode(std::string_view line);
    bool qrCode(std::string_view rest);
    bool pdf417(std::string_view rest);

    LabelLines m_lines;
};

// `count` comma-separated fields, white space trimmed, then the rest after
// the last comma (the data, which may hold commas); nothing without them.
std::optional<std::vector<std::string_view>> ezplFieldsAndData(std::string_view text, std::size_t count);
// A rotation field: 0 ... 3 clockwise quarter turns first, letters after it.
std::optional<Turn> ezplQuarterTurn(std::string_view field);

// The comma-separated whole numbers of `text`: nothing unless every field
// is one and there are exactly `count` of them.
std::optional<std::vector<std::int64_t>> ezplNumbers(std::string_view text, std::size_t count);

} // namespace kamuro::reading
