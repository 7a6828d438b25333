// Large batches: a portal that sends every job again until it has its
// result, a stop in the middle of a batch, and jobs whose id cannot carry a
// result.

#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "tests/engine/engine_fixture.h"

namespace kamuro::test {
namespace {

QCoro::Task<std::unique_ptr<HttpReply>> answered(std::string body)
{
    co_return std::make_unique<BufferedReply>(200, std::move(body));
}

// The portal's side of a batch, as the real one does it: each poll's `done`
// is acknowledged, and every job handed out without a result since goes out
// again with the next poll, first and in its order.
class ResendingPortal {
public:
    ResendingPortal(std::vector<Json> jobs, Json config)
        : m_queued(jobs.begin(), jobs.end()), m_config(std::move(config))
    {
    }

    Fetch fetch()
    {
        return [this](HttpRequest request, AbortSignal) { return answered(answer(Json::parse(request.body))); };
    }

    std::map<std::string, int> reported; // job id -> results received
    int polls = 0;
    bool settled() const { return m_queued.empty() && m_unreported.empty(); }

private:
    std::string answer(const Json& poll)
    {
        ++polls;
        Json acked = Json::array();
        for (const Json& result : poll["done"]) {
            ++reported[result["id"].get<std::string>()];
            acked.push_back(result["id"]);
        }
        std::erase_if(m_unreported, [&](const Json& job) { return reported.count(job["id"].get<std::string>()); });
        m_queued.insert(m_queued.begin(), m_unreported.begin(), m_unreported.end());
        m_unreported.assign(m_queued.begin(), m_queued.end());
        Json jobs = Json::array();
        for (Json& job : m_queued) jobs.push_back(std::move(job));
        m_queued.clear();
        Json answer = Json::object();
        answer["acked"] = acked;
        answer["device"] = Json{{"config", m_config}};
        answer["jobs"] = jobs;
        return answer.dump();
    }

    std::deque<Json> m_queued;
    std::vector<Json> m_unreported;
    Json m_config;
};

// An engine of `rig` that polls `portal` instead of the rig's own.
void pollThrough(EngineRig& rig, ResendingPortal& portal)
{
    rig.engine = std::make_unique<Engine>(
        EngineDeps{rig.host, portal.fetch(), {}, rig.clock.sleep(), rig.clock.clock()});
    rig.loadPaired();
}

// Label jobs job-1 ... job-`count` for the Windows printer; the spooler's
// document name (the title) tells them apart.
std::vector<Json> printJobs(int count)
{
    std::vector<Json> jobs;
    for (int n = 1; n <= count; ++n) {
        Json job = labelJobJson("job-" + std::to_string(n), "win");
        job["title"] = job["id"];
        jobs.push_back(std::move(job));
    }
    return jobs;
}

TEST(Batch, EveryJobOfABatchLargerThanTheJournalIsPrintedOnce)
{
    for (const int count : {501, 1000}) {
        SCOPED_TRACE(count);
        ResendingPortal portal(printJobs(count), sampleConfig());
        EngineRig rig;
        pollThrough(rig, portal);
        for (int i = 0; i < 20 && !(portal.settled() && rig.engine->acks().empty()); ++i) {
            ASSERT_TRUE(rig.run(rig.engine->pollOnce(i == 0 ? 0 : 25)));
        }
        std::map<std::string, int> printed;
        for (const auto& document : rig.host.printed) ++printed[document.title];
        EXPECT_EQ(printed.size(), std::size_t(count));
        for (const auto& [title, times] : printed) EXPECT_EQ(times, 1) << title << " printed " << times << " times";
        EXPECT_EQ(portal.reported.size(), std::size_t(count)) << "every result reached the portal";
        EXPECT_EQ(rig.engine->state().journal.size(), kJournalLimit) << "the journal keeps its limit";
        EXPECT_LE(portal.polls, count / 200 + 3);
    }
}

TEST(Batch, KnownJobsSurviveARestartInTheResultQueue)
{
    // 450 results queued, 150 of them no longer in the journal: after a
    // restart the jobs sent again are still known.
    ResendingPortal portal(printJobs(450), sampleConfig());
    EngineRig rig;
    pollThrough(rig, portal);
    ASSERT_TRUE(rig.run(rig.engine->pollOnce(0)));
    ASSERT_EQ(rig.engine->acks().size(), 450u);
    EXPECT_EQ(rig.host.stored("acks").size(), 100u) << "the oldest page";
    EXPECT_EQ(rig.host.stored("acks-4").size(), 50u);
    EXPECT_EQ(rig.host.state["acks-5"], "null") << "the end of the chain";

    EngineRig again;
    again.host.state = rig.host.state;
    pollThrough(again, portal);
    EXPECT_EQ(again.engine->acks().size(), 450u);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(again.run(again.engine->pollOnce(25)));
    EXPECT_TRUE(again.host.printed.empty()) << "no job of the batch printed again after the restart";
    EXPECT_EQ(portal.reported.size(), 450u);
}

TEST(Batch, EachJobWritesTheResultQueueOncePageSized)
{
    ResendingPortal portal(printJobs(600), sampleConfig());
    EngineRig rig;
    pollThrough(rig, portal);
    ASSERT_TRUE(rig.run(rig.engine->pollOnce(0)));
    std::size_t queueWrites = 0;
    for (const auto& name : rig.host.writes) queueWrites += name.rfind("acks", 0) == 0;
    // One page write per result, plus an end mark for each new page.
    EXPECT_EQ(queueWrites, 600u + 5u);
    for (const auto& [name, text] : rig.host.state) {
        if (name.rfind("acks", 0) == 0 && !text.empty()) {
            EXPECT_LE(Json::parse(text).size(), 100u) << name;
        }
    }
}

TEST(Batch, AStopEndsTheBatchBetweenTwoJobs)
{
    ResendingPortal portal(printJobs(10), sampleConfig());
    EngineRig rig;
    pollThrough(rig, portal);
    rig.host.onPrintRaw = [&] {
        if (rig.host.printed.size() == 3) rig.engine->stop();
    };
    EXPECT_TRUE(rig.run(rig.engine->pollOnce(0)));
    EXPECT_EQ(rig.host.printed.size(), 3u);
    ASSERT_EQ(rig.engine->state().journal.size(), 3u) << "the rest never started";
    EXPECT_EQ(rig.engine->state().journal[0].status, JobStatus::Done) << "the job in progress ends first";
    EXPECT_EQ(rig.engine->acks().size(), 3u);
}

TEST(Batch, AJobAStopCutsOffIsSettledAtTheNextStartNotReported)
{
    // The host ends what it was doing when the program stops; that ending
    // is no outcome of the job: whether the printer printed is not known.
    ResendingPortal portal(printJobs(2), sampleConfig());
    EngineRig rig;
    pollThrough(rig, portal);
    rig.host.onPrintRawStart = [&] {
        rig.engine->stop();
        rig.host.failures["printRaw"] = "Остановлено: программа закрывается";
    };
    EXPECT_TRUE(rig.run(rig.engine->pollOnce(0)));
    ASSERT_EQ(rig.engine->state().journal.size(), 1u);
    EXPECT_EQ(rig.engine->state().journal[0].status, JobStatus::Working);
    EXPECT_TRUE(rig.engine->acks().empty()) << "nothing reported for a job the stop cut off";

    rig.restart();
    rig.load();
    ASSERT_EQ(rig.engine->state().journal.size(), 1u);
    EXPECT_EQ(rig.engine->state().journal[0].status, JobStatus::Failed);
    EXPECT_TRUE(rig.engine->state().journal[0].uncertain.value_or(false));
    ASSERT_EQ(rig.engine->acks().size(), 1u);
    EXPECT_TRUE(rig.engine->acks()[0].uncertain);
}

TEST(Batch, JobsWithoutAUsableIdAreLeftAloneAndLoggedOnce)
{
    EngineRig rig;
    rig.loadPaired();
    const auto file = [](const Json& id, const std::string& name) {
        Json job = filesJobJson("x", "cnc", {{name, "G0\n"}});
        if (id.is_discarded()) {
            job.erase("id");
        } else {
            job["id"] = id;
        }
        return job;
    };
    const Json missing(Json::value_t::discarded);
    Json answer = {{"device", {{"config", sampleConfig()}}}};
    answer["jobs"] = Json::array({file(missing, "a.nc"), file(missing, "b.nc"), file(Json::object(), "c.nc"),
                                  file(Json::array({1}), "d.nc"), file("", "e.nc"), file(nullptr, "f.nc"),
                                  file(true, "g.nc"), file(7, "h.nc")});
    rig.portal.answer("api/device/poll", FakePortal::Answer{200, answer.dump()});
    ASSERT_TRUE(rig.run(rig.engine->pollOnce(0)));

    EXPECT_EQ(rig.host.files.size(), 1u) << "only the job with id 7";
    EXPECT_TRUE(rig.host.files.count("D:\\cnc\\h.nc"));
    ASSERT_EQ(rig.engine->acks().size(), 1u);
    EXPECT_EQ(rig.engine->acks()[0].id, "7");
    ASSERT_EQ(rig.logged.size(), 7u);
    EXPECT_EQ(rig.logged[0].rfind("job not carried out: its id is missing", 0), 0u) << rig.logged[0];
    EXPECT_NE(rig.logged[2].find("its id is {}"), std::string::npos) << rig.logged[2];

    ASSERT_TRUE(rig.run(rig.engine->pollOnce(25)));
    EXPECT_EQ(rig.logged.size(), 7u) << "each such job is told of once, not at every poll";
    EXPECT_EQ(rig.host.files.size(), 1u);
}

} // namespace
} // namespace kamuro::test
