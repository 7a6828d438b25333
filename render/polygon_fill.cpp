// The scanline fill under the non-zero winding rule, summed over all
// polygons of one call.
//
// The rule: on the scan line through a row's dot centres, the crossings of
// all edges sorted by x (equal x in collection order); a dot is black when
// its centre lies between two neighbouring crossings, a centre on a crossing
// included, and the directions of the crossings up to the left one do not
// sum to zero.
//
// Sorting is not needed to apply it. A crossing at x counts for the dots
// right of it, those from floor(x - 0.5) + 1 on, so each row adds the
// crossing's direction to that dot and the winding of every dot is a
// running sum along the row. A bit per dot marks where something was added,
// and the row is walked from mark to mark, a word of 64 dots at a time:
// the cost is the crossings plus the row's width / 64.
//
// Only a crossing exactly on a dot centre is special: the spans on both
// sides of it and between it and other crossings on the same centre all
// reach that dot. The dot is black when the sum before them is not zero
// (the span that ends there sets it), when two or more lie on it (each
// crossing moves the sum by one, so between the first two it is not zero
// if it was zero before), or when the sum after them is not zero and
// another crossing follows. Which of them comes first thus never matters,
// and such crossings are only kept apart and grouped by dot.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include "polygon_fill.h"

namespace kamuro {

namespace {

// Coordinates are clamped to this magnitude so that every crossing stays a
// finite number; nothing this far out can touch a bitmap.
constexpr double kFar = 1.0e12;

// floor for |v| < 2^62 without a call into the maths library.
double floorOf(double v)
{
    double t = static_cast<double>(static_cast<long long>(v));
    return t > v ? t - 1 : t;
}

double clampFar(double v) { return std::clamp(v, -kFar, kFar); }

// A crossing that lies exactly on the centre of dot `dot`.
struct CentreCrossing {
    int dot;
    int dir;

    bool operator<(const CentreCrossing& other) const { return dot < other.dot; }
};

// One scan row: crossings are added, then the row is set.
class RowWinding {
public:
    explicit RowWinding(int width)
        : m_width(width),
          m_delta(static_cast<std::size_t>(width) + 1, 0),
          m_marks((static_cast<std::size_t>(width) + 64) / 64, 0)
    {
    }

    void add(double x, int dir)
    {
        // Dots from floor(x - 0.5) + 1 on have their centre right of x.
        const double v = x - 0.5;
        const double left = floorOf(std::clamp(v, -1.0, static_cast<double>(m_width)));
        const int at = static_cast<int>(std::min(left + 1, static_cast<double>(m_width)));
        m_delta[static_cast<std::size_t>(at)] += dir;
        m_marks[static_cast<std::size_t>(at) >> 6] |= std::uint64_t{1} << (at & 63);
        if (v == left && left >= 0 && left < m_width) m_centres.push_back({at - 1, dir});
        m_rightmost = std::max(m_rightmost, v);
    }

    // Sets the row's black dots and makes the winding ready for the next row.
    void finish(std::uint8_t* line)
    {
        if (!m_centres.empty()) std::sort(m_centres.begin(), m_centres.end());
        std::size_t centre = 0;
        int sum = 0, from = 0;
        for (std::size_t word = 0; word < m_marks.size(); ++word) {
            for (std::uint64_t bits = m_marks[word]; bits != 0; bits &= bits - 1) {
                const int at = static_cast<int>(word * 64) + std::countr_zero(bits);
                if (sum != 0 && from < at) setRowDots(line, from, at);
                if (centre < m_centres.size() && m_centres[centre].dot == at - 1) centre = onCentre(line, centre, sum);
                sum += m_delta[static_cast<std::size_t>(at)];
                m_delta[static_cast<std::size_t>(at)] = 0;
                from = at;
            }
            m_marks[word] = 0;
        }
        m_centres.clear();
        m_rightmost = -2;
    }

private:
    // The crossings on one dot's centre, from m_centres[first] on (see the
    // top of this file). Returns the index past them.
    std::size_t onCentre(std::uint8_t* line, std::size_t first, int sumBefore) const
    {
        const int dot = m_centres[first].dot;
        std::size_t k = first;
        int sum = sumBefore;
        for (; k < m_centres.size() && m_centres[k].dot == dot; ++k) sum += m_centres[k].dir;
        const bool black = k - first >= 2 || (sum != 0 && m_rightmost > dot);
        if (black) line[dot >> 3] |= static_cast<std::uint8_t>(0x80u >> (dot & 7));
        return k;
    }

    int m_width;
    std::vector<int> m_delta;            // per dot 0 ... width: winding added there
    std::vector<std::uint64_t> m_marks;  // a bit per entry of m_delta touched
    std::vector<CentreCrossing> m_centres;
    double m_rightmost = -2;             // largest x - 0.5 of the row's crossings
};

} // namespace

void ScanEdges::close()
{
    if (m_open) edge(m_last, m_lastKey, m_first, m_firstKey);
    m_open = false;
}

void ScanEdges::polygon(std::span<const Point> points)
{
    for (const Point& p : points) point(p);
    close();
}

// Keeps the edge from a to b when it crosses a scan line; most edges of
// flattened curves cross none and cost a comparison of their keys.
void ScanEdges::edge(Point a, int keyA, Point b, int keyB)
{
    if (keyA == kNoKey || keyB == kNoKey) return;
    keyA = std::clamp(keyA, 0, m_rows);
    keyB = std::clamp(keyB, 0, m_rows);
    if (keyA == keyB) return;
    const int dir = keyA < keyB ? +1 : -1;
    if (dir < 0) {
        std::swap(a, b);
        std::swap(keyA, keyB);
    }
    if (m_count % kBlock == 0) m_blocks.emplace_back().reserve(kBlock);
    const double xTop = clampFar(a.x), yTop = clampFar(a.y);
    m_blocks.back().push_back(
        {xTop, yTop, clampFar(b.y) - yTop, clampFar(b.x) - xTop, dir, keyA, keyB});
    ++m_count;
}

// Edge indices grouped by the row where each starts (a counting sort),
// collection order kept within a row.
std::vector<int> ScanEdges::byFirstRow() const
{
    std::vector<int> start(static_cast<std::size_t>(m_rows) + 1, 0);
    for (std::size_t i = 0; i < m_count; ++i) ++start[static_cast<std::size_t>(at(i).firstRow) + 1];
    for (int j = 0; j < m_rows; ++j) start[static_cast<std::size_t>(j) + 1] += start[static_cast<std::size_t>(j)];
    std::vector<int> sorted(m_count);
    for (std::size_t i = 0; i < m_count; ++i)
        sorted[static_cast<std::size_t>(start[static_cast<std::size_t>(at(i).firstRow)]++)] = static_cast<int>(i);
    return sorted;
}

void fillPolygons(MonoBitmap& bitmap, const ScanEdges& edges)
{
    if (bitmap.h == 0 || bitmap.w == 0 || edges.count() == 0) return;
    const int rows = std::min(bitmap.h, edges.m_rows);
    const std::vector<int> starting = edges.byFirstRow();
    auto startingEdge = [&](std::size_t k) -> const ScanEdges::Edge& {
        return edges.at(static_cast<std::size_t>(starting[k]));
    };

    // Edges join the active list at their first row and leave it after their
    // last, so each row only looks at the edges that cross it.
    RowWinding winding(bitmap.w);
    std::vector<ScanEdges::Edge> active;
    std::size_t next = 0;
    for (int j = startingEdge(0).firstRow; j < rows && (next < starting.size() || !active.empty()); ++j) {
        std::erase_if(active, [j](const ScanEdges::Edge& e) { return e.endRow <= j; });
        for (; next < starting.size() && startingEdge(next).firstRow == j; ++next) active.push_back(startingEdge(next));
        if (active.empty()) continue;

        const double scan = j + 0.5;
        for (const ScanEdges::Edge& e : active)
            winding.add(e.xTop + (scan - e.yTop) / e.height * e.width, e.dir);
        winding.finish(bitmap.data.data() + static_cast<std::size_t>(j) * bitmap.row);
    }
}

void fillPolygons(MonoBitmap& bitmap, const std::vector<Polygon>& polygons)
{
    ScanEdges edges(bitmap.h);
    for (const Polygon& polygon : polygons) edges.polygon(polygon);
    fillPolygons(bitmap, edges);
}

} // namespace kamuro
