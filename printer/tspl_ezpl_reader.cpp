// TSPL and EZPL read back, line by line. A line runs up to the next LF and
// loses one CR at its end; inline bitmaps are the exception, their bytes
// are counted in the file and may hold any byte, LF included.
//
// Sizes are in millimetres; an image is made (white) from the size in force
// when the first command of a label draws, at round(mm x dots per mm), halves
// up. "PRINT" (TSPL) and "E" (EZPL) end a label, making a white image when
// nothing was drawn. The commands of each language are read in
// tspl_reader.cpp and ezpl_reader.cpp.
//
// Caps (reader_limits): a size beyond 32,000 dots a side or 64 million dots
// fails the file when its image would be made; labels, the dots of every
// image made (also one that "CLS" or "^L" drops unprinted) and the drawing
// are counted in a ReadBudget. Inline bitmaps are drawn only where
// they meet the label, whatever size they claim.

#include <algorithm>

#include "core/failure.h"
#include "core/text.h"
#include "printer/printer_reader.h"
#include "printer/reader_support.h"
#include "printer/tspl_ezpl_lines.h"

namespace kamuro {

namespace reading {

Frame frameAt(Frame frame, std::int64_t u, std::int64_t v)
{
    switch (frame.turn) {
    case Turn::Right: return {satAdd(frame.x, satMul(v, -1)), satAdd(frame.y, u), frame.turn};
    case Turn::Inverted: return {satAdd(frame.x, satMul(u, -1)), satAdd(frame.y, satMul(v, -1)), frame.turn};
    case Turn::Left: return {satAdd(frame.x, v), satAdd(frame.y, satMul(u, -1)), frame.turn};
    case Turn::None: break;
    }
    return {satAdd(frame.x, u), satAdd(frame.y, v), frame.turn};
}

LabelLines::LabelLines(std::string_view bytes, int dotsPerMm, ReadDepth depth, std::size_t keptImages)
    : m_bytes(bytes), m_dotsPerMm(dotsPerMm), m_depth(depth), m_keptImages(keptImages)
{
}

std::optional<std::string_view> LabelLines::nextLine(std::size_t* start)
{
    if (m_pos >= m_bytes.size()) return std::nullopt;
    const std::size_t first = m_pos;
    const std::size_t lf = m_bytes.find('\n', first);
    const std::size_t end = lf == std::string_view::npos ? m_bytes.size() : lf;
    m_pos = lf == std::string_view::npos ? m_bytes.size() : lf + 1;
    std::string_view line = m_bytes.substr(first, end - first);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (start) *start = first;
    return line;
}

// rowBytes x rows bytes from `dataStart` drawn at (x, y); reading goes on
// after the line end that follows them.
void LabelLines::inlineBitmap(std::size_t dataStart, std::int64_t x, std::int64_t y, std::int64_t rowBytes,
                              std::int64_t rows)
{
    std::int64_t declared = rowBytes > 0 && rows > 0 ? satMul(rowBytes, rows) : 0;
    std::size_t available = m_bytes.size() - std::min(dataStart, m_bytes.size());
    std::size_t taken = static_cast<std::uint64_t>(declared) < available ? static_cast<std::size_t>(declared)
                                                                         : available;
    MonoBitmap& image = currentImage();
    m_budget.chargeDrawing(clippedArea(image, x, y, satMul(rowBytes, 8), rows));
    if (draws())
        blitInvertedClipped(image, m_bytes.substr(std::min(dataStart, m_bytes.size()), taken), x, y, rowBytes, rows);
    std::size_t after = std::min(dataStart, m_bytes.size()) + taken;
    std::size_t lf = m_bytes.find('\n', after);
    m_pos = lf == std::string_view::npos ? m_bytes.size() : lf + 1;
}

std::string_view LabelLines::takeCounted(std::size_t start, std::int64_t count)
{
    start = std::min(start, m_bytes.size());
    const std::size_t available = m_bytes.size() - start;
    const std::size_t taken = count > 0 && static_cast<std::uint64_t>(count) < available
                                  ? static_cast<std::size_t>(count)
                                  : (count > 0 ? available : 0);
    const std::size_t lf = m_bytes.find('\n', start + taken);
    m_pos = lf == std::string_view::npos ? m_bytes.size() : lf + 1;
    return m_bytes.substr(start, taken);
}

void LabelLines::rectangle(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, Ink ink)
{
    MonoBitmap& label = currentImage();
    const std::int64_t left = std::max<std::int64_t>(x, 0), top = std::max<std::int64_t>(y, 0);
    const std::int64_t right = std::min<std::int64_t>(satAdd(x, w), label.w);
    const std::int64_t bottom = std::min<std::int64_t>(satAdd(y, h), label.h);
    if (left >= right || top >= bottom) return;
    const std::int64_t cw = right - left, ch = bottom - top;
    const MonoBitmap field = boxField(cw, ch, std::min(cw, ch), 0, m_budget);
    layDown(label, field, {left, top, Turn::None}, ink, m_budget);
}

MonoBitmap LabelLines::textField(std::string_view utf8, const TextCell& cell)
{
    if (!utf8.empty()) m_budget.countText();
    if (draws()) return reading::textField(utf8, cell, m_budget);
    if (utf8.empty() || cell.height < 1) return {};
    return fieldImage(textFieldWidth(utf8, cell), cell.height, m_budget);
}

std::int64_t LabelLines::sizeDots(double mm) const
{
    double dots = roundHalfUp(mm * m_dotsPerMm);
    // Anything past the cap fails in makeImage; keep the cast defined.
    if (!(dots < 1e15)) return static_cast<std::int64_t>(1e15);
    return static_cast<std::int64_t>(dots);
}

MonoBitmap& LabelLines::currentImage()
{
    if (!m_image) {
        std::int64_t w = sizeDots(m_widthMm), h = sizeDots(m_lengthMm);
        m_budget.makeImage(w, h);
        m_image.emplace(labelImage(w, h, m_depth));
    }
    return *m_image;
}

void LabelLines::endLabel()
{
    MonoBitmap& image = currentImage();
    m_budget.addLabel();
    m_out.labels.push_back(std::move(image));
    dropImagePast(m_out.labels, m_keptImages);
    m_image.reset();
}

PrinterFileContents LabelLines::finish(PrinterLanguage lang)
{
    if (m_out.labels.empty()) throw Failure("no_labels");
    m_copies.resize(m_out.labels.size(), 1);
    m_out.copies = std::move(m_copies);
    m_out.lang = lang;
    m_out.printerFonts = m_budget.hadText();
    return std::move(m_out);
}

} // namespace reading

PrinterFileContents readTsplEzplFile(std::string_view bytes, PrinterLanguage lang, int dotsPerMm, ReadDepth depth,
                                     std::size_t keptImages)
{
    if (lang == PrinterLanguage::Zpl) throw Failure("not_a_printer_file");
    reading::LabelLines lines(bytes, dotsPerMm, depth, keptImages);
    if (lang == PrinterLanguage::Ezpl) return reading::readEzplFile(std::move(lines));
    return reading::readTsplFile(std::move(lines));
}

} // namespace kamuro
