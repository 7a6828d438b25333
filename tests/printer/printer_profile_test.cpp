#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "printer/printer_profile.h"

namespace kamuro {
namespace {

using Json = nlohmann::ordered_json;

PrinterProfile with(void (*change)(PrinterProfile&))
{
    PrinterProfile profile;
    change(profile);
    return profile;
}

TEST(PrinterProfile, NumbersAreClampedRoundedOrDefaulted)
{
    struct Case {
        const char* json;
        PrinterProfile expected;
    };
    const Case kCases[] = {
        {R"({})", PrinterProfile{}},
        {R"({"darkness": 20})", with([](PrinterProfile& p) { p.darkness = 15; })},
        {R"({"darkness": -3})", with([](PrinterProfile& p) { p.darkness = 0; })},
        {R"({"darkness": 7.5})", with([](PrinterProfile& p) { p.darkness = 8; })},
        {R"({"darkness": 7.49})", with([](PrinterProfile& p) { p.darkness = 7; })},
        {R"({"darkness": "9"})", PrinterProfile{}},
        {R"({"speed": 0})", with([](PrinterProfile& p) { p.speed = 1; })},
        {R"({"speed": 2.5})", with([](PrinterProfile& p) { p.speed = 3; })},
        {R"({"speed": 99})", with([](PrinterProfile& p) { p.speed = 8; })},
        {R"({"dpi": 300})", with([](PrinterProfile& p) { p.dpi = 300; })},
        {R"({"dpi": 300.0})", with([](PrinterProfile& p) { p.dpi = 300; })},
        {R"({"dpi": 600})", PrinterProfile{}},
        {R"({"dpi": 299.9})", PrinterProfile{}},
        {R"({"dpi": "300"})", PrinterProfile{}},
        {R"({"offsetX": 2.5})", with([](PrinterProfile& p) { p.offsetX = 2.5; })},
        {R"({"offsetX": -12, "offsetY": 10.5})", with([](PrinterProfile& p) { p.offsetX = -10, p.offsetY = 10; })},
        {R"({"offsetY": "1"})", PrinterProfile{}},
        {R"({"gap": -1})", with([](PrinterProfile& p) { p.gap = 0; })},
        {R"({"gap": 3.25})", with([](PrinterProfile& p) { p.gap = 3.25; })},
        {R"({"gap": 11})", with([](PrinterProfile& p) { p.gap = 10; })},
        {R"({"gap": null})", PrinterProfile{}},
        {R"({"lang": "zpl"})", with([](PrinterProfile& p) { p.lang = PrinterLanguage::Zpl; })},
        {R"({"lang": "ezpl"})", with([](PrinterProfile& p) { p.lang = PrinterLanguage::Ezpl; })},
        {R"({"lang": "ZPL"})", PrinterProfile{}},
        {R"({"lang": 1})", PrinterProfile{}},
        {R"([{"darkness": 1}])", PrinterProfile{}},
        {R"("zpl")", PrinterProfile{}},
        {R"(12)", PrinterProfile{}},
        {R"(null)", PrinterProfile{}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(normalizePrinterProfile(Json::parse(c.json)), c.expected);
    }
}

TEST(PrinterProfile, NonFiniteNumbersTakeTheDefault)
{
    Json value = {{"darkness", std::numeric_limits<double>::infinity()},
                  {"gap", std::numeric_limits<double>::quiet_NaN()}};
    EXPECT_EQ(normalizePrinterProfile(value), PrinterProfile{});
}

TEST(PrinterProfile, FlagsFollowTruthiness)
{
    struct Case {
        const char* value; // JSON text, or nullptr for a missing key
        bool expected;
    };
    const Case kCases[] = {
        {"true", true},  {"false", false}, {"1", true},      {"-0.5", true},  {"0", false},
        {"-0.0", false}, {"\"\"", false},  {"\"no\"", true}, {"\"0\"", true}, {"{}", true},
        {"[]", true},    {"null", false},  {nullptr, false},
    };
    for (const char* key : {"rotate180", "rotate90", "raster", "invert"}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(key) + " = " + (c.value ? c.value : "(missing)"));
            Json value = Json::object();
            if (c.value) value[key] = Json::parse(c.value);
            PrinterProfile p = normalizePrinterProfile(value);
            bool got = std::string(key) == "rotate180"  ? p.rotate180
                       : std::string(key) == "rotate90" ? p.rotate90
                       : std::string(key) == "raster"   ? p.raster
                                                        : p.invert;
            EXPECT_EQ(got, c.expected);
            // The other flags stay off.
            EXPECT_EQ(p.rotate180 + p.rotate90 + p.raster + p.invert, c.expected ? 1 : 0);
        }
    }
}

TEST(PrinterProfile, JsonKeepsTheStoredKeyOrder)
{
    struct Case {
        PrinterProfile profile;
        const char* json;
    };
    const Case kCases[] = {
        {PrinterProfile{}, R"({"lang":"tspl","dpi":203,"darkness":8,"speed":3,"offsetX":0,"offsetY":0,)"
                           R"("rotate180":false,"rotate90":false,"raster":false,"invert":false,"gap":2})"},
        {PrinterProfile{PrinterLanguage::Zpl, 300, 15, 1, 2.5, -0.25, true, false, true, false, 0},
         R"({"lang":"zpl","dpi":300,"darkness":15,"speed":1,"offsetX":2.5,"offsetY":-0.25,)"
         R"("rotate180":true,"rotate90":false,"raster":true,"invert":false,"gap":0})"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.json);
        Json json = printerProfileToJson(c.profile);
        EXPECT_EQ(json.dump(), c.json);
        EXPECT_EQ(normalizePrinterProfile(json), c.profile);
    }
}

} // namespace
} // namespace kamuro
