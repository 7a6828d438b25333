// The part record read from its JSON form: every key of a full record
// reaches the layout, and a member of the wrong type keeps its default.

#include <gtest/gtest.h>

#include <functional>

#include "render/part_label_json.h"
#include "core/text.h"

namespace kamuro {
namespace {

using Json = nlohmann::ordered_json;

double fakeMeasure(std::string_view text, double size, bool bold)
{
    return static_cast<double>(utf16Length(text)) * size * (bold ? 0.7 : 0.6);
}

LabelLayout layoutOf(const PartLabelData& part)
{
    return layoutPartLabel(part, "58x40", systemLabelTexts(), fakeMeasure);
}

TEST(PartLabelJson, AFullRecordLaysOutAsTheSameRecordBuiltInCode)
{
    PartLabelData part;
    part.order = "153";
    part.pos = 3;
    part.total = 12;
    part.piece = 2;
    part.qty = 4;
    part.redo = true;
    part.part = "Боковина";
    part.L = 720;
    part.W = 560;
    part.T = 16;
    part.material = "ЛДСП";
    part.item = "Шкаф";
    part.itemNo = 1;
    part.client = "Иванов";
    part.date = "13.12";
    part.sheets = {3, 4};
    part.route = {"saw", "edge"};
    part.edges.L1 = EdgeBand{"Кромка ПВХ 2×19", 2, "#ccc"};
    part.edges.W2 = EdgeBand{"Edge 0.4", 0.4, ""};
    part.holes = {{"A", 22, 100, 35, 12, false, "hinge"}, {"L2", 100, 8, 8, 30, true, "dowel"}};
    part.grain = true;
    part.face = "B";
    part.orient = PartOrient{true, false};
    part.spot = SheetSpot{2, 5, 9, SheetMap{2800, 2070, {{0, 0, 720, 560}, {724, 0, 720, 560}}, 1}};
    part.barcode = "A1234";
    part.qr = "https://x/?p=A1234";

    const Json json = Json::parse(R"({
        "order": "153", "pos": 3, "total": 12, "piece": 2, "qty": 4, "redo": true, "part": "Боковина",
        "L": 720, "W": 560, "T": 16, "material": "ЛДСП", "item": "Шкаф", "itemNo": 1, "client": "Иванов",
        "date": "13.12", "sheets": [3, 4], "route": ["saw", "edge"],
        "edges": {"L1": {"name": "Кромка ПВХ 2×19", "thickness": 2, "color": "#ccc"}, "L2": null,
                  "W2": {"name": "Edge 0.4", "thickness": 0.4}},
        "holes": [{"side": "A", "x": 22, "y": 100, "d": 35, "depth": 12, "through": false, "kind": "hinge"},
                  {"side": "L2", "x": 100, "y": 8, "d": 8, "depth": 30, "through": true, "kind": "dowel"}],
        "grain": true, "face": "B", "orient": {"square": true},
        "spot": {"sheet": 2, "idx": 5, "of": 9,
                 "map": {"L": 2800, "W": 2070, "me": 1, "rects": [{"x": 0, "y": 0, "w": 720, "h": 560},
                                                                  {"x": 724, "y": 0, "w": 720, "h": 560}]}},
        "barcode": "A1234", "qr": "https://x/?p=A1234", "code": "A1234"})");
    EXPECT_EQ(layoutOf(partLabelFromJson(json)), layoutOf(part));
}

TEST(PartLabelJson, MembersOfTheWrongTypeKeepTheirDefaults)
{
    struct Case {
        const char* json;
        std::function<bool(const PartLabelData&)> holds;
    };
    const Case kCases[] = {
        {R"({"order": 153})", [](const PartLabelData& p) { return p.order == "153"; }},
        {R"({"order": 1.5})", [](const PartLabelData& p) { return p.order.empty(); }},
        {R"({"pos": "3", "qty": 2.5, "itemNo": 3e9})",
         [](const PartLabelData& p) { return p.pos == 1 && p.qty == 1 && p.itemNo == 0; }},
        {R"({"L": "720", "W": null, "T": true})", [](const PartLabelData& p) { return p.L == 0 && p.W == 0 && p.T == 0; }},
        {R"({"sheets": [1, "2", 3.5, 4], "route": ["saw", 7]})",
         [](const PartLabelData& p) { return p.sheets == std::vector<int>{1, 4} && p.route == std::vector<std::string>{"saw"}; }},
        {R"({"edges": {"L1": "ПВХ", "W1": {}}})",
         [](const PartLabelData& p) { return !p.edges.L1 && p.edges.W1 && p.edges.W1->name.empty(); }},
        {R"({"holes": [5, {"d": "8"}], "orient": true, "spot": []})",
         [](const PartLabelData& p) { return p.holes.size() == 1 && p.holes[0].d == 0 && !p.orient && !p.spot; }},
        {R"([1, 2])", [](const PartLabelData& p) { return p.pos == 1 && p.barcode.empty(); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.json);
        EXPECT_TRUE(c.holds(partLabelFromJson(Json::parse(c.json))));
    }
}

} // namespace
} // namespace kamuro
