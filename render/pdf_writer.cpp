#include "pdf_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>

#include "core/failure.h"
#include "pdf_fonts.h"
#include "pdf_objects.h"

namespace kamuro {

namespace {

using pdf::appendHex4;
using pdf::appendNumber;
using pdf::FaceUse;
using pdf::kCatalogId;
using pdf::kInfoId;
using pdf::kPagesId;
using pdf::kResourcesId;
using pdf::numberString;
using pdf::PdfObjects;
using pdf::pdfTextString;
using pdf::ref;
using pdf::writeFace;

constexpr double kPtPerMm = 72.0 / 25.4;

// A4 tiling, mm.
constexpr double kSheetW = 210, kSheetH = 297, kSheetMargin = 8, kCellGap = 2;

constexpr double kDefaultOutlineMm = 0.2;
// A label printer prints every stroke at least one dot wide, so a stroke of
// no width still shows on the label. The PDF draws it one dot of a 203 dpi
// printer wide (8 dots per mm), the coarsest dot we print, so that paper
// shows what the label shows. PDF's own thinnest line (width 0) would be one
// device pixel: invisible on a 1200 dpi office printer and different on
// every device.
constexpr double kThinnestStrokeMm = 0.125;
constexpr double kFillOverlapMm = 0.01; // closes hairline seams between modules
constexpr double kDashOnMm = 0.8, kDashOffMm = 0.6;
// Four cubic arcs approximate a circle within 0.03 % of its radius.
constexpr double kArcKappa = 0.5522847498307936;

// A shaped text ready to show: glyph ids as an Identity-H hex string.
struct ShownText {
    std::string hex;
    long long advanceSum = 0; // font units
};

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
        static constexpr const char* kRotation[] = {"1 0 0 1 ", "0 1 -1 0 ", "-1 0 0 -1 ", "0 -1 1 0 "};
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
        constexpr double kEpsilon = 1e-6; // mm; far below the written precision
        return std::abs(y - run.y) <= kEpsilon && std::abs(h - run.h) <= kEpsilon && x >= run.x - kEpsilon &&
               x <= run.x + run.w + kEpsilon;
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
    std::optional<Rect> m_run; // the filled rectangle not yet written
    double m_lineWidth = 1;    // the PDF initial state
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
        for (const LabelPrimitive& prim : layout.prims) std::visit([this](const auto& p) { draw(p); }, prim);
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
        m_objects.dictionary(kResourcesId, fontDict.empty() ? "<<>>" : "<</Font<<" + fontDict + ">>>>");
        std::string kids;
        for (int id : m_pageIds) kids += (kids.empty() ? "" : " ") + ref(id);
        m_objects.dictionary(kPagesId,
                             "<</Type/Pages/Kids[" + kids + "]/Count " + std::to_string(m_pageIds.size()) + ">>");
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
        m_objects.dictionary(pageId, "<</Type/Page/Parent " + ref(kPagesId) + "/MediaBox[0 0 " + numberString(m_pageW) +
                                         " " + numberString(m_pageH) + "]/Resources " + ref(kResourcesId) +
                                         "/Contents " + ref(contentId) + ">>");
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
        const double width = static_cast<double>(run.advanceSum) / unitsPerEm(m_fonts, t.bold) * t.size;
        const double shift = t.anchor == "middle" ? -width / 2 : t.anchor == "end" ? -width : 0.0;
        const int rot = t.rot == 90 || t.rot == 180 || t.rot == 270 ? t.rot : 0;
        const double dx = rot == 0 ? 1 : rot == 180 ? -1 : 0;
        const double dy = rot == 90 ? 1 : rot == 270 ? -1 : 0;
        m_content.text(m_faces[t.bold ? 1 : 0].resourceName, t.size, rot, t.x + dx * shift, t.y + dy * shift, run.hex);
    }

    // Widths of 0 or less (a PDF width cannot be negative) print as the
    // label's thinnest stroke; positive widths as they stand.
    static double strokeWidth(double mm) { return mm > 0 ? mm : kThinnestStrokeMm; }

    void draw(const LinePrim& l) { m_content.line(l.x1, l.y1, l.x2, l.y2, strokeWidth(l.w), l.dash); }

    void draw(const RectPrim& r)
    {
        if (r.fill) {
            m_content.fillRect(r.x, r.y, r.w + kFillOverlapMm, r.h + kFillOverlapMm);
            return;
        }
        m_content.strokeRect(r.x, r.y, r.w, r.h, strokeWidth(r.lw.value_or(kDefaultOutlineMm)));
    }

    void draw(const CirclePrim& c)
    {
        if (c.fill) {
            m_content.fillDisc(c.x, c.y, c.r);
            return;
        }
        m_content.strokeCircle(c.x, c.y, c.r, strokeWidth(c.lw.value_or(kDefaultOutlineMm)));
    }

    // Every polygon is filled, whatever its fill flag.
    void draw(const PolyPrim& p)
    {
        if (p.pts.size() >= 3) m_content.fillPolygon(p.pts);
    }

    const LabelFonts& m_fonts;
    PdfObjects m_objects;
    std::array<FaceUse, 2> m_faces; // regular, bold
    std::unordered_map<std::string, ShownText> m_shaped;
    std::vector<int> m_pageIds;
    PageContent m_content;
    bool m_pageOpen = false;
    double m_pageW = 0, m_pageH = 0; // pt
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

std::string renderPdf(const std::vector<LabelLayout>& layouts, const LabelFonts& fonts, const std::string& pageMode,
                      const std::string& title)
{
    // A page tree of no pages is a document that viewers refuse to open.
    if (layouts.empty()) throw Failure("pdf: there are no labels to write");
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
