#pragma once
// Stroke and circle polygons, and the scanline fill under the non-zero
// winding rule summed over all polygons of one call.

#include <vector>

#include "geometry.h"
#include "mono_bitmap.h"

namespace kamuro {

// A stroke t dots wide from p to q, reaching t/4 beyond each end; empty when
// p == q. Winding +1 inside (y downward) whatever the direction of p -> q.
Polygon lineQuad(Point p, Point q, double t);

// round(16 r) vertices, clamped to 12 ... 48. Winding -1 inside, +1 reversed.
Polygon circlePolygon(double cx, double cy, double r, bool reversed = false);

// Sets every dot whose centre lies inside under the non-zero rule (a centre
// exactly on a crossing counts as inside).
void fillPolygons(MonoBitmap& bitmap, const std::vector<Polygon>& polygons);

} // namespace kamuro
