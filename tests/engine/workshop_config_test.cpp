#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/stations.h"
#include "engine/workshop_config.h"

namespace kamuro {
namespace {

using Json = nlohmann::ordered_json;

std::string repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// A configuration holding `element` as its only printer (or machine).
Json withPrinter(const Json& element) { return {{"printers", Json::array({element})}}; }
Json withMachine(const Json& element) { return {{"machines", Json::array({element})}}; }

// A printer's stored JSON without its profile, which has tests of its own.
std::string printerWithoutProfile(const PrinterEntry& printer)
{
    Json json = toJson(printer);
    json.erase("profile");
    return json.dump();
}

std::vector<std::string> printerIds(const WorkshopConfig& config)
{
    std::vector<std::string> ids;
    for (const PrinterEntry& p : config.printers) ids.push_back(p.id);
    return ids;
}

std::vector<std::string> machineIds(const WorkshopConfig& config)
{
    std::vector<std::string> ids;
    for (const MachineEntry& m : config.machines) ids.push_back(m.id);
    return ids;
}

TEST(Stations, EightCodesInRouteOrderWithTheirNames)
{
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"saw", "Распил"},      {"edge", "Кромка"},   {"drill", "Присадка"}, {"cnc", "ЧПУ"},
        {"assembly", "Сборка"}, {"pack", "Упаковка"}, {"ship", "Отгрузка"},  {"install", "Монтаж"},
    };
    std::vector<std::pair<std::string, std::string>> got;
    for (const Station& s : stations()) got.emplace_back(s.code, s.name);
    EXPECT_EQ(got, expected);
}

TEST(Stations, NameOnlyForAnExactCode)
{
    struct Case {
        const char* code;
        const char* name; // nullptr: no station
    };
    const Case kCases[] = {
        {"saw", "Распил"}, {"install", "Монтаж"}, {"cnc", "ЧПУ"},   {"Saw", nullptr},
        {"saw ", nullptr}, {"", nullptr},         {"CNC", nullptr}, {"Распил", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        std::optional<std::string_view> name = stationName(c.code);
        ASSERT_EQ(name.has_value(), c.name != nullptr);
        if (c.name) {
            EXPECT_EQ(*name, c.name);
        }
    }
}

TEST(WorkshopConfig, ValueThatIsNotAnObjectIsEmpty)
{
    for (const char* text : {"null", "[]", "[{\"printers\": []}]", "\"saw\"", "5", "true", "{}"}) {
        SCOPED_TRACE(text);
        WorkshopConfig config = normalizeWorkshopConfig(Json::parse(text));
        EXPECT_EQ(config, WorkshopConfig{});
        EXPECT_EQ(toJson(config).dump(), R"({"printers":[],"machines":[],"station":null})");
    }
}

TEST(WorkshopConfig, ListsThatAreNotListsHoldNothing)
{
    Json value = {{"printers", {{"id", "p1"}}}, {"machines", "m1"}, {"station", "saw"}};
    WorkshopConfig config = normalizeWorkshopConfig(value);
    EXPECT_TRUE(config.printers.empty());
    EXPECT_TRUE(config.machines.empty());
    EXPECT_EQ(config.station, "saw");
}

// The first 12 printers (30 machines) are taken before invalid ones are
// dropped: an invalid one among them lowers the count, later ones never come.
TEST(WorkshopConfig, ListsAreCutBeforeInvalidEntriesAreDropped)
{
    struct Case {
        const char* key;
        int count;
        int invalidAt; // 1-based position of an element with id "a b"; 0: none
        std::size_t expectedCount;
    };
    const Case kCases[] = {
        {"printers", 15, 3, 11}, {"printers", 15, 0, 12}, {"printers", 12, 12, 11}, {"printers", 15, 13, 12},
        {"printers", 5, 0, 5},   {"machines", 33, 1, 29}, {"machines", 33, 0, 30},  {"machines", 31, 31, 30},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.count) + " invalid at " + std::to_string(c.invalidAt));
        Json list = Json::array();
        std::vector<std::string> expectedIds;
        for (int i = 1; i <= c.count; ++i) {
            std::string id = i == c.invalidAt ? "a b" : "e" + std::to_string(i);
            list.push_back({{"id", id}});
            bool taken = i <= (std::string(c.key) == "printers" ? 12 : 30);
            if (taken && i != c.invalidAt) expectedIds.push_back(id);
        }
        WorkshopConfig config = normalizeWorkshopConfig({{c.key, list}});
        std::vector<std::string> ids = std::string(c.key) == "printers" ? printerIds(config) : machineIds(config);
        EXPECT_EQ(ids.size(), c.expectedCount);
        EXPECT_EQ(ids, expectedIds);
    }
}

TEST(WorkshopConfig, IdRuleKeepsOrDropsAnEntry)
{
    struct Case {
        Json element;
        bool kept;
    };
    const Case kCases[] = {
        {{{"id", repeat("x", 24)}}, true},
        {{{"id", repeat("x", 25)}}, false},
        {{{"id", "a"}}, true},
        {{{"id", "Az09_-"}}, true},
        {{{"id", ""}}, false},
        {{{"id", "a b"}}, false},
        {{{"id", "a.b"}}, false},
        {{{"id", "принтер"}}, false},
        {{{"id", "p1\n"}}, false},
        {{{"id", 12}}, false},
        {{{"id", nullptr}}, false},
        {{{"name", "Без id"}}, false},
        {Json("p1"), false},
        {Json::array({"p1"}), false},
        {Json(), false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.element.dump());
        WorkshopConfig config = normalizeWorkshopConfig(
            {{"printers", Json::array({c.element})}, {"machines", Json::array({c.element})}});
        EXPECT_EQ(config.printers.size(), c.kept ? 1u : 0u);
        EXPECT_EQ(config.machines.size(), c.kept ? 1u : 0u);
    }
}

TEST(WorkshopConfig, PrinterFields)
{
    struct Case {
        const char* what;
        Json element;
        std::string expected; // the stored printer without its profile
    };
    const std::string cyrillic61 = repeat("ж", 61);
    const std::string cyrillic60 = repeat("ж", 60);
    const Case kCases[] = {
        {"no conn: windows, empty target",
         {{"id", "p"}},
         R"({"id":"p","name":"Принтер","conn":{"kind":"windows","target":""}})"},
        {"conn not an object",
         {{"id", "p"}, {"conn", "tcp"}},
         R"({"id":"p","name":"Принтер","conn":{"kind":"windows","target":""}})"},
        {"unknown kind",
         {{"id", "p"}, {"conn", {{"kind", "usb"}, {"target", "USB001"}}}},
         R"({"id":"p","name":"Принтер","conn":{"kind":"windows","target":"USB001"}})"},
        {"kind is case-sensitive",
         {{"id", "p"}, {"conn", {{"kind", "TCP"}}}},
         R"({"id":"p","name":"Принтер","conn":{"kind":"windows","target":""}})"},
        {"tcp with pdfPages a4 has none",
         {{"id", "p"}, {"name", "Zebra"}, {"conn", {{"kind", "tcp"}, {"target", "10.0.0.5:9100"}}}, {"pdfPages", "a4"}},
         R"({"id":"p","name":"Zebra","conn":{"kind":"tcp","target":"10.0.0.5:9100"}})"},
        {"file",
         {{"id", "p"}, {"conn", {{"kind", "file"}, {"target", "C:\\labels"}}}},
         R"({"id":"p","name":"Принтер","conn":{"kind":"file","target":"C:\\labels"}})"},
        {"pdf a4",
         {{"id", "p"}, {"conn", {{"kind", "pdf"}}}, {"pdfPages", "a4"}},
         R"({"id":"p","name":"Принтер","conn":{"kind":"pdf","target":""},"pdfPages":"a4"})"},
        {"pdf A4 is not a4",
         {{"id", "p"}, {"conn", {{"kind", "pdf"}}}, {"pdfPages", "A4"}},
         R"({"id":"p","name":"Принтер","conn":{"kind":"pdf","target":""},"pdfPages":"label"})"},
        {"pdf without pages",
         {{"id", "p"}, {"conn", {{"kind", "pdf"}, {"target", "D:\\pdf"}}}},
         R"({"id":"p","name":"Принтер","conn":{"kind":"pdf","target":"D:\\pdf"},"pdfPages":"label"})"},
        {"target trimmed of Unicode white space",
         {{"id", "p"}, {"conn", {{"kind", "tcp"}, {"target", "\u3000\u00a0 host:9101\t\n\u2028"}}}},
         R"({"id":"p","name":"Принтер","conn":{"kind":"tcp","target":"host:9101"}})"},
        {"target not a text",
         {{"id", "p"}, {"conn", {{"kind", "tcp"}, {"target", 9100}}}},
         R"({"id":"p","name":"Принтер","conn":{"kind":"tcp","target":""}})"},
        {"target cut to 300 before trimming",
         {{"id", "p"}, {"conn", {{"kind", "file"}, {"target", repeat("a", 299) + " b"}}}},
         R"({"id":"p","name":"Принтер","conn":{"kind":"file","target":")" + repeat("a", 299) + R"("}})"},
        {"name cut to 60 UTF-16 units",
         {{"id", "p"}, {"name", cyrillic61}},
         R"({"id":"p","name":")" + cyrillic60 + R"(","conn":{"kind":"windows","target":""}})"},
        {"a cut never splits a surrogate pair",
         {{"id", "p"}, {"name", repeat("ж", 59) + "😀"}},
         R"({"id":"p","name":")" + repeat("ж", 59) + R"(","conn":{"kind":"windows","target":""}})"},
        {"emoji within 60 units",
         {{"id", "p"}, {"name", repeat("ж", 58) + "😀ж"}},
         R"({"id":"p","name":")" + repeat("ж", 58) + R"(😀","conn":{"kind":"windows","target":""}})"},
        {"empty name",
         {{"id", "p"}, {"name", ""}},
         R"({"id":"p","name":"Принтер","conn":{"kind":"windows","target":""}})"},
        {"name not a text",
         {{"id", "p"}, {"name", 5}},
         R"({"id":"p","name":"Принтер","conn":{"kind":"windows","target":""}})"},
        {"name not trimmed",
         {{"id", "p"}, {"name", " Этикетки "}},
         R"({"id":"p","name":" Этикетки ","conn":{"kind":"windows","target":""}})"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        WorkshopConfig config = normalizeWorkshopConfig(withPrinter(c.element));
        ASSERT_EQ(config.printers.size(), 1u);
        EXPECT_EQ(printerWithoutProfile(config.printers[0]), c.expected);
    }
}

TEST(WorkshopConfig, PrinterProfileIsNormalised)
{
    PrinterProfile clamped;
    clamped.darkness = 15;
    clamped.speed = 1;
    clamped.dpi = 203;
    clamped.gap = 0;
    clamped.offsetX = 2.5;
    PrinterProfile zpl300;
    zpl300.lang = PrinterLanguage::Zpl;
    zpl300.dpi = 300;
    zpl300.rotate90 = true;
    struct Case {
        Json element;
        PrinterProfile expected;
    };
    const Case kCases[] = {
        {{{"id", "p"}, {"profile", {{"darkness", 20}, {"speed", 0}, {"dpi", 600}, {"gap", -1}, {"offsetX", 2.5}}}},
         clamped},
        {{{"id", "p"}, {"profile", {{"lang", "zpl"}, {"dpi", 300}, {"rotate90", 1}}}}, zpl300},
        {{{"id", "p"}}, PrinterProfile{}},
        {{{"id", "p"}, {"profile", nullptr}}, PrinterProfile{}},
        {{{"id", "p"}, {"profile", "zpl"}}, PrinterProfile{}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.element.dump());
        WorkshopConfig config = normalizeWorkshopConfig(withPrinter(c.element));
        ASSERT_EQ(config.printers.size(), 1u);
        EXPECT_EQ(config.printers[0].profile, c.expected);
    }
}

TEST(WorkshopConfig, MachineTypesAreCutThenFiltered)
{
    struct Case {
        Json types;
        std::vector<std::string> expected;
    };
    const Case kCases[] = {
        // The first 8 units "A-b c123" keep their 6 letters and digits; the x is cut.
        {Json::array({"A-b c123x"}), {"abc123"}},
        {Json::array({".MPR", "NC.MPR", ".NC"}), {"mpr", "ncmpr", "nc"}},
        {Json::array({"abcdefghij"}), {"abcdefgh"}},
        {Json::array({"--", "", " . ", "dxf"}), {"dxf"}},
        {Json::array({"Чертёж", "ДСП.dxf"}), {"dxf"}},
        {Json::array({5, nullptr, Json::array({"mpr"}), "mpr"}), {"mpr"}},
        // Lower-casing is Unicode's: the Kelvin sign becomes k, the capital I
        // with dot an i (its combining dot is removed).
        {Json::array({"\u212A2", "\u0130D"}), {"k2", "id"}},
        {Json::array({"t1", "t2", "t3", "t4", "--", "t5", "t6", "t7", "t8", "t9", "t10", "t11"}),
         {"t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9", "t10"}},
        {Json("mpr"), {}},
        {Json(), {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.types.dump());
        WorkshopConfig config = normalizeWorkshopConfig(withMachine({{"id", "m"}, {"types", c.types}}));
        ASSERT_EQ(config.machines.size(), 1u);
        EXPECT_EQ(config.machines[0].types, c.expected);
    }
}

TEST(WorkshopConfig, MachineFields)
{
    struct Case {
        const char* what;
        Json element;
        std::string expected;
    };
    const Case kCases[] = {
        {"defaults", {{"id", "m"}}, R"({"id":"m","name":"Станок","folder":"","types":[]})"},
        {"folder trimmed",
         {{"id", "m"}, {"name", "Homag"}, {"folder", "  \\\\srv\\cnc\\in \r\n"}},
         R"({"id":"m","name":"Homag","folder":"\\\\srv\\cnc\\in","types":[]})"},
        {"folder cut to 300 before trimming",
         {{"id", "m"}, {"folder", repeat("п", 298) + "  x"}},
         R"({"id":"m","name":"Станок","folder":")" + repeat("п", 298) + R"(","types":[]})"},
        {"folder not a text",
         {{"id", "m"}, {"folder", Json::array({"C:\\cnc"})}},
         R"({"id":"m","name":"Станок","folder":"","types":[]})"},
        {"name cut to 60",
         {{"id", "m"}, {"name", repeat("Ф", 70)}},
         R"({"id":"m","name":")" + repeat("Ф", 60) + R"(","folder":"","types":[]})"},
        {"valid station",
         {{"id", "m"}, {"station", "cnc"}},
         R"({"id":"m","name":"Станок","folder":"","types":[],"station":"cnc"})"},
        {"station with a capital",
         {{"id", "m"}, {"station", "Cnc"}},
         R"({"id":"m","name":"Станок","folder":"","types":[]})"},
        {"station not a text", {{"id", "m"}, {"station", 3}}, R"({"id":"m","name":"Станок","folder":"","types":[]})"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        WorkshopConfig config = normalizeWorkshopConfig(withMachine(c.element));
        ASSERT_EQ(config.machines.size(), 1u);
        EXPECT_EQ(toJson(config.machines[0]).dump(), c.expected);
    }
}

TEST(WorkshopConfig, StationIsAValidCodeOrNull)
{
    struct Case {
        Json station;
        std::optional<std::string> expected;
    };
    const Case kCases[] = {
        {Json("saw"), "saw"},
        {Json("install"), "install"},
        {Json("Saw"), std::nullopt},
        {Json(""), std::nullopt},
        {Json(1), std::nullopt},
        {Json(), std::nullopt},
        {Json::array({"saw"}), std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.station.dump());
        WorkshopConfig config = normalizeWorkshopConfig({{"station", c.station}});
        EXPECT_EQ(config.station, c.expected);
        EXPECT_EQ(toJson(config)["station"], c.expected ? Json(*c.expected) : Json());
    }
}

Json richConfig()
{
    return Json::parse(R"({
      "station": "drill",
      "extra": 1,
      "printers": [
        {"id": "zebra-1", "name": "  Zebra у окна  ", "conn": {"kind": "tcp", "target": " 10.0.0.7 "},
         "profile": {"lang": "zpl", "dpi": 300, "darkness": 12.5, "offsetY": -1.25, "raster": "yes"}},
        {"id": "pdf_a4", "conn": {"kind": "pdf", "target": ""}, "pdfPages": "a4", "profile": {"gap": 3}},
        {"id": "bad id"},
        {"id": "zebra-1", "name": "Второй с тем же id"}
      ],
      "machines": [
        {"id": "homag", "name": "Homag BHX", "folder": " \\\\cnc\\in ", "types": ["MPR", "mprx-file", "!"],
         "station": "cnc"},
        {"id": "saw1", "types": "mpr", "station": "Saw"},
        {"id": "saw1", "name": "Второй"}
      ]
    })");
}

TEST(WorkshopConfig, StoredJsonKeepsKeyOrder)
{
    WorkshopConfig config = normalizeWorkshopConfig(richConfig());
    EXPECT_EQ(toJson(config).dump(),
              R"({"printers":[)"
              R"({"id":"zebra-1","name":"  Zebra у окна  ","conn":{"kind":"tcp","target":"10.0.0.7"},)"
              R"("profile":{"lang":"zpl","dpi":300,"darkness":13,"speed":3,"offsetX":0,"offsetY":-1.25,)"
              R"("rotate180":false,"rotate90":false,"raster":true,"invert":false,"gap":2}},)"
              R"({"id":"pdf_a4","name":"Принтер","conn":{"kind":"pdf","target":""},)"
              R"("profile":{"lang":"tspl","dpi":203,"darkness":8,"speed":3,"offsetX":0,"offsetY":0,)"
              R"("rotate180":false,"rotate90":false,"raster":false,"invert":false,"gap":3},"pdfPages":"a4"},)"
              R"({"id":"zebra-1","name":"Второй с тем же id","conn":{"kind":"windows","target":""},)"
              R"("profile":{"lang":"tspl","dpi":203,"darkness":8,"speed":3,"offsetX":0,"offsetY":0,)"
              R"("rotate180":false,"rotate90":false,"raster":false,"invert":false,"gap":2}}],)"
              R"("machines":[)"
              R"({"id":"homag","name":"Homag BHX","folder":"\\\\cnc\\in","types":["mpr","mprxfil"],"station":"cnc"},)"
              R"({"id":"saw1","name":"Станок","folder":"","types":[]},)"
              R"({"id":"saw1","name":"Второй","folder":"","types":[]}],)"
              R"("station":"drill"})");
}

// The engine stores the normalised configuration and normalises the stored
// copy again at start: that must change nothing.
TEST(WorkshopConfig, NormalisingTheStoredJsonGivesTheSameConfig)
{
    Json manyPrinters = Json::array();
    for (int i = 0; i < 14; ++i)
        manyPrinters.push_back({{"id", "p" + std::to_string(i)},
                                {"name", repeat("я", 70)},
                                {"conn", {{"kind", "file"}, {"target", repeat(" ", 10) + repeat("ы", 295)}}}});
    const Json kValues[] = {
        richConfig(),
        Json(),
        {{"printers", manyPrinters}, {"station", "pack"}},
        withMachine({{"id", "m"}, {"folder", repeat("ф", 299) + " z"}, {"types", {"A-b c123x", ".NC", "\u212A"}}}),
        withPrinter({{"id", "p"}, {"profile", {{"offsetX", -0.0}, {"gap", 9.999}, {"speed", 7.5}}}}),
    };
    for (const Json& value : kValues) {
        SCOPED_TRACE(value.dump());
        WorkshopConfig config = normalizeWorkshopConfig(value);
        Json stored = toJson(config);
        WorkshopConfig again = normalizeWorkshopConfig(Json::parse(stored.dump()));
        EXPECT_EQ(again, config);
        EXPECT_EQ(toJson(again).dump(), stored.dump());
    }
}

TEST(WorkshopConfig, LookupTakesTheFirstEntryWithTheId)
{
    WorkshopConfig config = normalizeWorkshopConfig(richConfig());
    struct Case {
        const char* id;
        const char* printerName; // nullptr: not found
        const char* machineName;
    };
    const Case kCases[] = {
        {"zebra-1", "  Zebra у окна  ", nullptr},
        {"pdf_a4", "Принтер", nullptr},
        {"homag", nullptr, "Homag BHX"},
        {"saw1", nullptr, "Станок"},
        {"bad id", nullptr, nullptr},
        {"ZEBRA-1", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.id);
        const PrinterEntry* printer = findPrinter(config, c.id);
        const MachineEntry* machine = findMachine(config, c.id);
        ASSERT_EQ(printer != nullptr, c.printerName != nullptr);
        ASSERT_EQ(machine != nullptr, c.machineName != nullptr);
        if (printer) {
            EXPECT_EQ(printer->name, c.printerName);
        }
        if (machine) {
            EXPECT_EQ(machine->name, c.machineName);
        }
    }
    EXPECT_EQ(findPrinter(config, "zebra-1"), &config.printers[0]);
    EXPECT_EQ(findMachine(config, "saw1"), &config.machines[1]);
}

} // namespace
} // namespace kamuro
