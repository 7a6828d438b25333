// Text fields: the label fonts' outlines scaled into a character cell and
// filled under the non-zero rule, as the label raster fills its texts.
//
// A proportional text with the face's own proportions goes straight into the
// fill's crossings (the raster's fast path); a stretched or monospace one
// takes its outline polygons and maps their points itself.

#include "printer/reader_drawing_text.h"

#include <algorithm>
#include <cmath>

#include "printer/printer_reader.h"
#include "printer/reader_drawing.h"
#include "render/font_subset.h"
#include "render/fonts.h"
#include "render/limits.h"
#include "render/polygon_fill.h"

namespace kamuro::reading {

namespace {

// Ascent and descent of a face in font units, the height a cell holds.
struct CellMetrics {
    double upem = 0;
    double ascent = 0;
    double depth = 0; // ascent + descent
};

CellMetrics metricsOf(std::span<const std::uint8_t> face, const char* name)
{
    const FaceMetrics m = faceMetrics(face, name);
    return {static_cast<double>(m.unitsPerEm), static_cast<double>(m.ascender),
            static_cast<double>(m.ascender - m.descender)};
}

// The two faces' metrics, read once: immutable afterwards, so any thread may
// use them (a static's first initialisation is itself thread-safe).
const CellMetrics& cellMetrics(bool bold)
{
    static const CellMetrics regular = metricsOf(loadLabelFonts().raw.regular, "DejaVuSans.ttf");
    static const CellMetrics boldFace = metricsOf(loadLabelFonts().raw.bold, "DejaVuSans-Bold.ttf");
    return bold ? boldFace : regular;
}

// How a cell scales its face: the em in dots, the baseline from the top, and
// the horizontal stretch of a proportional text.
struct CellScale {
    double em;
    double baseline;
    double stretch;
};

CellScale scaleOf(const TextCell& cell)
{
    const CellMetrics& m = cellMetrics(cell.bold);
    const auto height = static_cast<double>(cell.height);
    const double em = height * m.upem / m.depth;
    const double stretch = cell.width > 0 ? static_cast<double>(cell.width) / height : 1.0;
    return {em, em * m.ascent / m.upem, stretch};
}

// The length in bytes of the UTF-8 character at the start of `text` (an
// invalid lead byte is one character of its own).
std::size_t characterLength(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t n = 1;
    if (lead >= 0xF0)
        n = 4;
    else if (lead >= 0xE0)
        n = 3;
    else if (lead >= 0xC0)
        n = 2;
    n = std::min(n, text.size());
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return i;
    return n;
}

template <class Visit>
void forEachCharacter(std::string_view text, Visit visit)
{
    while (!text.empty()) {
        const std::size_t n = characterLength(text);
        visit(text.substr(0, n));
        text.remove_prefix(n);
    }
}

std::size_t characterCount(std::string_view text)
{
    std::size_t count = 0;
    forEachCharacter(text, [&](std::string_view) { ++count; });
    return count;
}

// The monospace cell width: the cell's own, or the face's "0".
double monoWidth(const LabelFonts& fonts, const TextCell& cell, const CellScale& scale)
{
    return cell.width > 0 ? static_cast<double>(cell.width) : measureText(fonts, "0", scale.em, cell.bold);
}

// One run of text outlined at pen x0 (dots), stretched across by `stretch`.
void outlineRun(const LabelFonts& fonts, std::string_view text, const TextCell& cell, const CellScale& scale,
                double x0, double stretch, ScanCrossings& out)
{
    TextPrim prim;
    prim.s = std::string(text);
    prim.size = scale.em;
    prim.bold = cell.bold;
    if (stretch == 1.0) {
        // Label millimetres taken as dots, y up from the baseline.
        prim.x = x0;
        appendTextOutline(fonts, prim, LabelToDots{1.0, scale.baseline}, limits::kMaxDrawingPoints, out);
        return;
    }
    for (const Polygon& polygon : textOutline(fonts, prim)) {
        for (const Point& p : polygon) out.point({x0 + p.x * stretch, scale.baseline - p.y});
        out.close();
    }
}

// Each character centred in its cell, narrowed where its advance at the
// cell's stretch would overflow the cell.
void outlineMonospace(const LabelFonts& fonts, std::string_view text, const TextCell& cell, const CellScale& scale,
                      ScanCrossings& out)
{
    const double width = monoWidth(fonts, cell, scale);
    const double zero = measureText(fonts, "0", scale.em, cell.bold);
    const double stretch = zero > 0 ? width / zero : 1.0;
    double pen = 0;
    forEachCharacter(text, [&](std::string_view character) {
        if (pen >= out.width()) return;
        const double advance = measureText(fonts, character, scale.em, cell.bold);
        const double k = advance * stretch > width ? width / advance : stretch;
        outlineRun(fonts, character, cell, scale, pen + (width - advance * k) / 2, k, out);
        pen += width;
    });
}

// The longest start of `text` whose advance stays within `limit` dots.
std::string_view prefixWithin(std::string_view text, const TextCell& cell, double limit)
{
    double pen = 0;
    std::size_t used = 0;
    forEachCharacter(text, [&](std::string_view character) {
        if (pen > limit) return;
        pen += textWidth(character, cell);
        if (pen <= limit) used += character.size();
    });
    return text.substr(0, used);
}

} // namespace

double textWidth(std::string_view utf8, const TextCell& cell)
{
    if (cell.height < 1 || utf8.empty()) return 0;
    const LabelFonts& fonts = loadLabelFonts();
    const CellScale scale = scaleOf(cell);
    if (cell.monospace) return static_cast<double>(characterCount(utf8)) * monoWidth(fonts, cell, scale);
    return measureText(fonts, utf8, scale.em, cell.bold) * scale.stretch;
}

double textBaseline(const TextCell& cell) { return cell.height < 1 ? 0 : scaleOf(cell).baseline; }

namespace {

// The part of a text that textField draws, and its width in whole dots.
std::string_view drawnPart(std::string_view utf8, const TextCell& cell, double& width)
{
    width = std::ceil(textWidth(utf8, cell));
    // No label is wider than kMaxSide: what starts beyond it is never seen.
    const auto widest = static_cast<double>(reader_limits::kMaxSide);
    if (width > widest) {
        utf8 = prefixWithin(utf8, cell, widest);
        width = std::ceil(textWidth(utf8, cell));
    }
    return utf8;
}

} // namespace

std::int64_t textFieldWidth(std::string_view utf8, const TextCell& cell)
{
    if (cell.height < 1 || utf8.empty()) return 0;
    double width = 0;
    drawnPart(utf8, cell, width);
    return static_cast<std::int64_t>(width);
}

MonoBitmap textField(std::string_view utf8, const TextCell& cell, ReadBudget& budget)
{
    if (cell.height < 1 || utf8.empty()) return {};
    double width = 0;
    utf8 = drawnPart(utf8, cell, width);
    MonoBitmap field = fieldImage(static_cast<std::int64_t>(width), cell.height, budget);
    if (field.w == 0) return field;
    const LabelFonts& fonts = loadLabelFonts();
    const CellScale scale = scaleOf(cell);
    ScanCrossings crossings(field.w, field.h);
    if (cell.monospace)
        outlineMonospace(fonts, utf8, cell, scale, crossings);
    else
        outlineRun(fonts, utf8, cell, scale, 0, scale.stretch, crossings);
    fillPolygons(field, crossings);
    return field;
}

std::vector<std::string> wrapLines(std::string_view utf8, double maxWidth, const TextCell& cell, int maxLines)
{
    std::vector<std::string> lines;
    const auto full = [&] { return static_cast<int>(lines.size()) >= maxLines; };
    const double space = textWidth(" ", cell);
    std::string line;
    double lineWidth = 0;
    auto endLine = [&] {
        if (!full()) lines.push_back(std::move(line));
        line.clear();
        lineWidth = 0;
    };
    auto addWord = [&](std::string_view word) {
        const double width = textWidth(word, cell);
        if (!line.empty() && lineWidth + space + width <= maxWidth) {
            line += ' ';
            line += word;
            lineWidth += space + width;
            return;
        }
        if (!line.empty()) endLine();
        // A word wider than the line: as many characters as fit on each line,
        // at least one so that every line takes some.
        while (textWidth(word, cell) > maxWidth && !full()) {
            std::string_view piece = prefixWithin(word, cell, maxWidth);
            if (piece.empty()) piece = word.substr(0, characterLength(word));
            line = std::string(piece);
            endLine();
            word.remove_prefix(piece.size());
        }
        line = std::string(word);
        lineWidth = textWidth(word, cell);
    };
    while (!utf8.empty() && !full()) {
        const std::size_t end = std::min(utf8.find('\n'), utf8.size());
        std::string_view paragraph = utf8.substr(0, end);
        const std::size_t before = lines.size();
        while (!paragraph.empty() && !full()) {
            const std::size_t cut = std::min(paragraph.find(' '), paragraph.size());
            if (cut > 0) addWord(paragraph.substr(0, cut));
            paragraph.remove_prefix(std::min(cut + 1, paragraph.size()));
        }
        // An empty paragraph is an empty line; a cut word may have ended the last one.
        if (!line.empty() || lines.size() == before) endLine();
        if (end == utf8.size()) break;
        utf8.remove_prefix(end + 1);
    }
    return lines;
}

} // namespace kamuro::reading
