#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "core/failure.h"
#include "render/code_placement.h"
#include "render/rasterize.h"

namespace kamuro {
namespace {

using Json = nlohmann::ordered_json;

MonoBitmap render(const std::string& json, int dpi = 203, bool drawCodes = true)
{
    return rasterizeLabel(layoutFromJson(Json::parse(json)), dpi, loadLabelFonts(), drawCodes);
}

std::string label(double w, double h, const std::string& prims, const std::string& codes = "{}")
{
    return R"({"w": )" + std::to_string(w) + R"(, "h": )" + std::to_string(h) + R"(, "prims": [)" + prims +
           R"(], "codes": )" + codes + "}";
}

struct Ink {
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1, count = 0;
    bool operator==(const Ink&) const = default;
};

Ink ink(const MonoBitmap& bitmap)
{
    Ink box;
    for (int y = 0; y < bitmap.h; ++y)
        for (int x = 0; x < bitmap.w; ++x)
            if (getPixel(bitmap, x, y)) {
                box = {std::min(box.minX, x), std::min(box.minY, y), std::max(box.maxX, x), std::max(box.maxY, y),
                       box.count + 1};
            }
    return box;
}

std::ostream& operator<<(std::ostream& out, const Ink& i)
{
    return out << "x " << i.minX << ".." << i.maxX << ", y " << i.minY << ".." << i.maxY << ", " << i.count << " dots";
}

TEST(Rasterize, BitmapSizeFollowsTheResolution)
{
    struct Case {
        double w, h;
        int dpi;
        int dotsW, dotsH, row;
    };
    const Case kCases[] = {
        {58, 40, 203, 464, 320, 58},      {58, 40, 300, 696, 480, 87},
        {58.06, 40, 203, 464, 320, 58},   // 464.48 rounds down
        {58.0625, 40, 203, 465, 320, 59}, // 464.5: halves round up
        {100, 70, 600, 1200, 840, 150},   {58, 40, 150, 464, 320, 58},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.dpi);
        MonoBitmap bitmap = render(label(c.w, c.h, ""), c.dpi);
        EXPECT_EQ(bitmap.w, c.dotsW);
        EXPECT_EQ(bitmap.h, c.dotsH);
        EXPECT_EQ(bitmap.row, c.row);
    }
}

TEST(Rasterize, PrimitivesLandOnTheRightDots)
{
    struct Case {
        const char* name;
        std::string prims;
        Ink expected;
    };
    const Case kCases[] = {
        // 0.05 mm is under a dot: drawn one dot wide, reaching a quarter dot past the ends.
        {"hairline", R"({"t": "line", "x1": 1, "y1": 1, "x2": 5, "y2": 1, "w": 0.05})", {8, 7, 39, 7, 32}},
        // 0.4 mm = 3.2 dots wide, 0.8 dot past each end.
        {"0.4 mm line", R"({"t": "line", "x1": 1, "y1": 1, "x2": 5, "y2": 1, "w": 0.4})", {7, 6, 40, 9, 136}},
        // 2 mm dashed: dashes over 0 ... 0.8 and 1.4 ... 2.0 mm.
        {"dashed", R"({"t": "line", "x1": 1, "y1": 1, "x2": 3, "y2": 1, "w": 0.05, "dash": true})", {8, 7, 23, 7, 12}},
        {"zero-length dash", R"({"t": "line", "x1": 1, "y1": 1, "x2": 1, "y2": 1, "w": 1, "dash": true})", {}},
        // A tiny filled circle keeps a radius of 0.7 dot: its one centre dot.
        {"tiny disc", R"({"t": "circle", "x": 0.0625, "y": 1.9375, "r": 0.05, "fill": true})", {0, 0, 0, 0, 1}},
        {"filled rect", R"({"t": "rect", "x": 1, "y": 0.5, "w": 1, "h": 0.5, "fill": true})", {8, 8, 15, 11, 32}},
        // Outline of 0.2 mm = 1.6 dots centred on the border.
        {"outlined rect", R"({"t": "rect", "x": 1, "y": 0.5, "w": 1, "h": 1})", {7, 3, 16, 12, 60}},
        {"code modules are never drawn as polygons",
         R"({"t": "rect", "x": 1, "y": 0.5, "w": 1, "h": 1, "k": "qr"},
            {"t": "rect", "x": 3, "y": 0.5, "w": 1, "h": 1, "fill": true, "k": "bar"})",
         {}},
        {"unfilled poly strokes its sides",
         R"({"t": "poly", "pts": [[1, 0.5], [2, 0.5], [2, 1.5]]})",
         {8, 4, 16, 12, 37}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ink(render(label(10, 2, c.prims))), c.expected);
        EXPECT_EQ(ink(render(label(10, 2, c.prims), 203, false)), c.expected);
    }
}

TEST(Rasterize, OverlapsFollowTheWindingOfTheirShapes)
{
    const char* line = R"({"t": "line", "x1": 2, "y1": 1, "x2": 8, "y2": 1, "w": 0.4})";
    MonoBitmap discOverLine = render(label(10, 2, std::string(line) + R"(,
        {"t": "circle", "x": 5, "y": 1, "r": 0.75, "fill": true})"));
    EXPECT_FALSE(getPixel(discOverLine, 40, 8)); // line and disc cancel
    EXPECT_TRUE(getPixel(discOverLine, 20, 8));  // line alone
    EXPECT_TRUE(getPixel(discOverLine, 40, 3));  // disc alone

    MonoBitmap crossing = render(label(10, 2, std::string(line) + R"(,
        {"t": "line", "x1": 5, "y1": 0.2, "x2": 5, "y2": 1.8, "w": 0.4})"));
    EXPECT_TRUE(getPixel(crossing, 40, 8)); // strokes add up
}

TEST(Rasterize, TextStartsAtItsReferencePoint)
{
    Ink text = ink(render(label(20, 5, R"({"t": "text", "x": 2, "y": 1, "s": "H", "size": 3})")));
    EXPECT_GE(text.minX, 16);
    EXPECT_LE(text.minX, 19);
    EXPECT_EQ(text.maxY, 31); // the foot of the H sits on the baseline at 32
    EXPECT_GT(text.count, 50);
}

TEST(Rasterize, CodesAreDrawnOnWholeDotsAfterTheFill)
{
    std::string codes = R"({"bar": {"x": 2, "y": 2, "w": 16.5, "h": 5, "module": 0.25, "data": "A1234"},
                            "qr": {"x": 30, "y": 10, "size": 15, "n": 21, "data": "KMR-1"}})";
    std::string json = label(50, 30, "", codes);
    EXPECT_EQ(ink(render(json, 203, false)), Ink{});

    LabelLayout layout = layoutFromJson(Json::parse(json));
    NativeCodePlacement placed = nativeCodePlacement(layout, 8);
    MonoBitmap expected(400, 240);
    drawQr(expected, placed.qr->x, placed.qr->y, placed.qr->m, "KMR-1");
    drawCode128(expected, placed.bar->x, placed.bar->y, placed.bar->h, placed.bar->md, "A1234");
    EXPECT_EQ(render(json), expected);
    EXPECT_EQ(ink(expected).minY, 240 - 25 * 8); // the QR's top edge
}

TEST(Rasterize, RefusesWhatCannotBeDrawn)
{
    struct Case {
        std::string json;
        const char* message;
    };
    const Case kCases[] = {
        {label(10, 2, "", R"({"bar": {"x": 0, "y": 0, "w": 5, "h": 1, "module": 0.2, "data": "Шкаф"}})"),
         "code128: only printable ASCII"},
        {label(10, 2, R"({"t": "line", "x1": 0, "y1": 1, "x2": 1e7, "y2": 1, "w": 0.1, "dash": true})"),
         "layout: the drawing is too complex to print"},
        // Far out, each 0.8 mm dash of these 600 m lines collapses to a point
        // and adds no polygon; the dashes still count, per label: each line
        // alone stays under the cap, the two together do not.
        {label(10, 2,
               R"({"t": "line", "x1": 1e20, "y1": 1, "x2": 100000000000000600000, "y2": 1, "w": 0.1, "dash": true},
                         {"t": "line", "x1": 1e20, "y1": 1, "x2": 100000000000000600000, "y2": 1, "w": 0.1, "dash": true})"),
         "layout: the drawing is too complex to print"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.message);
        try {
            render(c.json);
            ADD_FAILURE() << "no failure";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), c.message);
        }
    }
    // A hostile but well-formed layout still renders: far-off and huge shapes clip.
    MonoBitmap far = render(label(10, 2, R"({"t": "circle", "x": 1e300, "y": -1e300, "r": 1e300, "fill": true},
        {"t": "text", "x": -1e200, "y": 1, "s": "far", "size": 1e250})"));
    EXPECT_EQ(far.w, 80);
    MonoBitmap farDashes = render(label(
        10, 2, R"({"t": "line", "x1": 1e20, "y1": 1, "x2": 100000000000000600000, "y2": 1, "w": 0.1, "dash": true})"));
    EXPECT_EQ(ink(farDashes).count, 0);
}

// Layouts come from the network: any number in any key must end in an image
// or a Failure, never a crash, another exception or an unbounded allocation
// (the sanitizer build runs this too).
TEST(Rasterize, SurvivesHostileNumbers)
{
    std::ifstream in(std::string(KAMURO_TEST_DATA) + "/part_label_58x40.json");
    std::stringstream text;
    text << in.rdbuf();
    const Json fixture = Json::parse(text.str());
    const double kHostile[] = {0, -1, 0.5, 1000, 1000.0001, 5e9, -5e9, 1e300, -1e300, 1e-300, 177, 178};

    std::mt19937 random(7);
    int rendered = 0, refused = 0;
    for (int round = 0; round < 150; ++round) {
        Json layout = fixture;
        std::function<void(Json&)> mutate = [&](Json& node) {
            if (node.is_number() && random() % 4 == 0) node = kHostile[random() % std::size(kHostile)];
            if (node.is_structured())
                for (Json& child : node) mutate(child);
        };
        mutate(layout);
        try {
            MonoBitmap bitmap = rasterizeLabel(layoutFromJson(layout), round % 2 ? 300 : 203, loadLabelFonts());
            EXPECT_LE(bitmap.data.size(), 12'000u * 12'000u / 8) << layout.dump();
            ++rendered;
        } catch (const Failure&) {
            ++refused;
        }
    }
    EXPECT_GT(rendered, 0);
    EXPECT_GT(refused, 0);
}

} // namespace
} // namespace kamuro
