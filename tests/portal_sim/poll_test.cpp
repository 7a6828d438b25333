// The long poll: results in, configuration and jobs out; held until a job
// arrives or the wait ends.

#include <thread>

#include "portal_fixture.h"

namespace kamuro::portal_sim::test {
namespace {

class PortalPoll : public PortalFixture {
protected:
    int heldPolls(const Paired& device) { return admin("GET", "/admin/devices/" + device.id).at("heldPolls"); }
};

const char* const kJob = R"({"kind":"labels","target":"p1","title":"Заказ 5","by":"Мастер","payload":{"copies":2}})";

TEST_F(PortalPoll, AnAnswerWithoutJobsOrSettings)
{
    const Paired device = pairDevice();
    const Answer answer = poll(device);
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.body, R"json({"acked":[],"device":{"name":"PC-1"},"workspace":{"name":"Цех (стенд)",)json"
                           R"json("codeTemplate":"{order:4}x{part:3}x{qty}","labelSize":"58x40"},"jobs":[]})json");
}

TEST_F(PortalPoll, TheAnswerCarriesWhatTheAdminSet)
{
    const Paired device = pairDevice();
    admin("POST", "/admin/devices/" + device.id,
          Json::parse(R"({"name":"Склад","config":{"station":"saw","printers":[]},"supportWa":"79990000000",)"
                      R"("workspace":{"name":"Цех 2","codeTemplate":"{order}","labelSize":"100x70"}})"));
    const Answer answer = poll(device);
    EXPECT_EQ(answer.body, R"({"acked":[],"device":{"name":"Склад","config":{"station":"saw","printers":[]}},)"
                           R"("supportWa":"79990000000","workspace":{"name":"Цех 2","codeTemplate":"{order}",)"
                           R"("labelSize":"100x70"},"jobs":[]})");
}

TEST_F(PortalPoll, DefaultsApplyToDevicesPairedAfterThem)
{
    const Paired before = pairDevice("PC-1");
    admin("POST", "/admin/defaults", Json::parse(R"({"config":{"station":"edge"},"supportWa":"7000"})"));
    const Paired after = pairDevice("PC-2");
    EXPECT_FALSE(poll(before).json.at("device").contains("config"));
    const Answer answer = poll(after);
    EXPECT_EQ(answer.json.at("device").at("config"), Json::parse(R"({"station":"edge"})"));
    EXPECT_EQ(answer.json.at("supportWa"), "7000");
}

TEST_F(PortalPoll, QueuedJobsAnswerAtOnceAndAreDeliveredOnce)
{
    const Paired device = pairDevice();
    EXPECT_EQ(admin("POST", "/admin/devices/" + device.id + "/jobs", Json::parse(kJob)).at("id"), "job-1");
    EXPECT_EQ(
        admin("POST", "/admin/devices/" + device.id + "/jobs", Json::parse(R"({"id":"own","kind":"files"})")).at("id"),
        "own");

    // A wait of 60 seconds, yet jobs are waiting: the answer comes at once.
    const Answer first = poll(device, Json::array(), 60);
    ASSERT_EQ(first.status, 200) << first.body;
    EXPECT_EQ(first.json.at("jobs").dump(),
              R"([{"id":"job-1","kind":"labels","target":"p1","title":"Заказ 5","by":"Мастер",)"
              R"("at":"2023-11-14T22:13:20.000Z","payload":{"copies":2}},)"
              R"({"id":"own","kind":"files","at":"2023-11-14T22:13:20.000Z"}])");

    // Both results come with the next poll: nothing is sent again.
    const Json done = Json::parse(
        R"([{"id":"job-1","ok":true,"detail":"","at":"x"},{"id":"own","ok":false,"detail":"","at":"x"}])");
    EXPECT_EQ(poll(device, done).json.at("jobs"), Json::array());
    const Json jobs = admin("GET", "/admin/devices/" + device.id + "/jobs");
    EXPECT_EQ(jobs.at("queued"), Json::array());
    EXPECT_EQ(jobs.at("delivered").size(), 2u);
}

TEST_F(PortalPoll, AJobWithoutAResultByTheNextPollIsSentAgain)
{
    const Paired device = pairDevice();
    admin("POST", "/admin/devices/" + device.id + "/jobs", Json::parse(R"({"id":"a","kind":"files"})"));
    admin("POST", "/admin/devices/" + device.id + "/jobs", Json::parse(R"({"id":"b","kind":"files"})"));
    ASSERT_EQ(poll(device).json.at("jobs").size(), 2u);
    // Only "a" was reported: "b" was lost on the way and goes out again.
    const Json done = Json::parse(R"([{"id":"a","ok":true,"detail":"","at":"x"}])");
    const Json again = poll(device, done).json.at("jobs");
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].at("id"), "b");
    EXPECT_EQ(admin("GET", "/admin/devices/" + device.id + "/jobs").at("delivered").size(), 2u);
}

TEST_F(PortalPoll, AHeldPollAnswersWhenAJobIsAdded)
{
    const Paired device = pairDevice();
    Answer held;
    std::thread polling([&] { held = poll(device, Json::array(), 60); });
    ASSERT_TRUE(eventually([&] { return heldPolls(device) == 1; }));
    admin("POST", "/admin/devices/" + device.id + "/jobs", Json::parse(kJob));
    polling.join();

    ASSERT_EQ(held.status, 200) << held.body;
    ASSERT_EQ(held.json.at("jobs").size(), 1u);
    EXPECT_EQ(held.json.at("jobs")[0].at("id"), "job-1");
    EXPECT_EQ(heldPolls(device), 0);
}

TEST_F(PortalPoll, RevokingADeviceEndsItsHeldPoll)
{
    const Paired device = pairDevice();
    Answer held;
    std::thread polling([&] { held = poll(device, Json::array(), 60); });
    ASSERT_TRUE(eventually([&] { return heldPolls(device) == 1; }));
    admin("POST", "/admin/devices/" + device.id + "/revoke");
    polling.join();
    EXPECT_EQ(held.status, 401);
}

TEST_F(PortalPoll, AckedListsTheResultsOfThisPoll)
{
    const Paired device = pairDevice();
    struct Case {
        const char* name;
        const char* done;
        bool acknowledge;
        const char* acked;
    };
    const Case kCases[] = {
        {"two results",
         R"([{"id":"a","ok":true,"detail":"3 этикетки","at":"T1"},)"
         R"({"id":"b","ok":false,"detail":"Нет бумаги","at":"T1","uncertain":true}])",
         true, R"(["a","b"])"},
        {"none", "[]", true, "[]"},
        {"an element without an id is kept, not acknowledged", R"([{"ok":true},{"id":"c","ok":true}])", true,
         R"(["c"])"},
        {"acknowledging switched off", R"([{"id":"a","ok":true,"detail":"again","at":"T2"}])", false, "[]"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        admin("POST", "/admin/devices/" + device.id, Json{{"ackResults", c.acknowledge}});
        const Answer answer = poll(device, Json::parse(c.done));
        ASSERT_EQ(answer.status, 200) << answer.body;
        EXPECT_EQ(answer.json.at("acked").dump(), c.acked);
    }

    // Every reception in order; the latest per id, with whether it was acknowledged.
    const Json results = admin("GET", "/admin/results?device=" + device.id);
    EXPECT_EQ(results.at("log").size(), 5u);
    EXPECT_EQ(results.at("log")[1].at("result").at("uncertain"), true);
    const Json latest = results.at("latest");
    EXPECT_EQ(latest.at("a").at("result").at("detail"), "again");
    EXPECT_EQ(latest.at("a").at("acked"), false);
    EXPECT_EQ(latest.at("b").at("acked"), true);
    EXPECT_EQ(latest.at("c").at("acked"), true);
    EXPECT_EQ(latest.size(), 3u);
}

TEST_F(PortalPoll, ThePollReportIsKept)
{
    const Paired device = pairDevice();
    poll(device);
    const Json view = admin("GET", "/admin/devices/" + device.id);
    EXPECT_EQ(view.at("printers"), Json::parse(R"(["Zebra"])"));
    EXPECT_EQ(view.at("lastPollAt"), "2023-11-14T22:13:20.000Z");
}

TEST_F(PortalPoll, ABodyThatIsNotAnObjectIsABadRequest)
{
    const Paired device = pairDevice();
    const Answer answer = post(std::string(kApi) + "poll", std::string("[]"), device.authorization);
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.json, Json::parse(R"({"error":"bad_request"})"));
}

TEST_F(PortalPoll, OneConnectionCarriesManyPolls)
{
    const Paired device = pairDevice();
    httplib::Client keepAlive = client();
    keepAlive.set_keep_alive(true);
    const httplib::Headers headers{{"authorization", device.authorization}};
    for (int i = 0; i < 3; ++i) {
        const auto result = keepAlive.Post(std::string(kApi) + "poll", headers, R"({"wait":0})", "application/json");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
    }
    const Json polls = admin("GET", "/admin/requests?path=api/device/poll").at("requests");
    ASSERT_EQ(polls.size(), 3u);
    EXPECT_EQ(polls[0].at("remote"), polls[1].at("remote"));
    EXPECT_EQ(polls[1].at("remote"), polls[2].at("remote"));
}

} // namespace
} // namespace kamuro::portal_sim::test
