#pragma once
// The TSPL reader: one command a line, its name in any case, its parameters
// comma-separated (tspl_params.h). Its commands are read in tspl_reader.cpp
// (setup, labels, inline bitmaps), tspl_text.cpp (TEXT, BLOCK),
// tspl_shapes.cpp (BOX, BAR, CIRCLE, ELLIPSE, REVERSE, ERASE) and
// tspl_symbols.cpp (QRCODE, BARCODE, DMATRIX, PDF417). Each command that
// draws tells whether it could; one that could not is listed as left out.
// Private to the printer library.

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "printer/reader_drawing.h"
#include "printer/reader_drawing_text.h"
#include "printer/tspl_code_page.h"
#include "printer/tspl_ezpl_lines.h"
#include "printer/tspl_params.h"

namespace kamuro::reading {

class TsplReader {
public:
    explicit TsplReader(LabelLines lines) : m_lines(std::move(lines)) {}
    PrinterFileContents run();

private:
    using Params = std::vector<TsplParam>;

    void command(std::string_view word, std::string_view rest, std::size_t restOffset);
    bool setup(std::string_view word, std::string_view rest);
    bool draw(std::string_view word, std::string_view rest);

    // Setup and labels.
    void size(std::string_view rest);
    void direction(std::string_view rest);
    void offsets(std::string_view rest, std::int64_t& x, std::int64_t& y, bool yAlone);
    bool codePage(std::string_view rest);
    void print(std::string_view rest);
    void bitmap(std::string_view rest, std::size_t restOffset);

    // Texts.
    bool text(const Params& p);
    bool block(const Params& p);
    void textLine(std::string_view utf8, const TextCell& cell, Frame frame, std::int64_t u, std::int64_t v);
    std::string decoded(const TsplParam& data) const;

    // Shapes.
    bool box(const Params& p);
    bool bar(const Params& p, Ink ink);
    bool circle(const Params& p);
    bool ellipse(const Params& p);
    void rectangle(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, Ink ink);

    // Symbols.
    bool qrCode(const Params& p);
    bool barcode(const Params& p);
    bool linearBarcode(const Params& p);
    bool dataMatrix(const Params& p);
    bool pdf417(const Params& p);

    // A field laid onto the label with its frame's origin moved by the
    // reference point and the shift.
    void place(const MonoBitmap& field, Frame frame, Ink ink);
    std::int64_t labelX(std::int64_t x) const { return satAdd(satAdd(x, m_referenceX), m_shiftX); }
    std::int64_t labelY(std::int64_t y) const { return satAdd(satAdd(y, m_referenceY), m_shiftY); }

    LabelLines m_lines;
    std::int64_t m_referenceX = 0, m_referenceY = 0;
    std::int64_t m_shiftX = 0, m_shiftY = 0;
    bool m_mirror = false;
    CodePage m_codePage = CodePage::Windows1252;
};

} // namespace kamuro::reading
