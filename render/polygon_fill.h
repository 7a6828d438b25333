#pragma once
// Stroke and circle polygons, and the scanline fill under the non-zero
// winding rule summed over all polygons of one call.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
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

// Where the polygons of one fill cross the scan lines of an image, taken
// point by point as the polygons are drawn: no polygon and no edge is ever
// stored, only each crossing, in four bytes, on the list of its row. A
// label's few thousand crossings fit in some tens of KB.
class ScanCrossings {
public:
    ScanCrossings(int width, int rows);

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

    // For drawings that follow the points themselves: the key of a finite
    // y (see rowKey), and an edge given with the keys of its ends, passed
    // for every pair of neighbouring points whose keys differ, in any order.
    int rowKeyOf(double y) const
    {
        // min and max rather than a clamp with branches: the same for every
        // finite y, and vector code where keys are taken in a loop.
        const double v = std::min(std::max(y, -1.0), m_below) - 0.5;
        const int t = static_cast<int>(v); // ceil(v): v is within -1.5 ... rows + 0.5
        return t + (t < v ? 1 : 0);
    }
    // rowKeyOf of n finite values at once, into keys.
    void rowKeysOf(const double* ys, int* keys, std::size_t n) const;
    void edge(Point a, int keyA, Point b, int keyB);
    // The same for an edge whose ends are already ordered: `top` with the
    // smaller key first, `direction` kDown when the edge runs from bottom
    // to top. Inline: text outlines order their edges by index and call
    // this for each of the thousands that cross a scan line.
    void orderedEdge(Point top, int keyTop, Point bottom, int keyBottom, std::uint32_t direction)
    {
        const int first = std::max(keyTop, 0), last = std::min(keyBottom, m_rows);
        const double xTop = clampFar(top.x), yTop = clampFar(top.y);
        const double height = clampFar(bottom.y) - yTop, across = clampFar(bottom.x) - xTop;
        if (across == 0) {
            // Upright: xTop + t * 0 is xTop on every row, so one crossing serves all.
            const Crossing crossing = crossingAt(xTop) | direction;
            for (int j = first; j < last; ++j) append(j, crossing);
            return;
        }
        for (int j = first; j < last; ++j) append(j, crossingAt(xTop + (j + 0.5 - yTop) / height * across) | direction);
    }

    // A crossing: bits 0-28 the first dot whose centre lies right of it
    // (0 ... width), kDown for an edge running toward smaller y (direction
    // -1, else +1), kOnCentre when it lies exactly on the centre of the dot
    // before that one.
    using Crossing = std::uint32_t;
    static constexpr Crossing kDotBits = (Crossing{1} << 29) - 1;
    static constexpr Crossing kDown = Crossing{1} << 30;
    static constexpr Crossing kOnCentre = Crossing{1} << 31;

    int width() const { return m_width; }
    int rows() const { return m_rows; }
    // The crossings of one row, in no particular order, each to visit(c).
    template <class Visit>
    void visitRow(int row, Visit visit) const
    {
        for (const Chunk* chunk = m_heads[static_cast<std::size_t>(row)]; chunk != nullptr; chunk = chunk->next)
            for (int k = 0; k < chunk->count; ++k) visit(chunk->crossings[k]);
    }

private:
    // A row's crossings are kept in chunks of one cache line, chained from
    // the newest; chunks come from blocks of 32 KB, never from one growing
    // array (an allocation of some hundred KB made and dropped per label is
    // mapped and unmapped by the allocator each time, its pages faulting in
    // anew).
    static constexpr int kPerChunk = 13;
    struct Chunk {
        Crossing crossings[kPerChunk];
        std::int32_t count;
        Chunk* next; // the row's next (older) chunk, or null
    };
    static constexpr std::size_t kChunksPerBlock = 512;

    static constexpr int kNoKey = -2;

    // The first row whose scan line y = j + 0.5 lies at or below the point,
    // from -1 to rows + 1 (a point further out counts as one row beyond);
    // kNoKey for a point with a NaN coordinate, whose edges are dropped. An
    // edge between keys a < b crosses the rows a ... b - 1 of the image.
    int rowKey(Point p) const { return p.x != p.x || p.y != p.y ? kNoKey : rowKeyOf(p.y); }
    // Coordinates are clamped to this magnitude so that every crossing
    // stays a finite number; nothing this far out can touch a bitmap.
    static constexpr double kFar = 1.0e12;
    static double clampFar(double v) { return std::min(std::max(v, -kFar), kFar); }

    // The crossing of a scan line at x, without its direction.
    Crossing crossingAt(double x) const
    {
        // Dots from floor(x - 0.5) + 1 on have their centre right of x. x
        // lies between the clamped ends of its edge, far inside the range
        // of long long.
        const double v = x - 0.5;
        const auto t = static_cast<long long>(v);
        const long long left = static_cast<double>(t) > v ? t - 1 : t; // floor(v)
        const auto at = static_cast<Crossing>(std::clamp(left + 1, 0LL, static_cast<long long>(m_width)));
        const bool onCentre = static_cast<double>(left) == v &&
                              static_cast<unsigned long long>(left) < static_cast<unsigned long long>(m_width);
        return at | (onCentre ? kOnCentre : 0);
    }
    void append(int row, Crossing crossing)
    {
        Chunk*& head = m_heads[static_cast<std::size_t>(row)];
        if (head == nullptr || head->count == kPerChunk) head = newChunk(head);
        head->crossings[head->count++] = crossing;
    }
    Chunk* newChunk(Chunk* next);

    int m_width;
    int m_rows;
    double m_below;              // rows + 1
    std::vector<Chunk*> m_heads; // per row: its newest chunk, or null
    // Blocks of chunks, left uninitialised: newChunk sets what it hands out.
    std::vector<std::unique_ptr<Chunk[]>> m_blocks;
    std::size_t m_free = 0; // chunks of the last block in use
    Point m_first, m_last;  // of the current polygon
    int m_firstKey = 0, m_lastKey = 0;
    bool m_open = false; // a polygon has its first point
};

// Sets every dot whose centre lies inside under the non-zero rule (a centre
// exactly on a crossing counts as inside).
void fillPolygons(MonoBitmap& bitmap, const ScanCrossings& crossings);
void fillPolygons(MonoBitmap& bitmap, const std::vector<Polygon>& polygons);

} // namespace kamuro
