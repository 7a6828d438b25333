#include <gtest/gtest.h>

#include "core/failure.h"
#include "render/label_layout.h"

namespace kamuro {
namespace {

using Json = nlohmann::ordered_json;

TEST(LabelLayout, ReadsEveryKindAndWritesItBack)
{
    Json json = Json::parse(R"({
        "w": 58, "h": 40.5, "compact": true, "module": 0.25, "extra": {"ignored": 1},
        "prims": [
            {"t": "text", "x": 1, "y": 2, "s": "Боковина", "size": 3, "bold": true, "anchor": "middle", "rot": 90},
            {"t": "text", "x": 1, "y": 2, "s": "a", "size": 3, "bold": null, "anchor": null, "rot": null},
            {"t": "line", "x1": 0, "y1": 0, "x2": 5, "y2": 5, "w": 0.4, "dash": true},
            {"t": "rect", "x": 1, "y": 1, "w": 2, "h": 3, "fill": true, "lw": 0.3, "k": "bar"},
            {"t": "circle", "x": 4, "y": 4, "r": 1.5, "lw": null},
            {"t": "poly", "pts": [[0, 0], [1, 0], [1, 1.5]], "fill": true},
            {"t": "arrow", "x": 1},
            {"t": "text", "x": 1, "y": 2, "s": "b", "size": 3, "rot": 45, "anchor": 7}
        ],
        "codes": {"bar": {"x": 2, "y": 1, "w": 33.5, "h": 6, "module": 0.25, "data": "A1234"},
                  "qr": {"x": 40, "y": 20, "size": 15, "n": 21, "data": "https://x/?p=1"}}
    })");
    LabelLayout layout = layoutFromJson(json);

    ASSERT_EQ(layout.prims.size(), 7u); // the unknown kind is skipped
    EXPECT_EQ(layout.h, 40.5);
    EXPECT_TRUE(layout.compact);
    const auto& text = std::get<TextPrim>(layout.prims[0]);
    EXPECT_EQ(text.s, "Боковина");
    EXPECT_TRUE(text.bold);
    EXPECT_EQ(text.anchor, "middle");
    EXPECT_EQ(text.rot, 90);
    const auto& plain = std::get<TextPrim>(layout.prims[1]); // null reads as absent
    EXPECT_FALSE(plain.bold);
    EXPECT_EQ(plain.anchor, "");
    EXPECT_EQ(plain.rot, 0);
    const auto& odd = std::get<TextPrim>(layout.prims[6]); // other angles and anchors draw as the default
    EXPECT_EQ(odd.rot, 0);
    EXPECT_EQ(odd.anchor, "");
    EXPECT_EQ(std::get<RectPrim>(layout.prims[3]).k, "bar");
    EXPECT_FALSE(std::get<CirclePrim>(layout.prims[4]).lw.has_value());
    EXPECT_EQ(std::get<PolyPrim>(layout.prims[5]).pts[2], (Point{1, 1.5}));
    ASSERT_TRUE(layout.codes.bar && layout.codes.qr);
    EXPECT_EQ(layout.codes.qr->n, 21);

    Json written = layoutToJson(layout);
    EXPECT_EQ(layoutFromJson(written), layout);
    EXPECT_EQ(written["prims"][0].dump(),
              R"({"t":"text","x":1,"y":2,"s":"Боковина","size":3,"bold":true,"anchor":"middle","rot":90})");
    EXPECT_EQ(written["codes"]["bar"].dump(), R"({"x":2,"y":1,"w":33.5,"h":6,"module":0.25,"data":"A1234"})");
}

TEST(LabelLayout, RejectsBadInputNamingTheProblem)
{
    struct Case {
        const char* json;
        const char* message;
    };
    const Case kCases[] = {
        {R"([1, 2])", "layout: expected a JSON object"},
        {R"({"h": 40, "prims": []})", "layout: missing key `w`"},
        {R"({"w": null, "h": 40, "prims": []})", "layout: missing key `w`"},
        {R"({"w": "58", "h": 40, "prims": []})", "layout: `w` must be a number"},
        {R"({"w": 0, "h": 40, "prims": []})", "layout: `w` must be greater than 0 and at most 1000 mm, got 0"},
        {R"({"w": 58, "h": 1000.5, "prims": []})",
         "layout: `h` must be greater than 0 and at most 1000 mm, got 1000.5"},
        {R"({"w": 58, "h": -1e300, "prims": []})",
         "layout: `h` must be greater than 0 and at most 1000 mm, got -1e+300"},
        {R"({"w": 58, "h": 40})", "layout: missing key `prims`"},
        {R"({"w": 58, "h": 40, "prims": {}})", "layout: `prims` must be a list"},
        {R"({"w": 58, "h": 40, "prims": [7]})", "layout: `prims[0]` must be an object"},
        {R"({"w": 58, "h": 40, "prims": [{"x": 1}]})", "layout: missing key `prims[0].t`"},
        {R"({"w": 58, "h": 40, "prims": [{"t": 3}]})", "layout: `prims[0].t` must be text"},
        {R"({"w": 58, "h": 40, "prims": [{"t": "text", "x": 1, "y": 2, "size": 3}]})",
         "layout: missing key `prims[0].s`"},
        {R"({"w": 58, "h": 40, "prims": [{"t": "line", "x1": 0, "y1": 0, "x2": 1, "y2": 1, "w": 1, "dash": "yes"}]})",
         "layout: `prims[0].dash` must be true or false"},
        {R"({"w": 58, "h": 40, "prims": [{"t": "poly", "pts": [[0, 0], [1, 1]]}]})",
         "layout: `prims[0].pts` must be a list of at least three [x, y] points"},
        {R"({"w": 58, "h": 40, "prims": [{"t": "poly", "pts": [[0, 0], [1, 1], [2]]}]})",
         "layout: `prims[0].pts[2]` must be an [x, y] pair"},
        {R"({"w": 58, "h": 40, "prims": [], "codes": {"bar": {"x": 0, "y": 0, "w": 1, "h": 1, "module": 0.2}}})",
         "layout: missing key `codes.bar.data`"},
        {R"({"w": 58, "h": 40, "prims": [], "codes": {"qr": {"x": 0, "y": 0, "size": 9, "n": 0, "data": "x"}}})",
         "layout: `codes.qr.n` must be a whole number of modules from 1 to 177"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.json);
        try {
            layoutFromJson(Json::parse(c.json));
            ADD_FAILURE() << "no failure";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), c.message);
        }
    }
}

TEST(LabelLayout, ParsesSizeTexts)
{
    struct Case {
        const char* text;
        std::optional<std::pair<double, double>> size;
    };
    const Case kCases[] = {
        {"58x40", std::pair{58.0, 40.0}},
        {"100x70.5", std::pair{100.0, 70.5}},
        {"58x40x3", std::pair{58.0, 40.0}},
        {"58×40", std::nullopt}, // multiplication sign
        {"58X40", std::nullopt},
        {"58x", std::nullopt},
        {"x40", std::nullopt},
        {"0x40", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseLabelSize(c.text), c.size);
    }
}

TEST(LabelLayout, StripsOnlyModuleRectangles)
{
    LabelLayout layout = layoutFromJson(Json::parse(R"({"w": 10, "h": 10, "prims": [
        {"t": "rect", "x": 0, "y": 0, "w": 1, "h": 1, "fill": true, "k": "bar"},
        {"t": "rect", "x": 0, "y": 0, "w": 1, "h": 1, "k": "qr"},
        {"t": "rect", "x": 0, "y": 0, "w": 1, "h": 1, "k": true},
        {"t": "rect", "x": 0, "y": 0, "w": 2, "h": 2, "k": ""},
        {"t": "circle", "x": 5, "y": 5, "r": 1}],
        "codes": {"qr": {"x": 0, "y": 0, "size": 9, "n": 21, "data": "x"}}})"));
    LabelLayout stripped = stripModuleRects(layout);
    ASSERT_EQ(stripped.prims.size(), 2u);
    EXPECT_EQ(std::get<RectPrim>(stripped.prims[0]).w, 2);
    EXPECT_TRUE(std::holds_alternative<CirclePrim>(stripped.prims[1]));
    EXPECT_EQ(stripped.codes, layout.codes);
    EXPECT_EQ(layout.prims.size(), 5u); // the original is untouched
}

} // namespace
} // namespace kamuro
