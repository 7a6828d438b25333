#pragma once
// Points and closed polygons in dot coordinates (y downward) or label
// millimetres (y upward), as each caller states.

#include <vector>

namespace kamuro {

struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
};

// A closed contour: the last point joins the first.
using Polygon = std::vector<Point>;

} // namespace kamuro
