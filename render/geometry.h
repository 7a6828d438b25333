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

// Label millimetres (origin bottom-left, y up) to the dots of a label image
// (origin top-left, y down), unrounded.
struct LabelToDots {
    double dotsPerMm = 8;
    double labelHeight = 0;  // mm

    Point operator()(double x, double y) const { return {x * dotsPerMm, (labelHeight - y) * dotsPerMm}; }
};

} // namespace kamuro
