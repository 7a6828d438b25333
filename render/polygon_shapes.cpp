// The stroke and circle polygons the raster renderer builds its drawing of.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "core/text.h"
#include "polygon_fill.h"

namespace kamuro {

int lineQuadInto(Point p, Point q, double t, std::span<Point, 4> out)
{
    double dx = q.x - p.x;
    double dy = q.y - p.y;
    double len = std::hypot(dx, dy);
    if (len == 0) return 0; // all four corners would coincide
    double nx = -dy * t / (2 * len), ny = dx * t / (2 * len);
    double ex = dx * t / (4 * len), ey = dy * t / (4 * len);
    out[0] = {p.x - ex + nx, p.y - ey + ny};
    out[1] = {q.x + ex + nx, q.y + ey + ny};
    out[2] = {q.x + ex - nx, q.y + ey - ny};
    out[3] = {p.x - ex - nx, p.y - ey - ny};
    return 4;
}

Polygon lineQuad(Point p, Point q, double t)
{
    std::array<Point, 4> corners;
    return Polygon(corners.begin(), corners.begin() + lineQuadInto(p, q, t, corners));
}

namespace {

constexpr int kFewestVertices = 12;

// cos and sin of every vertex angle 2 pi i / n (and of its negative) for
// every vertex count n, computed once by the very expressions a vertex
// would use, so a circle costs no trigonometry and keeps its exact points.
class UnitCircles {
public:
    UnitCircles()
    {
        int start = 0;
        for (int n = kFewestVertices; n <= kMostCircleVertices; ++n) {
            m_start[static_cast<std::size_t>(n)] = start;
            for (int i = 0; i < n; ++i) {
                const double theta = 2 * std::numbers::pi * i / n;
                m_turns[0][static_cast<std::size_t>(start + i)] = {std::cos(theta), std::sin(theta)};
                m_turns[1][static_cast<std::size_t>(start + i)] = {std::cos(-theta), std::sin(-theta)};
            }
            start += n;
        }
    }
    // The n unit vectors of an n-gon, counterclockwise or reversed.
    const Point* vertices(int n, bool reversed) const
    {
        return &m_turns[reversed ? 1 : 0][static_cast<std::size_t>(m_start[static_cast<std::size_t>(n)])];
    }

private:
    static constexpr int kAll = (kFewestVertices + kMostCircleVertices) * (kMostCircleVertices - kFewestVertices + 1) /
                                2;
    std::array<int, kMostCircleVertices + 1> m_start{};
    std::array<std::array<Point, kAll>, 2> m_turns{};
};

const UnitCircles& unitCircles()
{
    static const UnitCircles circles;
    return circles;
}

} // namespace

int circleInto(double cx, double cy, double r, bool reversed, std::span<Point, kMostCircleVertices> out)
{
    double rounded = roundHalfUp(16 * r);
    int n = std::isnan(rounded)
                ? kFewestVertices
                : static_cast<int>(std::clamp(rounded, double{kFewestVertices}, double{kMostCircleVertices}));
    const Point* unit = unitCircles().vertices(n, reversed);
    for (int i = 0; i < n; ++i) out[static_cast<std::size_t>(i)] = {cx + r * unit[i].x, cy + r * unit[i].y};
    return n;
}

Polygon circlePolygon(double cx, double cy, double r, bool reversed)
{
    std::array<Point, kMostCircleVertices> vertices;
    return Polygon(vertices.begin(), vertices.begin() + circleInto(cx, cy, r, reversed, vertices));
}

} // namespace kamuro
