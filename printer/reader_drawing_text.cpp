// Text fields: the label fonts' outlines scaled into a character cell and
// filled under the non-zero rule, as the label raster fills its texts.
//
// A text is drawn glyph by glyph (cluster by cluster), each glyph from a
// small per-thread cache or filled on its own and kept there, then copied
// into the field at its pen position rounded to a whole dot.

#include "printer/reader_drawing_text.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>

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

// How a cell scales its face: the em and a font unit in dots, the baseline
// from the top, and the horizontal stretch of a proportional text.
struct CellScale {
    double em;
    double unit;
    double baseline;
    double stretch;
};

// A cell wider than any label draws as one that wide: its glyphs would be
// cut to the field anyway, and their images stay bounded by the field's.
TextCell boundedCell(TextCell cell)
{
    cell.width = std::clamp<std::int64_t>(cell.width, 0, reader_limits::kMaxSide);
    return cell;
}

CellScale scaleOf(const TextCell& cell)
{
    const CellMetrics& m = cellMetrics(cell.bold);
    const auto height = static_cast<double>(cell.height);
    const double em = height * m.upem / m.depth;
    const double stretch = cell.width > 0 ? static_cast<double>(cell.width) / height : 1.0;
    return {em, em / m.upem, em * m.ascent / m.upem, stretch};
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

// What a text is drawn from: its clusters (a character with the marks that
// join it, or a ligature), each with its characters and its advance in font
// units, in visual order.
struct Cluster {
    std::string text;
    double advance = 0;
};

std::vector<Cluster> clustersOf(const LabelFonts& fonts, std::string_view text, bool bold)
{
    std::vector<Cluster> clusters;
    for (ShapedGlyph& glyph : shapeText(fonts, text, bold)) {
        if (!glyph.text.empty() || clusters.empty()) clusters.push_back({std::move(glyph.text), 0});
        clusters.back().advance += glyph.advance;
    }
    return clusters;
}

// The monospace cell width: the cell's own, or the face's "0".
double monoWidth(const LabelFonts& fonts, const TextCell& cell, const CellScale& scale)
{
    return cell.width > 0 ? static_cast<double>(cell.width) : measureText(fonts, "0", scale.em, cell.bold);
}

// Room left and right of a proportional glyph's advance for the parts of it
// that reach beyond ("j"'s hook, "f"'s arm: a tenth of an em at most).
int glyphMargin(const TextCell& cell) { return static_cast<int>((std::max(cell.width, cell.height) + 7) / 8); }

// One cluster outlined at pen x0 (dots), stretched across by `stretch`.
void outlineCluster(const LabelFonts& fonts, const std::string& text, const TextCell& cell, const CellScale& scale,
                    double x0, double stretch, ScanCrossings& out)
{
    TextPrim prim;
    prim.s = text;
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

// A cluster drawn on its own: for a proportional cell with its pen at
// glyphMargin, its advance rounded up and a margin on either side; for a
// monospace one its cell, the glyph centred and narrowed where its advance
// at the cell's stretch would overflow the cell.
MonoBitmap glyphImage(const LabelFonts& fonts, const Cluster& cluster, const TextCell& cell, const CellScale& scale,
                      ReadBudget& budget)
{
    const double advance = cluster.advance * scale.unit;
    double x0 = 0, stretch = scale.stretch;
    int width = 0;
    if (cell.monospace) {
        const double cellWidth = monoWidth(fonts, cell, scale);
        const double zero = measureText(fonts, "0", scale.em, cell.bold);
        stretch = zero > 0 ? cellWidth / zero : 1.0;
        if (advance * stretch > cellWidth) stretch = cellWidth / advance;
        x0 = (cellWidth - advance * stretch) / 2;
        width = static_cast<int>(std::ceil(cellWidth));
    } else {
        const int margin = glyphMargin(cell);
        x0 = margin;
        width = static_cast<int>(std::ceil(advance * stretch)) + 2 * margin;
    }
    MonoBitmap glyph = fieldImage(width, cell.height, budget);
    ScanCrossings crossings(glyph.w, glyph.h);
    outlineCluster(fonts, cluster.text, cell, scale, x0, stretch, crossings);
    fillPolygons(glyph, crossings);
    return glyph;
}

// A glyph's black dots cut to their bounding box, and where that box lies
// in the glyph's image: copying it touches no white margin.
struct InkedGlyph {
    MonoBitmap dots;
    int left = 0, top = 0;
};

InkedGlyph trimmed(const MonoBitmap& glyph)
{
    // The rows with dots, and every row's bytes ORed into one: its first and
    // last set bits are the box's sides.
    int y0 = glyph.h, y1 = -1;
    std::vector<std::uint8_t> columns(static_cast<std::size_t>(glyph.row), 0);
    for (int y = 0; y < glyph.h; ++y) {
        const std::uint8_t* line = glyph.data.data() + static_cast<std::size_t>(y) * glyph.row;
        std::uint8_t any = 0;
        for (int b = 0; b < glyph.row; ++b) {
            columns[static_cast<std::size_t>(b)] |= line[b];
            any |= line[b];
        }
        if (any != 0) y0 = std::min(y0, y), y1 = y;
    }
    int x0 = glyph.w, x1 = -1;
    for (int b = 0; b < glyph.row; ++b) {
        const unsigned byte = columns[static_cast<std::size_t>(b)];
        if (byte == 0) continue;
        if (x1 < 0) x0 = b * 8 + std::countl_zero(static_cast<std::uint8_t>(byte));
        x1 = b * 8 + 7 - std::countr_zero(byte);
    }
    InkedGlyph inked;
    if (x1 < x0) return inked; // a space: nothing to copy
    inked.dots = MonoBitmap(x1 - x0 + 1, y1 - y0 + 1);
    inked.left = x0;
    inked.top = y0;
    ReadBudget copy; // within the glyph, charged when it was drawn
    layDown(inked.dots, glyph, {-x0, -y0, Turn::None}, Ink::Black, copy);
    return inked;
}

// The glyphs drawn lately on this thread, by cluster and cell: a printer
// font's characters repeat from field to field, and drawing one is far
// dearer than copying it. Bounded: small glyphs only, and the whole cache is
// dropped when it outgrows kMaxBytes.
class GlyphCache {
public:
    // The glyph of `cluster`, drawn (and charged to `budget`) unless known.
    const InkedGlyph& glyph(const LabelFonts& fonts, const Cluster& cluster, const TextCell& cell,
                            const CellScale& scale, ReadBudget& budget)
    {
        std::string key = cluster.text;
        for (std::int64_t n : {cell.height, cell.width, std::int64_t{cell.monospace}, std::int64_t{cell.bold}})
            key.append(reinterpret_cast<const char*>(&n), sizeof n);
        if (const auto known = m_glyphs.find(key); known != m_glyphs.end()) return known->second;
        const MonoBitmap drawn = glyphImage(fonts, cluster, cell, scale, budget);
        if (drawn.data.size() > kMaxGlyphBytes) {
            m_uncached = trimmed(drawn);
            return m_uncached;
        }
        InkedGlyph inked = trimmed(drawn);
        const std::size_t bytes = inked.dots.data.size() + key.size() + kEntryBytes;
        if (m_bytes + bytes > kMaxBytes) {
            m_glyphs.clear();
            m_bytes = 0;
        }
        m_bytes += bytes;
        return m_glyphs.emplace(std::move(key), std::move(inked)).first->second;
    }

private:
    static constexpr std::size_t kMaxGlyphBytes = 16 * 1024;
    static constexpr std::size_t kMaxBytes = 2 * 1024 * 1024;
    static constexpr std::size_t kEntryBytes = 128; // a map node, roughly
    std::unordered_map<std::string, InkedGlyph> m_glyphs;
    std::size_t m_bytes = 0;
    InkedGlyph m_uncached; // the last glyph too large to keep
};

GlyphCache& glyphCache()
{
    thread_local GlyphCache cache;
    return cache;
}

// Greedy line breaking, word by word; each word is measured once and each
// character of a word wider than the line once, so a hostile block costs
// time in proportion to its text.
class LineBreaker {
public:
    LineBreaker(double maxWidth, const TextCell& cell, int maxLines)
        : m_maxWidth(maxWidth), m_cell(cell), m_maxLines(maxLines), m_space(textWidth(" ", cell))
    {
    }

    bool full() const { return static_cast<int>(m_lines.size()) >= m_maxLines; }

    // The words of one line of the text (its "\n" taken off); runs of
    // spaces break like one. An empty paragraph is an empty line.
    void paragraph(std::string_view text)
    {
        const std::size_t before = m_lines.size();
        while (!text.empty() && !full()) {
            const std::size_t cut = std::min(text.find(' '), text.size());
            if (cut > 0) word(text.substr(0, cut));
            text.remove_prefix(std::min(cut + 1, text.size()));
        }
        if (!m_line.empty() || m_lines.size() == before) endLine();
    }

    std::vector<std::string> take() { return std::move(m_lines); }

private:
    void word(std::string_view word)
    {
        const double width = textWidth(word, m_cell);
        if (!m_line.empty() && m_lineWidth + m_space + width <= m_maxWidth) {
            m_line += ' ';
            m_line += word;
            m_lineWidth += m_space + width;
            return;
        }
        if (!m_line.empty()) endLine();
        if (width <= m_maxWidth) {
            m_line = std::string(word);
            m_lineWidth = width;
            return;
        }
        cutWord(word);
    }

    // A word wider than the line: as many characters as fit on each line, at
    // least one so that every line takes some; the rest starts a new line.
    void cutWord(std::string_view word)
    {
        std::size_t from = 0, at = 0;
        double pen = 0;
        forEachCharacter(word, [&](std::string_view character) {
            if (full()) return;
            const double width = textWidth(character, m_cell);
            if (pen + width > m_maxWidth && at > from) {
                m_line = std::string(word.substr(from, at - from));
                endLine();
                from = at;
                pen = 0;
            }
            pen += width;
            at += character.size();
        });
        m_line = std::string(word.substr(from, at - from));
        m_lineWidth = pen;
    }

    void endLine()
    {
        if (!full()) m_lines.push_back(std::move(m_line));
        m_line.clear();
        m_lineWidth = 0;
    }

    const double m_maxWidth;
    const TextCell m_cell;
    const int m_maxLines;
    const double m_space;
    std::vector<std::string> m_lines;
    std::string m_line;
    double m_lineWidth = 0;
};

} // namespace

double textWidth(std::string_view utf8, const TextCell& given)
{
    const TextCell cell = boundedCell(given);
    if (cell.height < 1 || utf8.empty()) return 0;
    const LabelFonts& fonts = loadLabelFonts();
    const CellScale scale = scaleOf(cell);
    if (cell.monospace)
        return static_cast<double>(clustersOf(fonts, utf8, cell.bold).size()) * monoWidth(fonts, cell, scale);
    return measureText(fonts, utf8, scale.em, cell.bold) * scale.stretch;
}

namespace {

// The advance of one cluster in dots: the cell's width when monospace.
double clusterAdvance(const Cluster& cluster, const CellScale& scale, double cellWidth)
{
    return cellWidth > 0 ? cellWidth : cluster.advance * scale.unit * scale.stretch;
}

// The width of the field that holds `clusters`: their advances in whole
// dots, at most kMaxSide (no label is wider: what starts beyond is never seen).
double fieldWidthOf(const std::vector<Cluster>& clusters, const CellScale& scale, double cellWidth)
{
    double width = 0;
    for (const Cluster& cluster : clusters) width += clusterAdvance(cluster, scale, cellWidth);
    return std::min(std::ceil(width), static_cast<double>(reader_limits::kMaxSide));
}

} // namespace

std::int64_t textFieldWidth(std::string_view utf8, const TextCell& given)
{
    const TextCell cell = boundedCell(given);
    if (cell.height < 1 || utf8.empty()) return 0;
    const LabelFonts& fonts = loadLabelFonts();
    const CellScale scale = scaleOf(cell);
    const double cellWidth = cell.monospace ? monoWidth(fonts, cell, scale) : 0;
    return static_cast<std::int64_t>(fieldWidthOf(clustersOf(fonts, utf8, cell.bold), scale, cellWidth));
}

std::int64_t textBaseline(const TextCell& cell)
{
    if (cell.height < 1) return 0;
    return std::llround(scaleOf(boundedCell(cell)).baseline);
}

MonoBitmap textField(std::string_view utf8, const TextCell& given, ReadBudget& budget)
{
    const TextCell cell = boundedCell(given);
    if (cell.height < 1 || utf8.empty()) return {};
    const LabelFonts& fonts = loadLabelFonts();
    const CellScale scale = scaleOf(cell);
    const std::vector<Cluster> clusters = clustersOf(fonts, utf8, cell.bold);
    const double cellWidth = cell.monospace ? monoWidth(fonts, cell, scale) : 0;
    const double width = fieldWidthOf(clusters, scale, cellWidth);
    MonoBitmap field = fieldImage(static_cast<std::int64_t>(width), cell.height, budget);
    const int margin = cell.monospace ? 0 : glyphMargin(cell);
    GlyphCache& cache = glyphCache();
    // Each glyph starts on a whole dot, as a printer's font places them: the
    // pen is rounded where each glyph starts, so widths do not add up errors.
    ReadBudget inField; // copying a glyph touches dots of the field, charged already
    double pen = 0;
    for (const Cluster& cluster : clusters) {
        if (pen >= field.w) break;
        const InkedGlyph& glyph = cache.glyph(fonts, cluster, cell, scale, budget);
        const std::int64_t left = std::lround(pen) - margin + glyph.left;
        layDown(field, glyph.dots, {left, glyph.top, Turn::None}, Ink::Black, inField);
        pen += clusterAdvance(cluster, scale, cellWidth);
    }
    return field;
}

std::vector<std::string> wrapLines(std::string_view utf8, double maxWidth, const TextCell& cell, int maxLines)
{
    LineBreaker breaker(maxWidth, cell, maxLines);
    while (!utf8.empty() && !breaker.full()) {
        const std::size_t end = std::min(utf8.find('\n'), utf8.size());
        breaker.paragraph(utf8.substr(0, end));
        if (end == utf8.size()) break;
        utf8.remove_prefix(end + 1);
    }
    return breaker.take();
}

} // namespace kamuro::reading
