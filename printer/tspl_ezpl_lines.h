#pragma once
// What the TSPL and the EZPL readers share: a file read line by line, the
// label size in millimetres, the image of the label being drawn, the labels
// and copies found, the commands left out and the caps of the read.
// Private to the printer library.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "printer/printer_reader.h"
#include "printer/reader_drawing.h"
#include "printer/reader_drawing_text.h"
#include "printer/reader_support.h"
#include "render/mono_bitmap.h"

namespace kamuro::reading {

class LabelLines {
public:
    // Labels past the first `keptImages` keep their size and lose their
    // dots once drawn (see readTsplEzplFile).
    LabelLines(std::string_view bytes, int dotsPerMm, ReadDepth depth, std::size_t keptImages = kAllImages);

    // The next line: up to the next LF, less one CR at its end; nothing at
    // the end of the file. `start` gets the line's offset in the file.
    std::optional<std::string_view> nextLine(std::size_t* start = nullptr);
    std::string_view bytes() const { return m_bytes; }
    // Where the line after the last one read begins.
    std::size_t nextLineStart() const { return m_pos; }

    // rowBytes x rows bytes from `dataStart` drawn at (x, y), their 0 bits
    // black; reading goes on after the line end that follows them.
    void inlineBitmap(std::size_t dataStart, std::int64_t x, std::int64_t y, std::int64_t rowBytes, std::int64_t rows);

    // The bytes of a command's data counted in the file, `count` of them
    // from `start` (fewer at the file's end); reading goes on after the
    // line end that follows them.
    std::string_view takeCounted(std::size_t start, std::int64_t count);

    // The dots of the w x h rectangle at (x, y) (label dots) that lie on the
    // label, inked: a hostile size costs no more than the label.
    void rectangle(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, Ink ink);

    // The field of a text (reader_drawing_text.h); an outline measures the
    // text and makes the field blank, charged alike, without drawing glyphs.
    MonoBitmap textField(std::string_view utf8, const TextCell& cell);

    // The label size in force; an image made later takes it.
    void setWidthMm(double mm) { m_widthMm = mm; }
    void setLengthMm(double mm) { m_lengthMm = mm; }
    int dotsPerMm() const { return m_dotsPerMm; }

    // The image of the label being drawn, made white from the size in force
    // at the first command that draws.
    MonoBitmap& currentImage();
    // No current image (TSPL "CLS", EZPL "^L", a new size).
    void dropImage() { m_image.reset(); }
    // An outline reads every command and draws nothing.
    bool draws() const { return m_depth == ReadDepth::Images; }
    // The current image (a white one when there is none) joins the labels.
    void endLabel();
    std::size_t labelCount() const { return m_out.labels.size(); }

    std::vector<int>& copies() { return m_copies; }
    std::vector<LeftOutCommand>& leftOut() { return m_out.leftOut; }
    ReadBudget& budget() { return m_budget; }

    // The labels read, each with its copies (filled up with 1 and cut to the
    // labels); fails with "no_labels" when there is none.
    PrinterFileContents finish(PrinterLanguage lang);

private:
    std::int64_t sizeDots(double mm) const;

    std::string_view m_bytes;
    int m_dotsPerMm;
    ReadDepth m_depth;
    std::size_t m_keptImages;
    std::size_t m_pos = 0;
    double m_widthMm = 0, m_lengthMm = 0;
    std::optional<MonoBitmap> m_image;
    std::vector<int> m_copies;
    PrinterFileContents m_out;
    ReadBudget m_budget;
};

// The frame of `frame` moved to where its local dot (u, v) lands: how a
// field is placed against an anchor along its own axes.
Frame frameAt(Frame frame, std::int64_t u, std::int64_t v);

// The readers of each language, from the first line of `lines`.
PrinterFileContents readTsplFile(LabelLines lines);
PrinterFileContents readEzplFile(LabelLines lines);

} // namespace kamuro::reading
