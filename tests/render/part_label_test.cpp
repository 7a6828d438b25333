#include <gtest/gtest.h>

#include <functional>

#include "core/failure.h"
#include "core/text.h"
#include "render/part_label.h"
#include "render/part_label_json.h"

namespace kamuro {
namespace {

using Json = nlohmann::ordered_json;

// Every character 0.6 of the size wide (bold 0.7): easy to reason about.
double fakeMeasure(std::string_view text, double size, bool bold)
{
    return static_cast<double>(utf16Length(text)) * size * (bold ? 0.7 : 0.6);
}

PartLabelData samplePart()
{
    PartLabelData part;
    part.order = "153";
    part.pos = 3;
    part.total = 12;
    part.part = "Боковина";
    part.L = 720;
    part.W = 560;
    part.T = 16;
    part.material = "ЛДСП";
    part.item = "Шкаф";
    part.itemNo = 1;
    part.client = "Иванов";
    part.date = "13.12";
    part.edges.L1 = EdgeBand{"Кромка ПВХ 2×19", 2, "#ccc"};
    part.holes = {
        {"A", 22, 100, 35, 12, false, "hinge"},
        {"B", 50, 40, 5, 10, false, "shelf_pin"},
        {"L2", 100, 8, 8, 30, false, "dowel"},
        {"W1", 60, 8, 8, 30, false, "dowel"},
    };
    part.barcode = "A1234";
    part.qr = "https://x/?p=A1234";
    return part;
}

std::vector<const TextPrim*> textsOf(const LabelLayout& layout)
{
    std::vector<const TextPrim*> texts;
    for (const LabelPrimitive& p : layout.prims)
        if (const auto* t = std::get_if<TextPrim>(&p)) texts.push_back(t);
    return texts;
}

const TextPrim* findText(const LabelLayout& layout, const std::string& s)
{
    for (const TextPrim* t : textsOf(layout))
        if (t->s == s) return t;
    return nullptr;
}

TEST(PartLabel, NumbersAndHoleTexts)
{
    struct Case {
        double mm;
        const char* text;
    };
    for (const Case& c :
         {Case{600, "600"}, Case{0.4, "0.4"}, Case{18.25, "18.3"}, Case{3.175, "3.2"}, Case{-0.04, "0"}})
        EXPECT_EQ(formatMm(c.mm), c.text) << c.mm;

    std::vector<PartHole> holes = {
        {"A", 1, 1, 5, 10, false, "shelf_pin"}, {"B", 2, 2, 35, 12, false, "hinge"},
        {"A", 3, 3, 5, 10, false, "shelf_pin"}, {"A", 4, 4, 8, 10, true, "dowel"},
        {"A", 5, 5, 5, 10, true, "shelf_pin"},  {"L1", 6, 6, 8, 30, false, "dowel"},
    };
    EXPECT_EQ(groupHoles(holes, "face"), (std::vector<HoleGroup>{
                                             {1, 35, "hinge", false},
                                             {1, 8, "dowel", true},
                                             {2, 5, "shelf_pin", false}, // first of the 5 mm groups keeps its place
                                             {1, 5, "shelf_pin", true},
                                         }));
    EXPECT_EQ(groupHoles(holes, "L1").size(), 1u);

    const LabelTexts& t = systemLabelTexts();
    PartLabelData part = samplePart();
    EdgeText l1 = edgeText(part, "L1", t, false);
    EXPECT_EQ(l1.size, "720");
    EXPECT_EQ(l1.rest, "ПВХ 2×19 · —");
    EXPECT_EQ(edgeText(part, "L1", t, true).rest, "К2 ПВХ 2×19 · —");
    EXPECT_EQ(edgeText(part, "L2", t, false).rest, "без кромки · 1×Ø8 шкант");
    EXPECT_EQ(edgeText(part, "W1", t, true).rest, "без кромки · 1Ø8ш");
    EXPECT_EQ(edgeText(part, "W2", t, true).size, "560");
    EXPECT_EQ(faceHolesText(part, t, false), "Пласть: лицо: 1×Ø35 петля; обр.: 1×Ø5 полкодерж.");
    EXPECT_EQ(faceHolesText(part, t, true), "Пласть: лицо: 1Ø35п; обр.: 1Ø5пд");
    part.holes.clear();
    EXPECT_EQ(faceHolesText(part, t, true), "—");

    EXPECT_EQ(t.edgeName("кромка  ПВХ"), "ПВХ");
    EXPECT_EQ(t.edgeName("EDGE abs"), "abs");
    EXPECT_EQ(t.edgeName("Жиек"), "");
    EXPECT_EQ(t.edgeName("ПВХ кромка"), "ПВХ кромка");
    EXPECT_EQ(t.station("cnc"), "ЧПУ");
    EXPECT_EQ(t.station("Saw"), "");
}

TEST(PartLabel, FlipToFaceBMirrorsEdgesAndHoles)
{
    PartLabelData flipped = flipToFaceB(samplePart());
    EXPECT_FALSE(flipped.edges.L1.has_value());
    ASSERT_TRUE(flipped.edges.L2.has_value());
    EXPECT_EQ(flipped.edges.L2->name, "Кромка ПВХ 2×19");
    EXPECT_EQ(flipped.holes[0].side, "B");
    EXPECT_EQ(flipped.holes[0].y, 560 - 100);
    EXPECT_EQ(flipped.holes[1].side, "A");
    EXPECT_EQ(flipped.holes[2].side, "L1");
    EXPECT_EQ(flipped.holes[2].x, 100);
    EXPECT_EQ(flipped.holes[3].side, "W1");
    EXPECT_EQ(flipped.holes[3].x, 560 - 60);
}

TEST(PartLabel, ZonesFollowTheLabelSize)
{
    struct Case {
        const char* size;
        bool compact;
        double barHeight;
        double qrShare; // QR side as a share of the content width, at most
    };
    const Case kCases[] = {
        {"58x40", true, 4.2, 0.33},
        {"45x45", false, std::min(7.0, 0.16 * (45 - 6.2)), 0.3},
        {"100x70", false, 7, 0.3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.size);
        LabelLayout layout = layoutPartLabel(samplePart(), c.size, systemLabelTexts(), fakeMeasure);
        EXPECT_EQ(layout.compact, c.compact);
        ASSERT_TRUE(layout.codes.bar && layout.codes.qr);
        EXPECT_DOUBLE_EQ(layout.codes.bar->h, c.barHeight);
        double p = c.compact ? 2.7 : std::string(c.size) == "100x70" ? 3.6 : 3.1;
        EXPECT_DOUBLE_EQ(layout.codes.bar->y, p + 0.2);
        EXPECT_LE(layout.codes.qr->size, (layout.w - 2 * p) * c.qrShare + 1e-9);
        // The QR sits in the top-right corner of the content box.
        EXPECT_NEAR(layout.codes.qr->x + layout.codes.qr->size, layout.w - p, 1e-9);
    }
}

TEST(PartLabel, TallLabelsPutTheDrawingUnderTheText)
{
    LabelLayout tall = layoutPartLabel(samplePart(), "100x70", systemLabelTexts(), fakeMeasure);
    const TextPrim* first = findText(tall, "№153 · 3/12");
    ASSERT_NE(first, nullptr);
    EXPECT_DOUBLE_EQ(first->x, 3.6); // text starts at the content box
    const TextPrim* face = findText(tall, "ЛИЦО");
    ASSERT_NE(face, nullptr);
    EXPECT_LT(face->y, textsOf(tall).back()->y + 30); // under the lines
    EXPECT_GT(face->x, 3.6 + 10);

    LabelLayout compact = layoutPartLabel(samplePart(), "58x40", systemLabelTexts(), fakeMeasure);
    const TextPrim* line = findText(compact, "№153 · 3/12");
    ASSERT_NE(line, nullptr);
    EXPECT_GT(line->x, 2.7 + 1); // a drawing column on the left
}

TEST(PartLabel, EdgeTextsFallBackToTheShortForm)
{
    PartLabelData part = samplePart();
    part.edges.L1 = EdgeBand{"Кромка ПВХ очень длинное название материала кромки 2×19 мм", 2, ""};
    LabelLayout wide = layoutPartLabel(part, "100x70", systemLabelTexts(), fakeMeasure);
    EXPECT_NE(findText(wide, "720 · "), nullptr);
    bool shortTail = false;
    for (const TextPrim* t : textsOf(wide)) shortTail |= t->rot == 180 && t->s.rfind("К2 ", 0) == 0;
    EXPECT_TRUE(shortTail) << "L1 uses the short band form";
    // W2 fits in full on the same label: no short form there.
    EXPECT_NE(findText(wide, "без кромки · —"), nullptr);

    LabelLayout compact = layoutPartLabel(samplePart(), "58x40", systemLabelTexts(), fakeMeasure);
    bool compactShort = false;
    for (const TextPrim* t : textsOf(compact)) compactShort |= t->rot == 270 && t->s == "без кромки · 1Ø8ш";
    EXPECT_TRUE(compactShort) << "compact labels always use the short form";
}

TEST(PartLabel, ArrowAndZeroCornerFollowTheFace)
{
    struct Case {
        const char* name;
        bool l1, l2;
        const char* face;
        int arrows;
        bool up;
    };
    const Case kCases[] = {
        {"no band", false, false, "", 0, false},        {"L1 band, face A", true, false, "", 1, true},
        {"L2 band, face A", false, true, "", 1, false}, {"L2 band, back", false, true, "B", 1, true},
        {"L1 band, back", true, true, "B", 1, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        PartLabelData part = samplePart();
        part.edges = {};
        if (c.l1) part.edges.L1 = EdgeBand{"ПВХ", 2, ""};
        if (c.l2) part.edges.L2 = EdgeBand{"ПВХ", 0.4, ""};
        part.face = c.face;
        LabelLayout layout = layoutPartLabel(part, "58x40", systemLabelTexts(), fakeMeasure);
        std::vector<const PolyPrim*> arrows;
        for (const LabelPrimitive& p : layout.prims)
            if (const auto* poly = std::get_if<PolyPrim>(&p); poly && (poly->pts[0].y > 36 || poly->pts[0].y < 3))
                arrows.push_back(poly);
        ASSERT_EQ(static_cast<int>(arrows.size()), c.arrows);
        if (c.arrows) {
            EXPECT_EQ(arrows[0]->pts[2].y > arrows[0]->pts[0].y, c.up);
        }
        const TextPrim* zero = findText(layout, "0");
        ASSERT_NE(zero, nullptr);
        EXPECT_EQ(zero->y > 20, std::string(c.face) == "B"); // the zero corner moves to the top left
        EXPECT_LT(zero->x, 2);
    }
}

TEST(PartLabel, BackFaceFollowsTheMirroredPartButListsFaceAHoles)
{
    PartLabelData part = samplePart();
    part.face = "B";
    LabelLayout layout = layoutPartLabel(part, "100x70", systemLabelTexts(), fakeMeasure);
    // The L2 dowel now lies in L1: the top edge (rot 180) lists it.
    bool topHasDowel = false;
    for (const TextPrim* t : textsOf(layout))
        topHasDowel |= t->rot == 180 && t->s.find("1×Ø8 шкант") != std::string::npos;
    EXPECT_TRUE(topHasDowel);
    // The face-holes line reads the part as it is: its face A hinge under "лицо".
    bool faceLine = false;
    for (const TextPrim* t : textsOf(layout)) faceLine |= t->s.rfind("Пласть: лицо: 1×Ø35 петля; обр.: 1×Ø5", 0) == 0;
    EXPECT_TRUE(faceLine);
}

TEST(PartLabel, BarcodeShrinksToTheContentWidth)
{
    PartLabelData part = samplePart();
    part.barcode = "ABCDEFGHIJKLMNOPQRSTUVWXYZ-ABCDEFGH"; // 38 values: 431 modules
    LabelLayout layout = layoutPartLabel(part, "58x40", systemLabelTexts(), fakeMeasure);
    double width = 58 - 2 * 2.7;
    ASSERT_TRUE(layout.codes.bar);
    EXPECT_LT(layout.codes.bar->module, 0.25);
    EXPECT_NEAR(layout.codes.bar->w, width, 1e-9); // exactly the content width, no quiet zone
    EXPECT_NEAR(layout.codes.bar->x, 2.7, 1e-9);
    EXPECT_EQ(layout.module, layout.codes.bar->module);

    LabelLayout normal = layoutPartLabel(samplePart(), "58x40", systemLabelTexts(), fakeMeasure);
    EXPECT_DOUBLE_EQ(normal.codes.bar->module, 0.33);
}

// On a low label the lines share the middle area's height: a dropped empty
// line gives the others more room.
TEST(PartLabel, EmptyLinesAreDroppedAndShareTheHeight)
{
    // 58 x 25: band 2.7, bar 4.2, so the middle area runs from 7.7 to 22.3 mm.
    const double J = (25 - 2.7) - (2.7 + 4.2 + 0.8);
    struct Case {
        std::vector<std::string> route;
        int lines; // order, part, sizes, material, item, client, date, [route], face holes
    };
    for (const Case& c : {Case{{}, 8}, Case{{"saw", "pack"}, 9}}) {
        SCOPED_TRACE(c.lines);
        PartLabelData part = samplePart();
        part.route = c.route;
        LabelLayout layout = layoutPartLabel(part, "58x25", systemLabelTexts(), fakeMeasure);
        const TextPrim* first = findText(layout, "№153 · 3/12");
        const TextPrim* second = findText(layout, "Боковина");
        ASSERT_TRUE(first && second);
        EXPECT_NEAR(first->y - second->y, J / c.lines, 1e-9);
        EXPECT_EQ(findText(layout, "→ Распил→Упаковка") != nullptr, !c.route.empty());
        for (const TextPrim* t : textsOf(layout)) {
            EXPECT_FALSE(t->s.empty() && t->rot == 0) << "an empty line was laid out";
        }
    }
}

TEST(PartLabel, SquareWarningAndSpotLine)
{
    PartLabelData part = samplePart();
    part.orient = PartOrient{true, true};
    part.spot = SheetSpot{3, 7, 12, SheetMap{2800, 2070, {{0, 0, 720, 560}, {720, 0, 720, 560}}, 1}};
    LabelLayout layout = layoutPartLabel(part, "100x70", systemLabelTexts(), fakeMeasure);
    EXPECT_NE(findText(layout, "⚠ ПОЧТИ КВАДРАТ"), nullptr);
    EXPECT_NE(findText(layout, "сверь рулеткой L=720, W=560"), nullptr);
    EXPECT_NE(findText(layout, "ориентация не важна"), nullptr); // its own line when square
    const TextPrim* spot = findText(layout, "лист 3, деталь 7 из 12 · 13.12");
    ASSERT_NE(spot, nullptr);
    EXPECT_TRUE(spot->bold);
    int filledRects = 0;
    for (const LabelPrimitive& p : layout.prims)
        if (const auto* r = std::get_if<RectPrim>(&p); r && r->fill && r->k.empty()) ++filledRects;
    EXPECT_EQ(filledRects, 1); // this part on the sheet map
}

TEST(PartLabel, RefusesWhatCannotBeLaidOut)
{
    PartLabelData part = samplePart();
    EXPECT_THROW(layoutPartLabel(part, "58×40", systemLabelTexts(), fakeMeasure), Failure);
    part.barcode = "Шкаф";
    try {
        layoutPartLabel(part, "58x40", systemLabelTexts(), fakeMeasure);
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "code128: only printable ASCII");
    }
}

TEST(PartLabel, TestLabelCarriesItsCodesWithoutModules)
{
    LabelLayout layout = testLabel("58x40", loadLabelFonts(), "0000x000x1", "01.02");
    ASSERT_TRUE(layout.codes.bar && layout.codes.qr);
    EXPECT_EQ(layout.codes.bar->data, "0000x000x1");
    EXPECT_EQ(layout.codes.qr->data, std::string(KAMURO_PORTAL_ORIGIN) + "/kamuro/app/?p=0000x000x1");
    for (const LabelPrimitive& p : layout.prims) {
        if (const auto* r = std::get_if<RectPrim>(&p)) {
            EXPECT_TRUE(r->k.empty());
        }
    }
    EXPECT_NE(findText(layout, "лист 1 · 01.02"), nullptr);
    EXPECT_NE(findText(layout, "М1 KAMURO Цех"), nullptr);
    EXPECT_EQ(layoutFromJson(layoutToJson(layout)), layout);
}

// The JSON form of the part record (part_label_json.h).
TEST(PartLabel, JsonRecordLaysOutAsTheSameRecordBuiltInCode)
{
    PartLabelData part = samplePart();
    part.piece = 2;
    part.qty = 4;
    part.redo = true;
    part.sheets = {3, 4};
    part.route = {"saw", "edge"};
    part.edges.W2 = EdgeBand{"Edge 0.4", 0.4, ""};
    part.face = "B";
    part.orient = PartOrient{true, false};
    part.spot = SheetSpot{2, 5, 9, SheetMap{2800, 2070, {{0, 0, 720, 560}, {724, 0, 720, 560}}, 1}};

    const Json json = Json::parse(R"({
        "order": "153", "pos": 3, "total": 12, "piece": 2, "qty": 4, "redo": true, "part": "Боковина",
        "L": 720, "W": 560, "T": 16, "material": "ЛДСП", "item": "Шкаф", "itemNo": 1, "client": "Иванов",
        "date": "13.12", "sheets": [3, 4], "route": ["saw", "edge"],
        "edges": {"L1": {"name": "Кромка ПВХ 2×19", "thickness": 2, "color": "#ccc"}, "L2": null,
                  "W2": {"name": "Edge 0.4", "thickness": 0.4}},
        "holes": [{"side": "A", "x": 22, "y": 100, "d": 35, "depth": 12, "through": false, "kind": "hinge"},
                  {"side": "B", "x": 50, "y": 40, "d": 5, "depth": 10, "kind": "shelf_pin"},
                  {"side": "L2", "x": 100, "y": 8, "d": 8, "depth": 30, "kind": "dowel"},
                  {"side": "W1", "x": 60, "y": 8, "d": 8, "depth": 30, "kind": "dowel"}],
        "face": "B", "orient": {"square": true},
        "spot": {"sheet": 2, "idx": 5, "of": 9,
                 "map": {"L": 2800, "W": 2070, "me": 1, "rects": [{"x": 0, "y": 0, "w": 720, "h": 560},
                                                                  {"x": 724, "y": 0, "w": 720, "h": 560}]}},
        "barcode": "A1234", "qr": "https://x/?p=A1234", "code": "A1234"})");
    const MeasureFn measure = fakeMeasure;
    auto layoutOf = [&](const PartLabelData& p) { return layoutPartLabel(p, "58x40", systemLabelTexts(), measure); };
    EXPECT_EQ(layoutOf(partLabelFromJson(json)), layoutOf(part));
}

TEST(PartLabel, JsonMembersOfTheWrongTypeKeepTheirDefaults)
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
        {R"({"L": "720", "W": null, "T": true})",
         [](const PartLabelData& p) { return p.L == 0 && p.W == 0 && p.T == 0; }},
        {R"({"sheets": [1, "2", 3.5, 4], "route": ["saw", 7]})",
         [](const PartLabelData& p) {
             return p.sheets == std::vector<int>{1, 4} && p.route == std::vector<std::string>{"saw"};
         }},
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
