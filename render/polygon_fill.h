#pragma once
// Stroke and circle polygons, and the scanline fill under the non-zero
// winding rule summed over all polygons of one call.

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "geometry.h"
#include "mono_bitmap.h"

namespace kamuro {

// A stroke t dots wide from p to q, reaching t/4 beyond each end; empty when
// p == q. Winding +1 inside (y downward) whatever the direction of p -> q.
Polygon lineQuad(Point p, Point q, double t);
// The same four corners written to `out`; returns 4, or 0 when p == q.
int lineQuadInto(Point p, Point q, double t, std::span<Point, 4> out);

// round(16 r) vertices, clamped to 12 ... 48. Winding -1 inside, +1 reversed.
Polygon circlePolygon(double cx, double cy, double r, bool reversed = false);
inline constexpr int kMostCircleVertices = 48;
// The same vertices written to `out`; returns their number.
int circleInto(double cx, double cy, double r, bool reversed, std::span<Point, kMostCircleVertices> out);

// The edges of the polygons of one fill that cross a scan line of an image
// `rows` dots high, taken point by point as the polygons are drawn, so that
// no polygon is ever stored: only the few edges that reach the fill.
class ScanEdges {
public:
    explicit ScanEdges(int rows) : m_rows(rows), m_below(rows + 1.0) {}

    // The next point of the current polygon. Inline: glyph outlines pass
    // thousands of points, and most edges end in the row band they start in.
    void point(Point p)
    {
        const int key = rowKey(p);
        if (!m_open) {
            m_first = p;
            m_firstKey = key;
            m_open = true;
        } else if (key != m_lastKey) {
            edge(m_last, m_lastKey, p, key);
        }
        m_last = p;
        m_lastKey = key;
    }
    // Ends the current polygon: its last point joins its first.
    void close();
    void polygon(std::span<const Point> points);

private:
    friend void fillPolygons(MonoBitmap& bitmap, const ScanEdges& edges);

    struct Edge {
        double xTop, yTop;  // upper end (smaller y), clamped
        double height;      // yBottom - yTop, > 0
        double width;       // xBottom - xTop
        int dir;            // +1 when the polygon runs toward larger y along it
        int firstRow;       // the rows whose scan line it crosses:
        int endRow;         // firstRow <= j < endRow, inside the image
    };

    static constexpr int kNoKey = -2;

    // The first row whose scan line y = j + 0.5 lies at or below the point,
    // from -1 to rows + 1 (a point further out counts as one row beyond);
    // kNoKey for a point with a NaN coordinate, whose edges are dropped. An
    // edge between keys a < b crosses the rows a ... b - 1 of the image.
    int rowKey(Point p) const
    {
        if (p.x != p.x || p.y != p.y) return kNoKey;
        const double v = std::clamp(p.y, -1.0, m_below) - 0.5;
        const int t = static_cast<int>(v);  // ceil(v): v is within -1.5 ... rows + 0.5
        return t < v ? t + 1 : t;
    }
    void edge(Point a, int keyA, Point b, int keyB);
    std::size_t count() const { return m_count; }
    const Edge& at(std::size_t i) const { return m_blocks[i / kBlock][i % kBlock]; }
    std::vector<int> byFirstRow() const;

    // Edges are kept in blocks of 48 KB: one growing array of a few hundred
    // KB would be mapped and unmapped by the allocator on every label, and
    // its fresh pages fault in each time.
    static constexpr std::size_t kBlock = 1024;

    int m_rows;
    double m_below;  // rows + 1
    std::vector<std::vector<Edge>> m_blocks;
    std::size_t m_count = 0;
    Point m_first, m_last;           // of the current polygon
    int m_firstKey = 0, m_lastKey = 0;
    bool m_open = false;             // a polygon has its first point
};

// Sets every dot whose centre lies inside under the non-zero rule (a centre
// exactly on a crossing counts as inside).
void fillPolygons(MonoBitmap& bitmap, const ScanEdges& edges);
void fillPolygons(MonoBitmap& bitmap, const std::vector<Polygon>& polygons);

} // namespace kamuro
