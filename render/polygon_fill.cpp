#include "polygon_fill.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "core/text.h"

namespace kamuro {

Polygon lineQuad(Point p, Point q, double t)
{
    double dx = q.x - p.x;
    double dy = q.y - p.y;
    double len = std::hypot(dx, dy);
    if (len == 0) return {};  // all four corners would coincide
    double nx = -dy * t / (2 * len), ny = dx * t / (2 * len);
    double ex = dx * t / (4 * len), ey = dy * t / (4 * len);
    return {
        {p.x - ex + nx, p.y - ey + ny},
        {q.x + ex + nx, q.y + ey + ny},
        {q.x + ex - nx, q.y + ey - ny},
        {p.x - ex - nx, p.y - ey - ny},
    };
}

Polygon circlePolygon(double cx, double cy, double r, bool reversed)
{
    double rounded = roundHalfUp(16 * r);
    int n = std::isnan(rounded) ? 12 : static_cast<int>(std::clamp(rounded, 12.0, 48.0));
    Polygon polygon;
    polygon.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        double theta = 2 * std::numbers::pi * i / n;
        if (reversed) theta = -theta;
        polygon.push_back({cx + r * std::cos(theta), cy + r * std::sin(theta)});
    }
    return polygon;
}

namespace {

// Coordinates are clamped to this magnitude so that every crossing stays a
// finite number; nothing this far out can touch a bitmap. Below 2^40 a
// coordinate minus 0.5 is exact, which the row arithmetic relies on.
constexpr double kFar = 1.0e12;

// ceil and floor for |v| < 2^62 without a call into the maths library; the
// fill calls them for every edge and every span.
double ceilOf(double v)
{
    double t = static_cast<double>(static_cast<long long>(v));
    return t < v ? t + 1 : t;
}
double floorOf(double v)
{
    double t = static_cast<double>(static_cast<long long>(v));
    return t > v ? t - 1 : t;
}

struct Edge {
    double xTop, yTop;   // upper end (smaller y)
    double xBot, yBot;   // lower end
    int dir;             // +1 when the polygon runs toward larger y along it
    int order;           // collection order: the tie-break for equal crossings
    int firstRow;        // the rows whose scan line y = j + 0.5 it crosses,
    int lastRow;         // yTop <= j + 0.5 < yBot, clipped to the bitmap
};

// An edge on the active list with its crossing of the current scan line.
struct Crossing {
    double x;
    int order;
    int dir;
    int edge;

    bool operator<(const Crossing& other) const
    {
        return x < other.x || (x == other.x && order < other.order);
    }
};

std::size_t pointCount(const std::vector<Polygon>& polygons)
{
    std::size_t count = 0;
    for (const Polygon& polygon : polygons) count += polygon.size();
    return count;
}

// The edges that cross at least one scan line of the bitmap. Short edges of
// flattened curves often cross none and never reach the row loop.
std::vector<Edge> collectEdges(const std::vector<Polygon>& polygons, int rows)
{
    std::vector<Edge> edges;
    edges.reserve(pointCount(polygons));
    int order = 0;
    for (const Polygon& polygon : polygons) {
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            Point a = polygon[i];
            Point b = polygon[i + 1 < polygon.size() ? i + 1 : 0];
            if (std::isnan(a.x) || std::isnan(a.y) || std::isnan(b.x) || std::isnan(b.y)) continue;
            if (a.y == b.y) continue;
            int dir = a.y < b.y ? +1 : -1;
            if (dir < 0) std::swap(a, b);
            int edgeOrder = order++;
            double top = std::clamp(a.y, -kFar, kFar), bottom = std::clamp(b.y, -kFar, kFar);
            // Rows j with top <= j + 0.5 < bottom.
            double first = std::max(ceilOf(top - 0.5), 0.0);
            double last = std::min(ceilOf(bottom - 0.5) - 1, rows - 1.0);
            if (first > last) continue;
            edges.push_back({std::clamp(a.x, -kFar, kFar), top, std::clamp(b.x, -kFar, kFar), bottom, dir, edgeOrder,
                             static_cast<int>(first), static_cast<int>(last)});
        }
    }
    return edges;
}

// Edge indices grouped by the row where each starts (a counting sort).
struct RowStarts {
    std::vector<int> offsets;  // rows + 1 entries
    std::vector<int> edges;
};

RowStarts groupByFirstRow(const std::vector<Edge>& edges, int rows)
{
    RowStarts starts{std::vector<int>(static_cast<std::size_t>(rows) + 1, 0), std::vector<int>(edges.size())};
    for (const Edge& e : edges) ++starts.offsets[static_cast<std::size_t>(e.firstRow) + 1];
    for (int j = 0; j < rows; ++j) starts.offsets[j + 1] += starts.offsets[j];
    std::vector<int> next(starts.offsets.begin(), starts.offsets.end() - 1);
    for (std::size_t i = 0; i < edges.size(); ++i)
        starts.edges[static_cast<std::size_t>(next[static_cast<std::size_t>(edges[i].firstRow)]++)] = static_cast<int>(i);
    return starts;
}

// Orders the active list by crossing: its first `kept` entries are still in
// the order of the row above, which edges rarely change, so an insertion
// sort is close to one pass there; the edges that join on this row are
// sorted on their own and merged in.
void sortCrossings(std::vector<Crossing>& active, std::size_t kept, std::vector<Crossing>& scratch)
{
    for (std::size_t i = 1; i < kept; ++i) {
        Crossing moving = active[i];
        std::size_t k = i;
        for (; k > 0 && moving < active[k - 1]; --k) active[k] = active[k - 1];
        active[k] = moving;
    }
    if (kept == active.size()) return;
    std::sort(active.begin() + static_cast<std::ptrdiff_t>(kept), active.end());
    scratch.resize(active.size());
    std::merge(active.begin(), active.begin() + static_cast<std::ptrdiff_t>(kept),
               active.begin() + static_cast<std::ptrdiff_t>(kept), active.end(), scratch.begin());
    active.swap(scratch);
}

// Sets the dots whose centres lie between neighbouring crossings where the
// winding sum to their left is not zero.
void fillRow(MonoBitmap& bitmap, int row, const std::vector<Crossing>& crossings)
{
    int sum = 0;
    for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
        sum += crossings[k].dir;
        if (sum == 0) continue;
        double first = std::max(0.0, ceilOf(crossings[k].x - 0.5));
        double last = std::min(bitmap.w - 1.0, floorOf(crossings[k + 1].x - 0.5));
        if (first <= last) fillRowSpan(bitmap, row, static_cast<int>(first), static_cast<int>(last) + 1);
    }
}

} // namespace

void fillPolygons(MonoBitmap& bitmap, const std::vector<Polygon>& polygons)
{
    if (bitmap.h == 0) return;
    std::vector<Edge> edges = collectEdges(polygons, bitmap.h);
    if (edges.empty()) return;

    // Edges join the active list at their first row and leave it after their
    // last, so each row only looks at the edges that cross it.
    RowStarts starts = groupByFirstRow(edges, bitmap.h);
    std::vector<Crossing> active, scratch;
    for (int j = 0; j < bitmap.h; ++j) {
        std::erase_if(active, [&](const Crossing& c) { return edges[c.edge].lastRow < j; });
        const std::size_t kept = active.size();
        for (int k = starts.offsets[j]; k < starts.offsets[j + 1]; ++k) {
            const Edge& e = edges[starts.edges[k]];
            active.push_back({0, e.order, e.dir, starts.edges[k]});
        }
        if (active.empty()) continue;

        double scan = j + 0.5;
        for (Crossing& c : active) {
            const Edge& e = edges[c.edge];
            c.x = e.xTop + (scan - e.yTop) / (e.yBot - e.yTop) * (e.xBot - e.xTop);
        }
        sortCrossings(active, kept, scratch);
        fillRow(bitmap, j, active);
    }
}

} // namespace kamuro
