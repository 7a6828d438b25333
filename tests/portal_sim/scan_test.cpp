// Station scans: the portal's verdicts, in the order a station sees them.

#include "portal_fixture.h"

namespace kamuro::portal_sim::test {
namespace {

class PortalScan : public PortalFixture {
protected:
    Paired stationDevice(const std::string& station)
    {
        const Paired device = pairDevice();
        admin("POST", "/admin/devices/" + device.id, Json{{"config", Json{{"station", station}}}});
        return device;
    }

    Answer scan(const Paired& device, const std::string& clientId, const std::string& raw)
    {
        const Json record{{"clientId", clientId}, {"raw", raw}, {"action", "done"}, {"at", "2024-05-01T09:30:00.000Z"}};
        return post(std::string(kApi) + "scan", record, device.authorization);
    }
};

struct ScanCase {
    const char* name;
    const char* clientId;
    const char* raw;
    int status;
    const char* answer;
};

void expectAnswers(const std::function<Answer(const ScanCase&)>& send, const std::vector<ScanCase>& cases)
{
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = send(c);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.answer);
    }
}

TEST_F(PortalScan, VerdictsAtAStation)
{
    const Paired saw = stationDevice("saw");
    const std::string part = R"({"part":{"pos":1,"info":{"name":"Боковина","L":720,"W":560}},)"
                             R"("order":{"number":12},"total":8)";
    const std::string counted = part + "}";
    const std::string repeated = part + R"(,"warn":"repeat"})";
    expectAnswers(
        [&](const ScanCase& c) { return scan(saw, c.clientId, c.raw); },
        {
            {"a part, counted", "c1", "0012x001x1", 200, counted.c_str()},
            {"the same part again", "c2", "0012x001x1", 200, repeated.c_str()},
            {"the same scan delivered again", "c1", "0012x001x1", 200, R"({"duplicate":true})"},
            {"a box", "c3", "0012xB7", 200, R"({"box":{"code":"B-7"}})"},
            {"an unknown code", "c4", "9999x999x9", 404, R"({"error":"no_part"})"},
            {"a rejected scan is no duplicate", "c4", "0012x002x1", 200,
             R"({"part":{"pos":3,"info":{"name":"Крышка","L":800,"W":560}},"order":{"number":12},"total":8})"},
        });
}

TEST_F(PortalScan, EachStationCountsAPartOnce)
{
    const Paired saw = stationDevice("saw");
    const Paired edge = stationDevice("edge");
    EXPECT_FALSE(scan(saw, "c1", "0012x003x1").json.contains("warn"));
    EXPECT_FALSE(scan(edge, "c2", "0012x003x1").json.contains("warn"));
    EXPECT_EQ(scan(edge, "c3", "0012x003x1").json.at("warn"), "repeat");
}

TEST_F(PortalScan, ADeviceWithoutAValidStation)
{
    struct Case {
        const char* name;
        Json config;
    };
    const Case kCases[] = {
        {"no configuration", Json()},
        {"no station", Json::parse(R"({"printers":[]})")},
        {"not one of the eight codes", Json::parse(R"({"station":"Saw"})")},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Paired device = pairDevice();
        admin("POST", "/admin/devices/" + device.id, Json{{"config", c.config}});
        const Answer answer = scan(device, "c1", "0012x001x1");
        EXPECT_EQ(answer.status, 409);
        EXPECT_EQ(answer.json, Json::parse(R"({"error":"no_station"})"));
    }
}

TEST_F(PortalScan, AForcedAnswerCountsNothing)
{
    const Paired saw = stationDevice("saw");
    admin("POST", "/admin/force", Json::parse(R"({"endpoint":"scan","status":503,"body":{"error":"busy"},"times":2})"));
    expectAnswers([&](const ScanCase& c) { return scan(saw, c.clientId, c.raw); },
                  {
                      {"forced", "c1", "0012x004x1", 503, R"({"error":"busy"})"},
                      {"forced again", "c1", "0012x004x1", 503, R"({"error":"busy"})"},
                      {"then counted as new", "c1", "0012x004x1", 200,
                       R"({"part":{"pos":5,"info":{"name":"Полка","L":768,"W":540}},"order":{"number":12},"total":8})"},
                  });
}

TEST_F(PortalScan, PartsAndBoxesAddedByTheAdmin)
{
    const Paired saw = stationDevice("saw");
    admin("POST", "/admin/parts",
          Json::parse(R"({"raw":"0042x001x1","pos":2,"info":{"name":"Цоколь","L":43.5,"W":100},)"
                      R"("order":{"number":42},"total":3})"));
    admin("POST", "/admin/boxes", Json::parse(R"({"raw":"BOX-1","code":"К-1"})"));
    EXPECT_EQ(scan(saw, "c1", "0042x001x1").body,
              R"({"part":{"pos":2,"info":{"name":"Цоколь","L":43.5,"W":100}},"order":{"number":42},"total":3})");
    EXPECT_EQ(scan(saw, "c2", "BOX-1").body, R"({"box":{"code":"К-1"}})");

    EXPECT_EQ(post("/admin/parts", Json::parse(R"({"pos":1})")).status, 400);
    EXPECT_EQ(post("/admin/boxes", Json::parse(R"({"raw":"B"})")).status, 400);
}

TEST_F(PortalScan, AnUnreadableRecord)
{
    const Paired saw = stationDevice("saw");
    const Answer answer = post(std::string(kApi) + "scan", std::string(R"({"clientId":"c1"})"), saw.authorization);
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.json, Json::parse(R"({"error":"unreadable"})"));
}

TEST_F(PortalScan, EveryScanIsRecorded)
{
    const Paired saw = stationDevice("saw");
    scan(saw, "c1", "0012x001x1");
    admin("POST", "/admin/force", Json::parse(R"({"endpoint":"scan","status":500,"rawBody":"oops"})"));
    scan(saw, "c2", "0012x001x2");
    post(std::string(kApi) + "scan", Json{{"raw", "x"}}, "Device dev-9.nokey");

    const Json scans = admin("GET", "/admin/scans").at("scans");
    ASSERT_EQ(scans.size(), 3u);
    EXPECT_EQ(scans[0].at("device"), saw.id);
    EXPECT_EQ(scans[0].at("scan").at("clientId"), "c1");
    EXPECT_EQ(scans[0].at("status"), 200);
    EXPECT_EQ(scans[1].at("status"), 500);
    EXPECT_EQ(scans[1].at("answer"), "oops");
    EXPECT_EQ(scans[1].at("forced"), true);
    EXPECT_EQ(scans[2].at("device"), Json());
    EXPECT_EQ(scans[2].at("status"), 401);
}

} // namespace
} // namespace kamuro::portal_sim::test
