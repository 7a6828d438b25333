#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "render/polygon_fill.h"

namespace kamuro {
namespace {

// Twice the enclosed area, positive when the fill counts the inside as +1
// (y downward: the right side runs up, the left side down).
double windingArea2(const Polygon& p)
{
    double sum = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Point& a = p[i];
        const Point& b = p[(i + 1) % p.size()];
        sum += (b.x - a.x) * (b.y + a.y);
    }
    return sum;
}

Polygon box(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// The fill rule stated plainly: every row tests every edge.
MonoBitmap referenceFill(int w, int h, const std::vector<Polygon>& polygons)
{
    struct E { double xu, yu, xl, yl; int dir, order; };
    std::vector<E> edges;
    for (const Polygon& p : polygons)
        for (std::size_t i = 0; i < p.size(); ++i) {
            Point a = p[i], b = p[(i + 1) % p.size()];
            if (a.y == b.y) continue;
            int order = static_cast<int>(edges.size());
            edges.push_back(a.y < b.y ? E{a.x, a.y, b.x, b.y, 1, order} : E{b.x, b.y, a.x, a.y, -1, order});
        }
    MonoBitmap bitmap(w, h);
    for (int j = 0; j < h; ++j) {
        double s = j + 0.5;
        std::vector<std::pair<std::pair<double, int>, int>> xs;
        for (const E& e : edges)
            if (e.yu <= s && s < e.yl)
                xs.push_back({{e.xu + (s - e.yu) / (e.yl - e.yu) * (e.xl - e.xu), e.order}, e.dir});
        std::sort(xs.begin(), xs.end());
        int sum = 0;
        for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
            sum += xs[k].second;
            if (sum == 0) continue;
            for (int i = std::max(0, (int)std::ceil(xs[k].first.first - 0.5));
                 i <= std::min(w - 1, (int)std::floor(xs[k + 1].first.first - 0.5)); ++i)
                setPixel(bitmap, i, j);
        }
    }
    return bitmap;
}

TEST(PolygonFill, StrokeAndCirclePolygons)
{
    Polygon quad = lineQuad({0, 0}, {10, 0}, 2);
    EXPECT_EQ(quad, (Polygon{{-0.5, 1}, {10.5, 1}, {10.5, -1}, {-0.5, -1}}));
    EXPECT_GT(windingArea2(quad), 0);
    EXPECT_GT(windingArea2(lineQuad({10, 3}, {0, -4}, 2)), 0);  // +1 whatever the direction
    EXPECT_TRUE(lineQuad({3, 3}, {3, 3}, 2).empty());

    struct Case {
        double r;
        std::size_t vertices;
    };
    const Case kCases[] = {{0.1, 12}, {0.7, 12}, {0.78, 12}, {0.8, 13}, {2, 32}, {3, 48}, {50, 48}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.r);
        Polygon circle = circlePolygon(5, 5, c.r);
        EXPECT_EQ(circle.size(), c.vertices);
        EXPECT_LT(windingArea2(circle), 0);
        EXPECT_GT(windingArea2(circlePolygon(5, 5, c.r, true)), 0);
        EXPECT_DOUBLE_EQ(circle[0].x, 5 + c.r);
    }
}

TEST(PolygonFill, CentresOnEdgesAndWindingSums)
{
    struct Case {
        const char* name;
        std::vector<Polygon> polygons;
        std::vector<std::string> rows;  // '#' black
    };
    const Case kCases[] = {
        {"centres exactly on the left and right edges are inside", {box(1.5, 1, 3.5, 2)},
         {"........", ".###....", "........"}},
        {"opposite directions cancel where they overlap",
         {box(0, 0, 4, 3), {{2, 0}, {2, 3}, {6, 3}, {6, 0}}},
         {"##..##..", "##..##..", "##..##.."}},
        {"the same direction stays black", {box(0, 0, 4, 3), box(2, 0, 6, 3)},
         {"######..", "######..", "######.."}},
        {"a counter of the opposite direction stays white",
         {box(0, 0, 7, 3), {{2, 1}, {2, 2}, {5, 2}, {5, 1}}},
         {"#######.", "##...##.", "#######."}},
        {"drawing off the bitmap is clipped", {box(-100, -100, 2, 100), box(7.5, 2.5, 1e9, 1e9)},
         {"##......", "##......", "##.....#"}},
        {"non-finite points are dropped", {box(0, 0, 1, 1), {{NAN, 0}, {1, NAN}, {2, 2}}},
         {"#.......", "........", "........"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        MonoBitmap bitmap(8, 3);
        fillPolygons(bitmap, c.polygons);
        for (int y = 0; y < 3; ++y) {
            std::string row;
            for (int x = 0; x < 8; ++x) row += getPixel(bitmap, x, y) ? '#' : '.';
            EXPECT_EQ(row, c.rows[static_cast<std::size_t>(y)]) << "row " << y;
        }
    }
}

// The active-edge fill must give the very image of the plain rule, also for
// crossings with equal x (shared edges) and self-intersecting polygons.
TEST(PolygonFill, MatchesThePlainRuleOnRandomShapes)
{
    std::mt19937 random(20261213);
    std::uniform_real_distribution<double> coordinate(-5, 45);
    std::uniform_int_distribution<int> grid(-2, 22);
    for (int round = 0; round < 300; ++round) {
        std::vector<Polygon> polygons;
        int count = 1 + round % 6;
        for (int i = 0; i < count; ++i) {
            Polygon polygon;
            int vertices = 3 + static_cast<int>(random() % 6);
            bool onGrid = round % 3 == 0;  // half-dot grid: many exact ties
            for (int v = 0; v < vertices; ++v)
                polygon.push_back(onGrid ? Point{grid(random) * 1.5, grid(random) * 1.5}
                                         : Point{coordinate(random), coordinate(random)});
            polygons.push_back(polygon);
        }
        if (round % 5 == 0) polygons.push_back(circlePolygon(20, 15, 9, round % 2 == 0));
        MonoBitmap bitmap(40, 30);
        fillPolygons(bitmap, polygons);
        ASSERT_EQ(bitmap, referenceFill(40, 30, polygons)) << "round " << round;
    }
}

} // namespace
} // namespace kamuro
