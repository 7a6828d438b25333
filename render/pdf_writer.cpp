#include "pdf_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "failure.h"
#include "font_subset.h"
#include "text.h"

namespace kamuro {

namespace {

constexpr double kPtPerMm = 72.0 / 25.4;

// A4 tiling, mm.
constexpr double kSheetW = 210, kSheetH = 297, kSheetMargin = 8, kCellGap = 2;

constexpr double kDefaultOutlineMm = 0.2;
constexpr double kFillOverlapMm = 0.01;   // closes hairline seams between modules
constexpr double kDashOnMm = 0.8, kDashOffMm = 0.6;
// Four cubic arcs approximate a circle within 0.03 % of its radius.
constexpr double kArcKappa = 0.5522847498307936;

// Coordinates beyond this (mm or pt) lie far off any sheet; clamping keeps
// every number in the plain decimal form that all readers accept.
constexpr double kMaxCoordinate = 1.0e7;

// Object numbers fixed before anything is written; fonts and pages follow.
constexpr int kCatalogId = 1, kPagesId = 2, kResourcesId = 3, kInfoId = 4;

// Up to three decimals, trailing zeros and a leading zero dropped:
// 164.4094 -> "164.409", 0.5 -> ".5", -0.0001 -> "0". Content streams are
// mostly numbers, so this form keeps them small.
void appendNumber(std::string& out, double value)
{
    if (!std::isfinite(value)) value = 0;
    value = std::clamp(value, -kMaxCoordinate, kMaxCoordinate);
    long long scaled = std::llround(value * 1000);
    if (scaled < 0) {
        out += '-';
        scaled = -scaled;
    }
    const long long whole = scaled / 1000;
    long long fraction = scaled % 1000;
    char buffer[24];
    if (whole != 0 || fraction == 0) {
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, whole).ptr;
        out.append(buffer, end);
    }
    if (fraction == 0) return;
    int digits = 3;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --digits;
    }
    out += '.';
    for (int i = digits - 1; i >= 0; --i) {
        buffer[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    out.append(buffer, static_cast<std::size_t>(digits));
}

std::string numberString(double value)
{
    std::string text;
    appendNumber(text, value);
    return text;
}

std::string deflate(std::string_view data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    const int status = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                                 reinterpret_cast<const Bytef*>(data.data()),
                                 static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION);
    if (status != Z_OK) throw Failure("pdf: out of memory compressing a stream");
    out.resize(size);
    return out;
}

void appendHex4(std::string& out, unsigned value)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    out += kDigits[(value >> 12) & 15];
    out += kDigits[(value >> 8) & 15];
    out += kDigits[(value >> 4) & 15];
    out += kDigits[value & 15];
}

// A text string of the document information: literal when it is printable
// ASCII, else UTF-16BE with a byte order mark, as hex.
std::string pdfTextString(std::string_view text)
{
    const bool plain = std::all_of(text.begin(), text.end(),
                                   [](char c) { return c >= 0x20 && c <= 0x7E; });
    std::string out;
    if (plain) {
        out += '(';
        for (char c : text) {
            if (c == '(' || c == ')' || c == '\\') out += '\\';
            out += c;
        }
        out += ')';
        return out;
    }
    out = "<feff";
    for (char16_t unit : toUtf16(text)) appendHex4(out, unit);
    out += '>';
    return out;
}

// The numbered objects of one document and the cross-reference table that
// finds them. Objects may be written in any order; each is written once.
class PdfObjects {
public:
    PdfObjects()
    {
        // The second line's high bytes mark the file as binary for transfers.
        m_out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
        m_offsets.resize(kInfoId + 1, 0);
    }

    int reserve()
    {
        m_offsets.push_back(0);
        return static_cast<int>(m_offsets.size() - 1);
    }

    void dictionary(int id, std::string_view dict)
    {
        begin(id);
        m_out += dict;
        m_out += "\nendobj\n";
    }

    // A stream whose data is Flate-compressed here; `extra` adds dictionary
    // entries (such as /Length1).
    void stream(int id, std::string_view data, std::string_view extra = {})
    {
        const std::string packed = deflate(data);
        begin(id);
        m_out += "<</Length ";
        m_out += std::to_string(packed.size());
        m_out += "/Filter/FlateDecode";
        m_out += extra;
        m_out += ">>\nstream\n";
        m_out += packed;
        m_out += "\nendstream\nendobj\n";
    }

    std::string finish()
    {
        const std::size_t xref = m_out.size();
        m_out += "xref\n0 " + std::to_string(m_offsets.size()) + "\n0000000000 65535 f \n";
        char entry[24];
        for (std::size_t id = 1; id < m_offsets.size(); ++id) {
            std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", m_offsets[id]);
            m_out += entry;
        }
        m_out += "trailer\n<</Size " + std::to_string(m_offsets.size()) + "/Root " +
                 std::to_string(kCatalogId) + " 0 R/Info " + std::to_string(kInfoId) +
                 " 0 R>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
        return std::move(m_out);
    }

private:
    void begin(int id)
    {
        m_offsets[static_cast<std::size_t>(id)] = m_out.size();
        m_out += std::to_string(id);
        m_out += " 0 obj\n";
    }

    std::string m_out;
    std::vector<std::size_t> m_offsets;  // by object number; 0 is the free head
};

std::string ref(int id) { return std::to_string(id) + " 0 R"; }

// One embedded face: the glyphs the document shows, with their advances and
// the characters each stands for (for the ToUnicode map).
struct FaceUse {
    bool bold = false;
    const char* fileName = "";
    const char* resourceName = "";
    int fontId = 0;                    // the Type0 font; 0 while unused
    std::vector<std::int32_t> advance; // by glyph id; -1 = not shown
    std::vector<std::string> text;     // by glyph id

    void add(const ShapedGlyph& glyph)
    {
        if (glyph.glyph >= advance.size()) {
            advance.resize(glyph.glyph + 1, -1);
            text.resize(glyph.glyph + 1);
        }
        advance[glyph.glyph] = glyph.advance;
        // A glyph keeps the first characters it stood for; glyph 0 stands
        // for any missing character, so it maps to none.
        if (text[glyph.glyph].empty() && glyph.glyph != 0) text[glyph.glyph] = glyph.text;
    }

    std::vector<std::uint32_t> glyphs() const
    {
        std::vector<std::uint32_t> ids;
        for (std::size_t g = 0; g < advance.size(); ++g)
            if (advance[g] >= 0) ids.push_back(static_cast<std::uint32_t>(g));
        return ids;
    }
};

// A shaped text ready to show: glyph ids as an Identity-H hex string.
struct ShownText {
    std::string hex;
    long long advanceSum = 0;  // font units
};

// Six capital letters that name a subset (the part before "+"), derived from
// the face and its glyphs so equal documents stay byte-identical.
std::string subsetTag(const FaceUse& face, const std::vector<std::uint32_t>& glyphs)
{
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    auto mix = [&](std::uint64_t value) {
        hash ^= value;
        hash *= 1099511628211ull;
    };
    mix(face.bold ? 1 : 2);
    for (std::uint32_t glyph : glyphs) mix(glyph);
    std::string tag(6, 'A');
    for (char& c : tag) {
        c = static_cast<char>('A' + hash % 26);
        hash /= 26;
    }
    return tag;
}

// A PDF name keeps the regular characters of a PostScript name only.
std::string pdfNameChars(std::string_view name)
{
    constexpr std::string_view kDelimiters = "()<>[]{}/%#";
    std::string out;
    for (char c : name)
        if (c > 0x20 && c < 0x7F && kDelimiters.find(c) == std::string_view::npos) out += c;
    return out.empty() ? "Font" : out;
}

std::string widthsArray(const FaceUse& face, const std::vector<std::uint32_t>& glyphs,
                        unsigned upem)
{
    std::string out = "[";
    for (std::size_t i = 0; i < glyphs.size();) {
        std::size_t j = i;
        out += std::to_string(glyphs[i]);
        out += '[';
        // Consecutive ids share one entry: "first [w1 w2 ...]".
        do {
            if (j > i) out += ' ';
            appendNumber(out, face.advance[glyphs[j]] * 1000.0 / upem);
            ++j;
        } while (j < glyphs.size() && glyphs[j] == glyphs[j - 1] + 1);
        out += ']';
        i = j;
    }
    out += ']';
    return out;
}

// Maps each shown glyph to its characters so that text extraction and
// search give the text back.
std::string toUnicodeCMap(const FaceUse& face, const std::vector<std::uint32_t>& glyphs)
{
    // Destination strings are capped by the CMap format; no real cluster is
    // anywhere near this long.
    constexpr std::size_t kMaxUnits = 256;
    std::vector<std::pair<std::uint32_t, std::u16string>> entries;
    for (std::uint32_t glyph : glyphs) {
        if (face.text[glyph].empty()) continue;
        std::u16string units = toUtf16(face.text[glyph]);
        if (units.size() > kMaxUnits) units.resize(kMaxUnits);
        entries.emplace_back(glyph, std::move(units));
    }
    std::string out =
        "/CIDInit/ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
        "/CMapName/Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000><ffff>\nendcodespacerange\n";
    // At most 100 mappings per block.
    for (std::size_t i = 0; i < entries.size(); i += 100) {
        const std::size_t n = std::min<std::size_t>(100, entries.size() - i);
        out += std::to_string(n) + " beginbfchar\n";
        for (std::size_t j = i; j < i + n; ++j) {
            out += '<';
            appendHex4(out, entries[j].first);
            out += "><";
            for (char16_t unit : entries[j].second) appendHex4(out, unit);
            out += ">\n";
        }
        out += "endbfchar\n";
    }
    out += "endcmap\nCMapName currentdict/CMap defineresource pop\nend\nend\n";
    return out;
}

// Writes the five objects of one used face: Type0 font, CIDFontType2,
// descriptor, subset font program and ToUnicode map.
void writeFace(PdfObjects& objects, const FaceUse& face, std::span<const std::uint8_t> bytes)
{
    const FaceMetrics m = faceMetrics(bytes, face.fileName);
    const std::vector<std::uint32_t> glyphs = face.glyphs();
    const std::string program = subsetFace(bytes, glyphs, face.fileName);
    const std::string baseName = subsetTag(face, glyphs) + "+" + pdfNameChars(m.postScriptName);
    const int cidId = objects.reserve(), descriptorId = objects.reserve();
    const int programId = objects.reserve(), cmapId = objects.reserve();
    const double em = 1000.0 / m.unitsPerEm;
    auto units = [&](double value) { return numberString(value * em); };

    objects.dictionary(face.fontId, "<</Type/Font/Subtype/Type0/BaseFont/" + baseName +
                                        "/Encoding/Identity-H/DescendantFonts[" + ref(cidId) +
                                        "]/ToUnicode " + ref(cmapId) + ">>");
    objects.dictionary(cidId, "<</Type/Font/Subtype/CIDFontType2/BaseFont/" + baseName +
                                  "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)"
                                  "/Supplement 0>>/FontDescriptor " +
                                  ref(descriptorId) + "/CIDToGIDMap/Identity/W" +
                                  widthsArray(face, glyphs, m.unitsPerEm) + ">>");
    // Stem width estimated from the weight class, as font tools commonly do.
    const double stemV = 50 + (m.weight / 65) * (m.weight / 65);
    // Flags 4: symbolic, the face covers more than the standard Latin set.
    objects.dictionary(descriptorId,
                       "<</Type/FontDescriptor/FontName/" + baseName + "/Flags 4/FontBBox[" +
                           units(m.xMin) + " " + units(m.yMin) + " " + units(m.xMax) + " " +
                           units(m.yMax) + "]/ItalicAngle " + numberString(m.italicAngle) +
                           "/Ascent " + units(m.ascender) + "/Descent " + units(m.descender) +
                           "/CapHeight " + units(m.capHeight) + "/StemV " +
                           numberString(std::round(stemV)) + "/FontWeight " +
                           numberString(m.weight) + "/FontFile2 " + ref(programId) + ">>");
    objects.stream(programId, program, "/Length1 " + std::to_string(program.size()));
    objects.stream(cmapId, toUnicodeCMap(face, glyphs));
}

// The content stream of one page. Page space is in points; each layout is
// drawn in its own millimetres through a scaling matrix, so the layout's
// numbers are written as they stand (short, and alike from label to label).
// It remembers the graphics state it has set (line width, dash, font) and
// joins runs of filled rectangles and discs into one path and runs of texts
// into one text object, which keeps dense code modules small.
class PageContent {
public:
    PageContent() : m_ops("0 0 0 rg 0 0 0 RG\n") {}

    // From here to endLayout, user space is label mm with the origin at
    // (oxPt, oyPt) on the page.
    void beginLayout(double oxPt, double oyPt)
    {
        enter(Mode::None);
        char scale[32];
        std::snprintf(scale, sizeof scale, "%.6f", kPtPerMm);
        m_ops += "q ";
        m_ops += scale;
        m_ops += " 0 0 ";
        m_ops += scale;
        m_ops += ' ';
        number(oxPt);
        number(oyPt);
        m_ops += "cm\n";
    }

    // Restores the page's state: the tracked state is the initial one again.
    void endLayout()
    {
        enter(Mode::None);
        m_ops += "Q\n";
        m_lineWidth = 1;
        m_dashed = false;
        m_font = nullptr;
        m_fontSize = 0;
    }

    void text(const char* font, double size, int rot, double x, double y, const std::string& hex)
    {
        enter(Mode::Text);
        if (font != m_font || size != m_fontSize) {
            m_ops += '/';
            m_ops += font;
            m_ops += ' ';
            number(size);
            m_ops += "Tf\n";
            m_font = font;
            m_fontSize = size;
        }
        // Rotation by 0, 90, 180, 270 degrees counterclockwise about the start
        // point on the baseline: the baseline runs along (a, b), glyphs' up
        // along (c, d).
        static constexpr const char* kRotation[] = {"1 0 0 1 ", "0 1 -1 0 ", "-1 0 0 -1 ",
                                                    "0 -1 1 0 "};
        m_ops += kRotation[rot / 90];
        number(x);
        number(y);
        m_ops += "Tm";
        m_ops += hex;
        m_ops += "Tj\n";
    }

    void line(double x1, double y1, double x2, double y2, double width, bool dash)
    {
        enter(Mode::None);
        setLineWidth(width);
        setDash(dash);
        number(x1);
        number(y1);
        m_ops += "m ";
        number(x2);
        number(y2);
        m_ops += "l S\n";
    }

    // Filled shapes are joined into one path; each is counterclockwise, so
    // under the non-zero rule their union is filled. A rectangle that
    // continues the previous one on the same row (touching or overlapping,
    // same bottom and height) widens it instead: the union is the same, and
    // a run of code modules becomes one rectangle.
    void fillRect(double x, double y, double w, double h)
    {
        if (w < 0) x += w, w = -w;
        if (h < 0) y += h, h = -h;
        enter(Mode::Fill);
        if (m_run && sameRow(*m_run, x, y, h)) {
            m_run->w = std::max(m_run->w, x + w - m_run->x);
            return;
        }
        flushRun();
        m_run = Rect{x, y, w, h};
    }

    void strokeRect(double x, double y, double w, double h, double width)
    {
        enter(Mode::None);
        setLineWidth(width);
        setDash(false);
        rectPath(x, y, w, h);
        m_ops += "S\n";
    }

    void fillDisc(double cx, double cy, double r)
    {
        enter(Mode::Fill);
        flushRun();
        circlePath(cx, cy, std::abs(r));
    }

    void strokeCircle(double cx, double cy, double r, double width)
    {
        enter(Mode::None);
        setLineWidth(width);
        setDash(false);
        circlePath(cx, cy, std::abs(r));
        m_ops += "S\n";
    }

    // Polygons keep their own orientation, so each is filled on its own.
    void fillPolygon(const std::vector<Point>& pts)
    {
        enter(Mode::None);
        for (std::size_t i = 0; i < pts.size(); ++i) {
            number(pts[i].x);
            number(pts[i].y);
            m_ops += i == 0 ? "m " : "l ";
        }
        m_ops += "h f\n";
    }

    // In page space: grey, 0.3 pt, dashed 2 on 2 off; the saved state leaves
    // ours as it was.
    void cuttingFrame(double x, double y, double w, double h)
    {
        enter(Mode::None);
        m_ops += "q .75 .75 .75 RG .3 w[2 2]0 d ";
        rectPath(x, y, w, h);
        m_ops += "S Q\n";
    }

    std::string finish()
    {
        enter(Mode::None);
        return std::move(m_ops);
    }

private:
    enum class Mode { None, Fill, Text };

    struct Rect {
        double x, y, w, h;
    };

    static bool sameRow(const Rect& run, double x, double y, double h)
    {
        constexpr double kEpsilon = 1e-6;  // mm; far below the written precision
        return std::abs(y - run.y) <= kEpsilon && std::abs(h - run.h) <= kEpsilon &&
               x >= run.x - kEpsilon && x <= run.x + run.w + kEpsilon;
    }

    void flushRun()
    {
        if (!m_run) return;
        rectPath(m_run->x, m_run->y, m_run->w, m_run->h);
        m_run.reset();
    }

    void enter(Mode mode)
    {
        if (mode == m_mode) return;
        flushRun();
        if (m_mode == Mode::Fill) m_ops += "f\n";
        if (m_mode == Mode::Text) m_ops += "ET\n";
        if (mode == Mode::Text) m_ops += "BT\n";
        m_mode = mode;
    }

    void number(double value)
    {
        appendNumber(m_ops, value);
        m_ops += ' ';
    }

    void rectPath(double x, double y, double w, double h)
    {
        number(x);
        number(y);
        number(w);
        number(h);
        m_ops += "re ";
    }

    void circlePath(double cx, double cy, double r)
    {
        const double k = r * kArcKappa;
        number(cx + r);
        number(cy);
        m_ops += "m ";
        // Quarter arcs counterclockwise from 0°, each ending on an axis point.
        const double arcs[4][6] = {
            {cx + r, cy + k, cx + k, cy + r, cx, cy + r},
            {cx - k, cy + r, cx - r, cy + k, cx - r, cy},
            {cx - r, cy - k, cx - k, cy - r, cx, cy - r},
            {cx + k, cy - r, cx + r, cy - k, cx + r, cy},
        };
        for (const auto& arc : arcs) {
            for (double v : arc) number(v);
            m_ops += "c ";
        }
        m_ops += "h ";
    }

    void setLineWidth(double width)
    {
        if (width == m_lineWidth) return;
        number(width);
        m_ops += "w ";
        m_lineWidth = width;
    }

    void setDash(bool dash)
    {
        if (dash == m_dashed) return;
        if (dash) {
            m_ops += '[';
            number(kDashOnMm);
            number(kDashOffMm);
            m_ops += "]0 d ";
        } else {
            m_ops += "[]0 d ";
        }
        m_dashed = dash;
    }

    std::string m_ops;
    Mode m_mode = Mode::None;
    std::optional<Rect> m_run;  // the filled rectangle not yet written
    double m_lineWidth = 1;  // the PDF initial state
    bool m_dashed = false;
    const char* m_font = nullptr;
    double m_fontSize = 0;
};

// Builds the document page by page; fonts, resources and the page tree are
// written at the end, when the glyphs in use are known.
class PdfBuilder {
public:
    explicit PdfBuilder(const LabelFonts& fonts) : m_fonts(fonts)
    {
        m_faces[0].fileName = "DejaVuSans.ttf";
        m_faces[0].resourceName = "F1";
        m_faces[1].bold = true;
        m_faces[1].fileName = "DejaVuSans-Bold.ttf";
        m_faces[1].resourceName = "F2";
    }

    void beginPage(double widthMm, double heightMm)
    {
        endPage();
        m_pageOpen = true;
        m_pageW = widthMm * kPtPerMm;
        m_pageH = heightMm * kPtPerMm;
    }

    bool hasPage() const { return m_pageOpen; }

    // Grey dashed outline of a cell, mm.
    void cuttingFrame(double x, double y, double w, double h)
    {
        m_content.cuttingFrame(x * kPtPerMm, y * kPtPerMm, w * kPtPerMm, h * kPtPerMm);
    }

    // The layout with its origin at (ox, oy) mm on the current page.
    void drawLayout(const LabelLayout& layout, double ox, double oy)
    {
        m_content.beginLayout(ox * kPtPerMm, oy * kPtPerMm);
        for (const LabelPrimitive& prim : layout.prims)
            std::visit([this](const auto& p) { draw(p); }, prim);
        m_content.endLayout();
    }

    std::string finish(const std::string& title)
    {
        endPage();
        std::string fontDict;
        for (const FaceUse& face : m_faces) {
            if (face.fontId == 0) continue;
            writeFace(m_objects, face, face.bold ? m_fonts.raw.bold : m_fonts.raw.regular);
            fontDict += "/" + std::string(face.resourceName) + " " + ref(face.fontId);
        }
        m_objects.dictionary(kResourcesId,
                             fontDict.empty() ? "<<>>" : "<</Font<<" + fontDict + ">>>>");
        std::string kids;
        for (int id : m_pageIds) kids += (kids.empty() ? "" : " ") + ref(id);
        m_objects.dictionary(kPagesId, "<</Type/Pages/Kids[" + kids + "]/Count " +
                                           std::to_string(m_pageIds.size()) + ">>");
        m_objects.dictionary(kCatalogId, "<</Type/Catalog/Pages " + ref(kPagesId) + ">>");
        m_objects.dictionary(kInfoId, "<</Title" + pdfTextString(title) + "/Producer(KAMURO)>>");
        return m_objects.finish();
    }

private:
    void endPage()
    {
        if (!m_pageOpen) return;
        const int contentId = m_objects.reserve(), pageId = m_objects.reserve();
        m_objects.stream(contentId, m_content.finish());
        m_objects.dictionary(pageId, "<</Type/Page/Parent " + ref(kPagesId) + "/MediaBox[0 0 " +
                                         numberString(m_pageW) + " " + numberString(m_pageH) +
                                         "]/Resources " + ref(kResourcesId) + "/Contents " +
                                         ref(contentId) + ">>");
        m_pageIds.push_back(pageId);
        m_content = PageContent();
        m_pageOpen = false;
    }

    // Shapes once per document and face; every glyph shown is recorded for
    // embedding.
    const ShownText& shown(const std::string& s, bool bold)
    {
        std::string key = s;
        key += bold ? 'B' : 'R';
        auto [it, inserted] = m_shaped.try_emplace(std::move(key));
        if (!inserted) return it->second;
        FaceUse& face = m_faces[bold ? 1 : 0];
        if (face.fontId == 0) face.fontId = m_objects.reserve();
        ShownText& out = it->second;
        const std::vector<ShapedGlyph> glyphs = shapeText(m_fonts, s, bold);
        out.hex.reserve(glyphs.size() * 4 + 2);
        out.hex += '<';
        for (const ShapedGlyph& glyph : glyphs) {
            face.add(glyph);
            appendHex4(out.hex, glyph.glyph);
            out.advanceSum += glyph.advance;
        }
        out.hex += '>';
        return out;
    }

    void draw(const TextPrim& t)
    {
        if (t.s.empty()) return;
        const ShownText& run = shown(t.s, t.bold);
        // The measured width: the advances without kerning, as measureText.
        const double width =
            static_cast<double>(run.advanceSum) / unitsPerEm(m_fonts, t.bold) * t.size;
        const double shift = t.anchor == "middle" ? -width / 2 : t.anchor == "end" ? -width : 0.0;
        const int rot = t.rot == 90 || t.rot == 180 || t.rot == 270 ? t.rot : 0;
        const double dx = rot == 0 ? 1 : rot == 180 ? -1 : 0;
        const double dy = rot == 90 ? 1 : rot == 270 ? -1 : 0;
        m_content.text(m_faces[t.bold ? 1 : 0].resourceName, t.size, rot, t.x + dx * shift,
                       t.y + dy * shift, run.hex);
    }

    // A stroke of no width would still show as a device hairline in PDF;
    // the label has nothing there, so nothing is drawn.
    void draw(const LinePrim& l)
    {
        if (!(l.w > 0)) return;
        m_content.line(l.x1, l.y1, l.x2, l.y2, l.w, l.dash);
    }

    void draw(const RectPrim& r)
    {
        if (r.fill) {
            m_content.fillRect(r.x, r.y, r.w + kFillOverlapMm, r.h + kFillOverlapMm);
            return;
        }
        const double lw = r.lw.value_or(kDefaultOutlineMm);
        if (lw > 0) m_content.strokeRect(r.x, r.y, r.w, r.h, lw);
    }

    void draw(const CirclePrim& c)
    {
        if (c.fill) {
            m_content.fillDisc(c.x, c.y, c.r);
            return;
        }
        const double lw = c.lw.value_or(kDefaultOutlineMm);
        if (lw > 0) m_content.strokeCircle(c.x, c.y, c.r, lw);
    }

    // Every polygon is filled, whatever its fill flag.
    void draw(const PolyPrim& p)
    {
        if (p.pts.size() >= 3) m_content.fillPolygon(p.pts);
    }

    const LabelFonts& m_fonts;
    PdfObjects m_objects;
    std::array<FaceUse, 2> m_faces;  // regular, bold
    std::unordered_map<std::string, ShownText> m_shaped;
    std::vector<int> m_pageIds;
    PageContent m_content;
    bool m_pageOpen = false;
    double m_pageW = 0, m_pageH = 0;  // pt
};

// Cells of a layout side across a sheet side, at least one.
int cellsAcross(double sheet, double side)
{
    const double n = std::floor((sheet - 2 * kSheetMargin + kCellGap) / (side + kCellGap));
    return n >= 1 ? static_cast<int>(std::min(n, 1.0e6)) : 1;
}

void tileOnA4(PdfBuilder& pdf, const std::vector<LabelLayout>& layouts)
{
    int c = 0, r = 0;
    for (const LabelLayout& layout : layouts) {
        const int columns = cellsAcross(kSheetW, layout.w);
        const int rows = cellsAcross(kSheetH, layout.h);
        if (!pdf.hasPage() || r >= rows) {
            pdf.beginPage(kSheetW, kSheetH);
            c = 0;
            r = 0;
        }
        // Rows fill from the top of the sheet down, columns from the left.
        const double x = kSheetMargin + c * (layout.w + kCellGap);
        const double y = kSheetH - kSheetMargin - (r + 1) * layout.h - r * kCellGap;
        pdf.cuttingFrame(x, y, layout.w, layout.h);
        pdf.drawLayout(layout, x, y);
        if (++c >= columns) {
            c = 0;
            ++r;
        }
    }
}

} // namespace

std::string renderPdf(const std::vector<LabelLayout>& layouts, const LabelFonts& fonts,
                      const std::string& pageMode, const std::string& title)
{
    PdfBuilder pdf(fonts);
    if (pageMode == "label") {
        for (const LabelLayout& layout : layouts) {
            pdf.beginPage(layout.w, layout.h);
            pdf.drawLayout(layout, 0, 0);
        }
    } else {
        tileOnA4(pdf, layouts);
    }
    return pdf.finish(title);
}

} // namespace kamuro
