// Repeat: a job delivered to a device is queued again under a new id.

#include <cctype>
#include <cstdio>

#include "portal_fixture.h"

namespace kamuro::portal_sim::test {
namespace {

using namespace std::chrono_literals;

class PortalRepeat : public PortalFixture {
protected:
    // Every byte but letters, digits, "-" and "_" percent-encoded, as the
    // agent puts a job id into the path.
    static std::string pathSegment(const std::string& text)
    {
        std::string encoded;
        for (unsigned char c : text) {
            if (std::isalnum(c) || c == '-' || c == '_') {
                encoded += static_cast<char>(c);
            } else {
                char escape[4];
                std::snprintf(escape, sizeof escape, "%%%02X", c);
                encoded += escape;
            }
        }
        return encoded;
    }

    Answer repeat(const Paired& device, const std::string& jobId)
    {
        return post(std::string(kApi) + "jobs/" + pathSegment(jobId) + "/repeat", std::string("{}"),
                    device.authorization);
    }

    // Queues a job and hands it out.
    void deliver(const Paired& device, const Json& job)
    {
        admin("POST", "/admin/devices/" + device.id + "/jobs", job);
        ASSERT_EQ(poll(device).json.at("jobs").size(), 1u);
    }
};

TEST_F(PortalRepeat, ADeliveredJobComesAgainUnderANewId)
{
    const Paired device = pairDevice();
    const Json job = Json::parse(R"({"kind":"labels","target":"p1","title":"Т","by":"М","payload":{"copies":1}})");
    deliver(device, job);
    m_clock.advance(90s);

    const Answer answer = repeat(device, "job-1");
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.json, Json::parse(R"({"id":"job-1-r1"})"));

    const Json jobs = poll(device, Json::parse(R"([{"id":"job-1","ok":true,"detail":"","at":"x"}])")).json.at("jobs");
    EXPECT_EQ(jobs.dump(), R"([{"id":"job-1-r1","kind":"labels","target":"p1","title":"Т","by":"М",)"
                           R"("at":"2023-11-14T22:14:50.000Z","payload":{"copies":1}}])");
    // The repeated job is a delivered job of its own and can be repeated too.
    EXPECT_EQ(repeat(device, "job-1-r1").json, Json::parse(R"({"id":"job-1-r1-r2"})"));
}

TEST_F(PortalRepeat, TheIdArrivesPercentEncoded)
{
    const Paired device = pairDevice();
    const std::string id = "Заказ 5/2 #1?.";
    deliver(device, Json{{"id", id}, {"kind", "files"}});
    const Answer answer = repeat(device, id);
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.json.at("id"), id + "-r1");
}

TEST_F(PortalRepeat, OnlyJobsDeliveredToThisDeviceRepeat)
{
    const Paired device = pairDevice("PC-1");
    const Paired other = pairDevice("PC-2");
    deliver(other, Json{{"id", "theirs"}});
    admin("POST", "/admin/devices/" + device.id + "/jobs", Json{{"id", "queued"}});

    struct Case {
        const char* name;
        const char* id;
    };
    const Case kCases[] = {
        {"unknown", "nothing"},
        {"queued, not yet delivered", "queued"},
        {"delivered to another device", "theirs"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Answer answer = repeat(device, c.id);
        EXPECT_EQ(answer.status, 404);
        EXPECT_EQ(answer.json, Json::parse(R"({"error":"no_job"})"));
    }
}

} // namespace
} // namespace kamuro::portal_sim::test
