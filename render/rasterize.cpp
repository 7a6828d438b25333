#include "rasterize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

#include "code_placement.h"
#include "core/failure.h"
#include "core/text.h"
#include "limits.h"
#include "polygon_fill.h"

namespace kamuro {

int dotsPerMm(int dpi) { return dpi >= 300 ? 12 : 8; }

namespace {

// Hands the polygons of one label in dot coordinates to `Out` (the fill's
// ScanCrossings, or a PolygonList) and keeps their total size under the limit,
// so a hostile layout fails instead of exhausting memory.
template <class Out>
class PolygonSink {
public:
    PolygonSink(double dotsPerMm, double labelHeight, Out& out) : m_toDots{dotsPerMm, labelHeight}, m_out(out) {}

    // Millimetres (y up) to dots (y down), unrounded.
    Point map(double x, double y) const { return m_toDots(x, y); }
    double dots(double mm) const { return mm * m_toDots.dotsPerMm; }

    // Counts `points` against the label's cap before they are made. Work is
    // counted, not the polygons that come of it: far out, a dash can shrink
    // to nothing in floating point and would otherwise cost without counting.
    void charge(double points)
    {
        if (!(points <= static_cast<double>(limits::kMaxDrawingPoints - m_points)))
            throw Failure(limits::kTooComplexMessage);
        m_points += static_cast<std::size_t>(points);
    }

    void add(std::span<const Point> polygon)
    {
        charge(static_cast<double>(polygon.size()));
        m_out.polygon(polygon);
    }
    // A stroke whose four points were charged beforehand.
    void addChargedStroke(Point p, Point q, double widthDots)
    {
        std::array<Point, 4> corners;
        m_out.polygon(std::span(corners).first(static_cast<std::size_t>(lineQuadInto(p, q, widthDots, corners))));
    }
    void stroke(Point p, Point q, double widthDots)
    {
        std::array<Point, 4> corners;
        add(std::span(corners).first(static_cast<std::size_t>(lineQuadInto(p, q, widthDots, corners))));
    }
    void circle(Point centre, double radius, bool reversed = false)
    {
        std::array<Point, kMostCircleVertices> vertices;
        add(std::span(vertices).first(
            static_cast<std::size_t>(circleInto(centre.x, centre.y, radius, reversed, vertices))));
    }
    void text(const TextPrim& text, const LabelFonts& fonts)
    {
        m_points += appendTextOutline(fonts, text, m_toDots, limits::kMaxDrawingPoints - m_points, m_out);
    }

private:
    LabelToDots m_toDots;
    std::size_t m_points = 0;
    Out& m_out;
};

template <class Sink>
void addLine(Sink& sink, const LinePrim& line)
{
    double width = std::max(1.0, sink.dots(line.w));
    if (!line.dash) {
        sink.stroke(sink.map(line.x1, line.y1), sink.map(line.x2, line.y2), width);
        return;
    }
    // Dashes of 0.8 mm every 1.4 mm, the first starting at (x1, y1).
    double length = std::hypot(line.x2 - line.x1, line.y2 - line.y1);
    if (!(length > 0)) return;
    // Every dash is charged before the loop, four points each, whether it
    // comes out as a polygon or not: the label's cap bounds the loop.
    sink.charge(4 * std::ceil(length / 1.4));
    double ux = (line.x2 - line.x1) / length, uy = (line.y2 - line.y1) / length;
    for (double s = 0; s < length; s += 1.4) {
        double e = std::min(length, s + 0.8);
        sink.addChargedStroke(sink.map(line.x1 + ux * s, line.y1 + uy * s),
                              sink.map(line.x1 + ux * e, line.y1 + uy * e), width);
    }
}

template <class Sink>
void addRect(Sink& sink, const RectPrim& rect)
{
    Point a = sink.map(rect.x, rect.y), b = sink.map(rect.x + rect.w, rect.y);
    Point c = sink.map(rect.x + rect.w, rect.y + rect.h), d = sink.map(rect.x, rect.y + rect.h);
    if (rect.fill) {
        sink.add(std::array{a, b, c, d});
        return;
    }
    double width = std::max(1.0, sink.dots(rect.lw.value_or(0.2)));
    sink.stroke(a, b, width);
    sink.stroke(b, c, width);
    sink.stroke(c, d, width);
    sink.stroke(d, a, width);
}

template <class Sink>
void addCircle(Sink& sink, const CirclePrim& circle)
{
    Point centre = sink.map(circle.x, circle.y);
    double radius = sink.dots(circle.r);
    if (circle.fill) {
        sink.circle(centre, std::max(0.7, radius));
        return;
    }
    // A ring: the outer circle and the inner one in the opposite direction.
    double width = std::max(1.0, sink.dots(circle.lw.value_or(0.2)));
    sink.circle(centre, radius + width / 2);
    sink.circle(centre, std::max(0.0, radius - width / 2), true);
}

template <class Sink>
void addPoly(Sink& sink, const PolyPrim& poly)
{
    Polygon mapped;
    mapped.reserve(poly.pts.size());
    for (const Point& p : poly.pts) mapped.push_back(sink.map(p.x, p.y));
    if (poly.fill) {
        sink.add(mapped);
        return;
    }
    double width = std::max(1.0, sink.dots(0.15));
    for (std::size_t i = 0; i < mapped.size(); ++i) sink.stroke(mapped[i], mapped[(i + 1) % mapped.size()], width);
}

int labelDots(double sideMm, int d)
{
    if (!(sideMm > 0 && sideMm <= limits::kMaxLabelSideMm))
        throw Failure("layout: label side " + numberText(sideMm) + " mm is out of range");
    return static_cast<int>(roundHalfUp(sideMm * d));
}

// Every primitive in painting order into `sink`; code module rectangles
// are left to the whole-dot drawing of the codes.
template <class Out>
void drawPrimitives(const LabelLayout& layout, const LabelFonts& fonts, PolygonSink<Out>& sink)
{
    for (const LabelPrimitive& primitive : layout.prims) {
        std::visit(
            [&](const auto& p) {
                using T = std::decay_t<decltype(p)>;
                if constexpr (std::is_same_v<T, TextPrim>)
                    sink.text(p, fonts);
                else if constexpr (std::is_same_v<T, LinePrim>)
                    addLine(sink, p);
                else if constexpr (std::is_same_v<T, RectPrim>) {
                    if (p.k.empty()) addRect(sink, p);
                } else if constexpr (std::is_same_v<T, CirclePrim>)
                    addCircle(sink, p);
                else
                    addPoly(sink, p);
            },
            primitive);
    }
}

} // namespace

MonoBitmap rasterizeLabel(const LabelLayout& layout, int dpi, const LabelFonts& fonts, bool drawCodes)
{
    return rasterizeLabel(layout, dpi, fonts, DrawnCodes{drawCodes, drawCodes});
}

MonoBitmap rasterizeLabel(const LabelLayout& layout, int dpi, const LabelFonts& fonts, DrawnCodes drawn)
{
    int d = dotsPerMm(dpi);
    MonoBitmap bitmap(labelDots(layout.w, d), labelDots(layout.h, d));

    ScanCrossings crossings(bitmap.w, bitmap.h);
    PolygonSink sink(d, layout.h, crossings);
    drawPrimitives(layout, fonts, sink);
    fillPolygons(bitmap, crossings);

    if (drawn.qr || drawn.bar) {
        NativeCodePlacement codes = nativeCodePlacement(layout, d);
        if (drawn.qr && codes.qr) drawQr(bitmap, codes.qr->x, codes.qr->y, codes.qr->m, codes.qr->data);
        if (drawn.bar && codes.bar)
            drawCode128(bitmap, codes.bar->x, codes.bar->y, codes.bar->h, codes.bar->md, codes.bar->data);
    }
    return bitmap;
}

std::vector<Polygon> labelPolygons(const LabelLayout& layout, int dpi, const LabelFonts& fonts)
{
    PolygonList polygons;
    PolygonSink sink(dotsPerMm(dpi), layout.h, polygons);
    drawPrimitives(layout, fonts, sink);
    return polygons.take();
}

} // namespace kamuro
