#pragma once
// Points and closed polygons in dot coordinates (y downward) or label
// millimetres (y upward), as each caller states.

#include <span>
#include <utility>
#include <vector>

namespace kamuro {

struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
};

// A closed contour: the last point joins the first.
using Polygon = std::vector<Point>;

// Polygons collected the way a drawing hands them to a fill: point by point,
// each polygon ended by close(), or whole. Empty polygons are not kept.
class PolygonList {
public:
    void point(Point p)
    {
        if (!m_open) m_polygons.emplace_back();
        m_open = true;
        m_polygons.back().push_back(p);
    }
    void close() { m_open = false; }
    void polygon(std::span<const Point> points)
    {
        close();
        if (!points.empty()) m_polygons.emplace_back(points.begin(), points.end());
    }
    std::vector<Polygon> take() { return std::move(m_polygons); }

private:
    std::vector<Polygon> m_polygons;
    bool m_open = false;
};

// Label millimetres (origin bottom-left, y up) to the dots of a label image
// (origin top-left, y down), unrounded.
struct LabelToDots {
    double dotsPerMm = 8;
    double labelHeight = 0; // mm

    Point operator()(double x, double y) const { return {x * dotsPerMm, (labelHeight - y) * dotsPerMm}; }
};

} // namespace kamuro
