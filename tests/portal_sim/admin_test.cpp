// The admin interface: the request log, forced failures, and refusals.

#include <thread>

#include "portal_fixture.h"

namespace kamuro::portal_sim::test {
namespace {

class PortalAdmin : public PortalFixture {
protected:
    int hanging() { return admin("GET", "/admin/force").at("hanging"); }
};

TEST_F(PortalAdmin, Health)
{
    EXPECT_EQ(admin("GET", "/admin/health"),
              Json::parse(R"({"ok":true,"base":"/kamuro/app/","now":"2023-11-14T22:13:20.000Z"})"));
}

TEST_F(PortalAdmin, TheRequestLogKeepsHeadersAndBodies)
{
    const Paired device = pairDevice();
    poll(device);
    post("/kamuro/app/api/elsewhere", std::string("plain text"));

    const Json all = admin("GET", "/admin/requests").at("requests");
    ASSERT_EQ(all.size(), 3u); // pair, poll, the unknown path; admin calls are not logged
    const Json& logged = all[1];
    EXPECT_EQ(logged.at("method"), "POST");
    EXPECT_EQ(logged.at("path"), "/kamuro/app/api/device/poll");
    EXPECT_EQ(logged.at("headers").at("authorization"), device.authorization);
    EXPECT_EQ(logged.at("headers").at("content-type"), "application/json");
    EXPECT_FALSE(logged.at("headers").contains("remote_addr"));
    EXPECT_EQ(logged.at("json").at("printers"), Json::parse(R"(["Zebra"])"));
    EXPECT_EQ(all[2].at("body"), "plain text");
    EXPECT_FALSE(all[2].contains("json"));

    struct Case {
        const char* query;
        std::vector<int> seqs;
    };
    const Case kCases[] = {
        {"", {1, 2, 3}},   {"?path=api/device/pair", {1}}, {"?path=poll", {2}},
        {"?since=2", {3}}, {"?path=device&since=1", {2}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.query);
        const Json requests = admin("GET", std::string("/admin/requests") + c.query).at("requests");
        std::vector<int> seqs;
        for (const Json& entry : requests) seqs.push_back(entry.at("seq"));
        EXPECT_EQ(seqs, c.seqs);
    }
}

TEST_F(PortalAdmin, UnknownPathsAnswer404)
{
    struct Case {
        const char* method;
        const char* path;
    };
    const Case kCases[] = {
        {"POST", "/kamuro/app/api/device/other"},
        {"GET", "/kamuro/app/api/device/poll"},
        {"GET", "/admin/nothing"},
        {"GET", "/admin/devices/dev-9"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        const Answer answer = std::string(c.method) == "GET" ? get(c.path) : post(c.path, std::string("{}"));
        EXPECT_EQ(answer.status, 404);
    }
    EXPECT_EQ(get("/admin/devices/dev-9").json, Json::parse(R"({"error":"no_device"})"));
}

TEST_F(PortalAdmin, Refusals)
{
    const Paired device = pairDevice();
    const std::string one = "/admin/devices/" + device.id;
    struct Case {
        std::string path;
        std::string body;
        int status;
        const char* error;
    };
    const Case kCases[] = {
        {"/admin/force", "{", 400, "bad_json"},
        {"/admin/force", R"({"endpoint":"login"})", 400, "bad_endpoint"},
        {"/admin/force", R"({"endpoint":"poll","action":"explode"})", 400, "bad_action"},
        {"/admin/force", R"({"endpoint":"poll","status":99})", 400, "bad_status"},
        {"/admin/force", R"({"endpoint":"poll","times":0})", 400, "bad_times"},
        {"/admin/force", R"({"endpoint":"poll","rawBody":5})", 400, "bad_rawBody"},
        {one, R"({"name":5})", 400, "bad_name"},
        {one, R"({"ackResults":"yes"})", 400, "bad_ackResults"},
        {one, R"({"colour":"red"})", 400, "unknown_field"},
        {one + "/jobs", "[]", 400, "bad_job"},
        {one + "/jobs", R"({"id":""})", 400, "bad_job"},
        {"/admin/devices/dev-9/jobs", "{}", 404, "no_device"},
        {"/admin/devices/dev-9/revoke", "", 404, "no_device"},
        {"/admin/defaults", R"({"supportWa":7})", 400, "bad_supportWa"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path + " " + c.body);
        const Answer answer = post(c.path, c.body);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.json, Json({{"error", c.error}}));
    }
    EXPECT_EQ(admin("GET", "/admin/force").at("pending"), Json::array());
}

TEST_F(PortalAdmin, ForcedAnswersComeInOrderThenNormalOnes)
{
    const Paired device = pairDevice();
    admin("POST", "/admin/force", Json::parse(R"({"endpoint":"poll","status":502,"rawBody":"<html>","times":2})"));
    admin("POST", "/admin/force", Json::parse(R"({"endpoint":"poll","status":401})"));
    EXPECT_EQ(admin("GET", "/admin/force").at("pending").size(), 2u);

    struct Case {
        int status;
        const char* body;
    };
    const Case kCases[] = {
        {502, "<html>"},
        {502, "<html>"},
        {401, R"({"error":"forced"})"},
        {200, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.status);
        const Answer answer = poll(device);
        EXPECT_EQ(answer.status, c.status);
        if (c.body) {
            EXPECT_EQ(answer.body, c.body);
        }
    }
    // The forced 401 did not revoke anything.
    EXPECT_EQ(admin("GET", "/admin/devices/" + device.id).at("revoked"), false);
}

TEST_F(PortalAdmin, AForcedCloseDropsTheConnectionWithoutAnAnswer)
{
    const Paired device = pairDevice();
    admin("POST", "/admin/force", Json::parse(R"({"endpoint":"poll","action":"close"})"));
    const Answer dropped = poll(device);
    EXPECT_NE(dropped.error, httplib::Error::Success);
    EXPECT_EQ(dropped.status, 0);
    EXPECT_EQ(poll(device).status, 200);
}

TEST_F(PortalAdmin, AForcedHangEndsWhenTheClientGivesUp)
{
    const Paired device = pairDevice();
    admin("POST", "/admin/force", Json::parse(R"({"endpoint":"pair","action":"hang"})"));
    httplib::Client impatient = client();
    impatient.set_read_timeout(std::chrono::milliseconds(300));
    const auto result = impatient.Post(std::string(kApi) + "pair", R"({"code":"000000"})", "application/json");
    EXPECT_FALSE(result);
    impatient.stop(); // closes the socket: the portal sees the client go
    EXPECT_TRUE(eventually([&] { return hanging() == 0; }));
}

TEST_F(PortalAdmin, ClearingForcedAnswersReleasesAHang)
{
    const Paired device = pairDevice();
    admin("POST", "/admin/force", Json::parse(R"({"endpoint":"poll","action":"hang","times":3})"));
    Answer hung;
    std::thread polling([&] { hung = poll(device); });
    ASSERT_TRUE(eventually([&] { return hanging() == 1; }));
    EXPECT_EQ(admin("POST", "/admin/force/clear").at("pending"), Json::array());
    polling.join();
    EXPECT_TRUE(eventually([&] { return hanging() == 0; }));
    EXPECT_NE(hung.error, httplib::Error::Success); // released without an answer
    EXPECT_EQ(poll(device).status, 200);
}

} // namespace
} // namespace kamuro::portal_sim::test
