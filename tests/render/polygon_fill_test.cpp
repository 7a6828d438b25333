#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>

#include "render/polygon_fill.h"
#include "render/rasterize.h"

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
    struct E {
        double xu, yu, xl, yl;
        int dir, order;
    };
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
    EXPECT_GT(windingArea2(lineQuad({10, 3}, {0, -4}, 2)), 0); // +1 whatever the direction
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

    // Every vertex count, both directions: the very points of the plain
    // formula, bit for bit.
    for (int n = 12; n <= 48; ++n) {
        const double r = n / 16.0;
        for (bool reversed : {false, true}) {
            SCOPED_TRACE(testing::Message() << n << (reversed ? " reversed" : ""));
            Polygon plain;
            for (int i = 0; i < n; ++i) {
                double theta = 2 * std::numbers::pi * i / n;
                if (reversed) theta = -theta;
                plain.push_back({1.25 + r * std::cos(theta), -7.5 + r * std::sin(theta)});
            }
            EXPECT_EQ(circlePolygon(1.25, -7.5, r, reversed), plain);
        }
    }
}

TEST(PolygonFill, CentresOnEdgesAndWindingSums)
{
    struct Case {
        const char* name;
        std::vector<Polygon> polygons;
        std::vector<std::string> rows; // '#' black
    };
    const Case kCases[] = {
        {"centres exactly on the left and right edges are inside",
         {box(1.5, 1, 3.5, 2)},
         {"........", ".###....", "........"}},
        {"opposite directions cancel where they overlap",
         {box(0, 0, 4, 3), {{2, 0}, {2, 3}, {6, 3}, {6, 0}}},
         {"##..##..", "##..##..", "##..##.."}},
        {"the same direction stays black", {box(0, 0, 4, 3), box(2, 0, 6, 3)}, {"######..", "######..", "######.."}},
        {"a counter of the opposite direction stays white",
         {box(0, 0, 7, 3), {{2, 1}, {2, 2}, {5, 2}, {5, 1}}},
         {"#######.", "##...##.", "#######."}},
        {"drawing off the bitmap is clipped",
         {box(-100, -100, 2, 100), box(7.5, 2.5, 1e9, 1e9)},
         {"##......", "##......", "##.....#"}},
        {"non-finite points are dropped",
         {box(0, 0, 1, 1), {{NAN, 0}, {1, NAN}, {2, 2}}},
         {"#.......", "........", "........"}},
        // Two crossings on one centre: the sum between them is not zero.
        {"a shape and its reverse cancel, but dots centred on their edges stay black",
         {box(1.5, 0, 3.5, 3), {{1.5, 0}, {1.5, 3}, {3.5, 3}, {3.5, 0}}},
         {".#.#....", ".#.#....", ".#.#...."}},
        {"shapes meeting on a dot centre share that dot",
         {box(0.5, 0, 2.5, 3), box(2.5, 0, 4.5, 3)},
         {"#####...", "#####...", "#####..."}},
        // An edge lost to a NaN point leaves the outline open: nothing after
        // its last crossing is set, whatever the sum there.
        {"an open outline sets nothing right of its last crossing",
         {{{1, 0.2}, {5.5, 0.2}, {5.5, 2.8}, {NAN, 1.5}}},
         {"........", "........", "........"}},
        {"an open outline followed by another shape fills up to it",
         {{{1, 0.2}, {5.5, 0.2}, {5.5, 2.8}, {NAN, 1.5}}, box(7.5, 0, 7.8, 3)},
         {".....###", ".....###", ".....###"}},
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

// Keys taken many at a time are the keys taken one by one: scan lines
// exactly hit, a hair above and below them, both clamps, odd counts.
TEST(PolygonFill, RowKeysInBulkAreTheKeysOneByOne)
{
    const ScanCrossings crossings(8, 6);
    std::vector<double> ys;
    for (int j = -3; j <= 9; ++j)
        for (double y : {j + 0.5, j + 0.0, j + 0.25, j + 0.75})
            for (double towards : {-1e9, 1e9}) ys.push_back(std::nextafter(y, towards)), ys.push_back(y);
    std::mt19937 random(17);
    std::uniform_real_distribution<double> anywhere(-1e6, 1e6), near(-2, 9);
    for (int k = 0; k < 1000; ++k) ys.push_back(k % 2 ? anywhere(random) : near(random));
    for (std::size_t n : {ys.size(), ys.size() - 1, std::size_t{1}, std::size_t{0}}) {
        std::vector<int> keys(n, -99);
        crossings.rowKeysOf(ys.data(), keys.data(), n);
        for (std::size_t j = 0; j < n; ++j) ASSERT_EQ(keys[j], crossings.rowKeyOf(ys[j])) << "y " << ys[j];
    }
}

// Random shapes, self-intersecting and overlapping, on bitmaps whose widths
// straddle the fill's 64-dot words; every third round on the half-dot grid,
// so that many crossings fall exactly on dot centres.
TEST(PolygonFill, MatchesThePlainRuleOnRandomShapes)
{
    struct Size {
        int w, h;
    };
    const Size kSizes[] = {{40, 30}, {1, 5}, {63, 9}, {64, 7}, {65, 11}, {130, 24}, {200, 6}};
    std::mt19937 random(20261213);
    for (const Size& size : kSizes) {
        std::uniform_real_distribution<double> x(-5, size.w + 5), y(-5, size.h + 5);
        std::uniform_int_distribution<int> gridX(-2, size.w / 1.5 + 2), gridY(-2, size.h / 1.5 + 2);
        for (int round = 0; round < 200; ++round) {
            std::vector<Polygon> polygons;
            int count = 1 + round % 6;
            for (int i = 0; i < count; ++i) {
                Polygon polygon;
                int vertices = 3 + static_cast<int>(random() % 6);
                bool onGrid = round % 3 == 0;
                for (int v = 0; v < vertices; ++v)
                    polygon.push_back(onGrid ? Point{gridX(random) * 1.5, gridY(random) * 1.5}
                                             : Point{x(random), y(random)});
                polygons.push_back(polygon);
            }
            if (round % 5 == 0) polygons.push_back(circlePolygon(size.w / 2.0, size.h / 2.0, 9, round % 2 == 0));
            MonoBitmap bitmap(size.w, size.h);
            fillPolygons(bitmap, polygons);
            ASSERT_EQ(bitmap, referenceFill(size.w, size.h, polygons)) << size.w << "x" << size.h << " round " << round;
        }
    }
}

LabelLayout layoutOf(const nlohmann::ordered_json& json) { return layoutFromJson(json); }

// The label's own drawing, filled through its edges as rasterizeLabel does,
// against the plain rule over the polygons it hands to the fill.
void expectPlainRule(const LabelLayout& layout, int dpi)
{
    const MonoBitmap image = rasterizeLabel(layout, dpi, loadLabelFonts(), false);
    const std::vector<Polygon> polygons = labelPolygons(layout, dpi, loadLabelFonts());
    ASSERT_FALSE(polygons.empty());
    EXPECT_EQ(image, referenceFill(image.w, image.h, polygons));
}

// Glyph outlines of every rotation and anchor, small to large, placed on a
// sixteenth of a millimetre (half a dot at 203 dpi: their straight stems
// and the baselines cross on dot centres) and anywhere.
TEST(PolygonFill, MatchesThePlainRuleOnGlyphOutlines)
{
    const char* kTexts[] = {"Боковина левая",           "№ 2024-0153 · 3/12", "ЛДСП Egger H1145 ST10", "OQ@8&%$ Ø35 ×",
                            "Пила → Кромка → Присадка", "illi|Il1 ЖШЩ",       "AVWAY Ty 1.5"};
    const char* kAnchors[] = {"", "middle", "end"};
    std::mt19937 random(16);
    for (int round = 0; round < 12; ++round) {
        nlohmann::ordered_json prims = nlohmann::ordered_json::array();
        for (int i = 0; i < 8; ++i) {
            const bool onGrid = (round + i) % 2 == 0;
            auto at = [&](int most) {
                return onGrid ? static_cast<int>(random() % (most * 16)) / 16.0 : (random() % (most * 1000)) / 1000.0;
            };
            prims.push_back({{"t", "text"},
                             {"x", at(58)},
                             {"y", at(40)},
                             {"s", kTexts[random() % std::size(kTexts)]},
                             {"size", 1.5 + (random() % 90) / 20.0},
                             {"bold", random() % 2 == 0},
                             {"rot", static_cast<int>(random() % 4) * 90},
                             {"anchor", kAnchors[random() % 3]}});
        }
        const LabelLayout layout = layoutOf(
            {{"w", 58}, {"h", 40}, {"prims", prims}, {"codes", nlohmann::ordered_json::object()}});
        for (int dpi : {203, 300}) {
            SCOPED_TRACE(testing::Message() << "round " << round << " at " << dpi);
            expectPlainRule(layout, dpi);
        }
    }
}

TEST(PolygonFill, MatchesThePlainRuleOnPartLabels)
{
    for (const char* name : {"part_label_58x40.json", "part_label_100x70.json"}) {
        std::ifstream in(std::string(KAMURO_TEST_DATA) + "/" + name);
        std::stringstream text;
        text << in.rdbuf();
        const LabelLayout layout = layoutOf(nlohmann::ordered_json::parse(text.str()));
        for (int dpi : {203, 300}) {
            SCOPED_TRACE(testing::Message() << name << " at " << dpi);
            expectPlainRule(layout, dpi);
        }
    }
}

} // namespace
} // namespace kamuro
