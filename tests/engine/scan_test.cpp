// Station scans: texts shown, the offline queue and its delivery.

#include <gtest/gtest.h>

#include <optional>

#include "core/text.h"
#include "core/time_text.h"
#include "engine/limits.h"
#include "tests/engine/engine_fixture.h"

namespace kamuro::test {
namespace {

using Answer = FakePortal::Answer;
constexpr const char* kScan = "api/device/scan";
constexpr const char* kQueued = "Нет связи — скан сохранён, уйдёт сам";

TEST(Scan, AnswersBecomeTexts)
{
    struct Case {
        const char* name;
        Answer answer;
        bool ok;
        std::string text;
    };
    const std::string part =
        R"("part":{"pos":3,"info":{"name":"Боковина","L":720,"W":560.5}},"order":{"number":12},"total":8)";
    const Case kCases[] = {
        {"counted", Answer{200, "{" + part + "}"}, true, "№12 · 3/8 Боковина 720×560.5"},
        {"repeat", Answer{200, "{" + part + R"(,"warn":"repeat"})"}, false,
         "№12 · 3/8 Боковина 720×560.5 · повтор, не засчитан"},
        {"other warning", Answer{200, "{" + part + R"(,"warn":"не по маршруту"})"}, false,
         "№12 · 3/8 Боковина 720×560.5 · не по маршруту"},
        {"no info", Answer{200, R"({"part":{"pos":1},"order":{"number":"A-5"},"total":2})"}, true, "№A-5 · 1/2"},
        {"duplicate", Answer{200, R"({"duplicate":true,"part":{}})"}, true, "Уже засчитан"},
        {"box", Answer{200, R"({"box":{"code":"B-7"}})"}, true, "Короб B-7"},
        {"accepted", Answer{200, "not json"}, true, "Принято"},
        {"part null: nothing counted", Answer{200, R"({"part":null,"total":3})"}, true, "Принято"},
        {"no part", Answer{404, R"({"error":"no_part"})"}, false, "Нет такой детали"},
        {"cancelled", Answer{410, R"({"error":"cancelled"})"}, false, "Этикетка отменена (заказ изменён)"},
        {"unreadable", Answer{400, R"({"error":"unreadable"})"}, false, "Не читается"},
        {"other workspace", Answer{403, R"({"error":"other_workspace"})"}, false, "Деталь другой мастерской"},
        {"no station", Answer{409, R"({"error":"no_station"})"}, false, "Участок этого компьютера не выбран в KAMURO"},
        {"station", Answer{409, R"({"error":"station"})"}, false, "Не ваш участок"},
        {"no box", Answer{404, R"({"error":"no_box"})"}, false, "Нет такого короба"},
        {"unknown code", Answer{422, R"({"error":"weird"})"}, false, "Ошибка 422"},
        {"nested too deep: not JSON",
         Answer{200, R"({"part":)" + std::string(100000, '[') + std::string(100000, ']') + "}"}, true, "Принято"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        rig.loadPaired();
        rig.portal.queue(kScan, c.answer);
        const ScanResult result = rig.run(rig.engine->scan("  0012x003x1 \n"));
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.text, c.text);
        EXPECT_FALSE(result.queued);
        EXPECT_EQ(result.raw, "0012x003x1");
        EXPECT_TRUE(rig.engine->scans().empty());
    }
}

TEST(Scan, RecordIsSentWithCredential)
{
    EngineRig rig;
    rig.loadPaired();
    rig.run(rig.engine->scan(" 0012x003x1 "));
    const auto request = rig.portal.requestsTo(kScan).at(0);
    EXPECT_EQ(request.header("authorization"), "Device d1.secret-key");
    const Json& body = request.body;
    EXPECT_EQ(std::vector<std::string>({body.begin().key(), std::next(body.begin()).key()}),
              (std::vector<std::string>{"clientId", "raw"}));
    EXPECT_EQ(body["raw"], "0012x003x1");
    EXPECT_EQ(body["action"], "done");
    EXPECT_EQ(body["at"], isoTime(FakeClock::kStart));
    const std::string clientId = body["clientId"];
    EXPECT_EQ(clientId.rfind("pc-" + base36(FakeClock::kStart) + "-", 0), 0u) << clientId;
    EXPECT_EQ(clientId.size(), 3 + base36(FakeClock::kStart).size() + 1 + 8);
}

TEST(Scan, UndeliveredScansQueueAndGoOutInOrderAfterAPoll)
{
    EngineRig rig;
    rig.loadPaired();
    rig.portal.queue(kScan, Answer{.noAnswer = true});
    rig.portal.queue(kScan, Answer{503, ""});
    rig.portal.queue(kScan, Answer{.noAnswer = true});
    std::vector<std::string> raws;
    for (const char* raw : {"A1", "A2", "A3"}) {
        const ScanResult result = rig.run(rig.engine->scan(raw));
        EXPECT_TRUE(result.queued);
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.text, kQueued);
        rig.clock.advance(1000);
    }
    EXPECT_EQ(rig.engine->state().waiting.scans, 3u);
    EXPECT_EQ(rig.host.stored("scans").size(), 3u);

    // The first queued scan meets a 503 during the flush: all three wait.
    rig.portal.queue(kScan, Answer{503, ""});
    ASSERT_TRUE(rig.run(rig.engine->pollOnce(0)));
    EXPECT_EQ(rig.engine->scans().size(), 3u);

    // Next poll: delivered oldest first, a rejected one is simply removed.
    rig.portal.queue(kScan, Answer{200, "{}"});
    rig.portal.queue(kScan, Answer{404, R"({"error":"no_part"})"});
    ASSERT_TRUE(rig.run(rig.engine->pollOnce(25)));
    EXPECT_TRUE(rig.engine->scans().empty());
    EXPECT_EQ(rig.engine->state().waiting.scans, 0u);
    EXPECT_EQ(rig.host.stored("scans"), Json::array());
    const auto sent = rig.portal.requestsTo(kScan);
    ASSERT_EQ(sent.size(), 7u);
    for (std::size_t i = 4; i < 7; ++i) raws.push_back(sent[i].body["raw"]);
    EXPECT_EQ(raws, (std::vector<std::string>{"A1", "A2", "A3"}));
    EXPECT_EQ(sent[0].body["clientId"], sent[4].body["clientId"]) << "the same clientId on every attempt";
    EXPECT_EQ(sent[4].body["at"], isoTime(FakeClock::kStart)) << "the scan's own time";
}

// Starts a scan without waiting for it; `out` takes its result.
QCoro::Task<> startScan(Engine& engine, std::string raw, std::optional<ScanResult>& out)
{
    try {
        out = co_await engine.scan(raw);
    } catch (const std::exception&) {
    }
}

std::vector<std::string> storedRaws(const FakeHost& host)
{
    std::vector<std::string> raws;
    for (const Json& scan : host.stored("scans")) raws.push_back(scan.value("raw", ""));
    return raws;
}

std::vector<std::string> sentRaws(const FakePortal& portal)
{
    std::vector<std::string> raws;
    for (const auto& request : portal.requestsTo(kScan)) raws.push_back(request.body.value("raw", ""));
    return raws;
}

// The scan is in the stored queue by the time its request goes out, and
// leaves it once answered, whatever the answer says.
TEST(Scan, StoredBeforeItIsSentAndDroppedOnceAnswered)
{
    struct Case {
        const char* name;
        Answer answer;
    };
    const Case kCases[] = {
        {"counted", Answer{200, R"({"box":{"code":"B-7"}})"}},
        {"rejected", Answer{404, R"({"error":"no_part"})"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        rig.loadPaired();
        rig.portal.queue(kScan, c.answer);
        std::vector<std::string> storedWhenSent;
        rig.portal.afterStatus = [&](const std::string&) { storedWhenSent = storedRaws(rig.host); };
        const ScanResult result = rig.run(rig.engine->scan("A1"));
        EXPECT_FALSE(result.queued);
        EXPECT_EQ(storedWhenSent, std::vector<std::string>{"A1"});
        EXPECT_TRUE(storedRaws(rig.host).empty());
        EXPECT_TRUE(rig.engine->scans().empty());
        EXPECT_EQ(rig.engine->state().waiting.scans, 0u);
    }
}

// A portal that takes the request and never answers: the scan ends at its
// deadline on the engine's clock, stays queued, and goes out with the next
// successful poll.
TEST(Scan, AScanWithoutAnswerEndsAtItsDeadlineAndIsSentLater)
{
    EngineRig rig;
    rig.loadPaired();
    rig.portal.queue(kScan, Answer{.silent = true});
    const ScanResult result = rig.run(rig.engine->scan("A1"));
    EXPECT_EQ(rig.clock.now() - FakeClock::kStart, kScanDeadlineMs);
    EXPECT_TRUE(result.queued);
    EXPECT_EQ(result.text, kQueued);
    EXPECT_EQ(storedRaws(rig.host), std::vector<std::string>{"A1"});
    EXPECT_EQ(rig.engine->state().waiting.scans, 1u);

    ASSERT_TRUE(rig.run(rig.engine->pollOnce(0)));
    EXPECT_EQ(sentRaws(rig.portal), (std::vector<std::string>{"A1", "A1"}));
    EXPECT_TRUE(storedRaws(rig.host).empty());
    EXPECT_EQ(rig.engine->state().waiting.scans, 0u);
}

// A flush during a direct delivery passes over the scan being delivered
// (no second request for it) and sends the others in their order; the
// stalled one goes out once its own request has ended.
TEST(Scan, AFlushNeverSendsAScanThatIsBeingDelivered)
{
    EngineRig rig;
    rig.host.state["scans"] = R"([{"clientId":"pc-old-1","raw":"OLD","action":"done","at":"x"}])";
    rig.loadPaired();
    rig.portal.queue(kScan, Answer{.silent = true});
    std::optional<ScanResult> direct;
    auto stalled = startScan(*rig.engine, "NEW", direct);
    drainEvents();
    EXPECT_EQ(storedRaws(rig.host), (std::vector<std::string>{"OLD", "NEW"}));

    ASSERT_TRUE(rig.run(rig.engine->pollOnce(0)));
    EXPECT_EQ(sentRaws(rig.portal), (std::vector<std::string>{"NEW", "OLD"}));
    EXPECT_EQ(storedRaws(rig.host), std::vector<std::string>{"NEW"});
    EXPECT_FALSE(direct);

    rig.run(std::move(stalled));
    ASSERT_TRUE(direct);
    EXPECT_TRUE(direct->queued);
    ASSERT_TRUE(rig.run(rig.engine->pollOnce(25)));
    EXPECT_EQ(sentRaws(rig.portal), (std::vector<std::string>{"NEW", "OLD", "NEW"}));
    EXPECT_TRUE(storedRaws(rig.host).empty());
}

// Scans made before the portal refused the credential wait for the next
// pairing: sent when it is with the same workspace, dropped with a log line
// when it is with another. A scan stored without a workspace (made while
// not paired, or stored by an earlier version) goes to whichever comes.
TEST(Scan, ScansKeptAfterARefusedCredentialGoOnlyToTheirWorkspace)
{
    struct Case {
        const char* name;
        std::string server;
        std::string workspace; // of the new pairing answer
        std::vector<std::string> sent;
        std::vector<std::string> logged;
    };
    const std::string base = "https://portal.test/kamuro/app/";
    const std::vector<std::string> all{"OLD", "S1", "S2", "S3", "S4", "S5", "S6"};
    const Case kCases[] = {
        {"the same workspace", base, R"({"name":"Цех","plan":"pro"})", all, {}},
        {"another workspace",
         base,
         R"({"name":"Другой цех"})",
         {"OLD"},
         {"scans dropped: 6 made for workspace " + base + "#Цех, now paired with " + base + "#Другой цех"}},
        {"the same name on another portal",
         "https://other.test/",
         R"({"name":"Цех"})",
         {"OLD"},
         {"scans dropped: 6 made for workspace " + base + "#Цех, now paired with https://other.test/#Цех"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        rig.host.state["scans"] = R"([{"clientId":"pc-old-1","raw":"OLD","action":"done","at":"x"}])";
        rig.loadPaired();
        rig.portal.answer(kScan, Answer{.noAnswer = true});
        for (const char* raw : {"S1", "S2", "S3", "S4", "S5"}) EXPECT_TRUE(rig.run(rig.engine->scan(raw)).queued);
        rig.portal.queue(kScan, Answer{401, ""});
        const ScanResult refused = rig.run(rig.engine->scan("S6"));
        EXPECT_TRUE(refused.queued);
        EXPECT_EQ(refused.text, kQueued);
        EXPECT_FALSE(rig.engine->state().link);
        EXPECT_TRUE(rig.engine->state().revoked);
        EXPECT_EQ(storedRaws(rig.host), all) << "kept on disk while not paired";

        // A restart in between: the scans and their workspace come from the store.
        rig.restart();
        rig.load();
        const std::size_t before = rig.portal.requests.size();
        // The fake portal names requests to another address by their whole URL.
        const std::string prefix = c.server == base ? "" : c.server;
        rig.portal.queue(
            prefix + "api/device/pair",
            Answer{200, R"({"device":{"id":"dev-8","name":"ПК"},"key":"k","workspace":)" + c.workspace + "}"});
        rig.run(rig.engine->pair("123456", c.server));
        EXPECT_EQ(rig.logged, c.logged);
        rig.portal.answer(kScan, Answer{200, "{}"});
        ASSERT_TRUE(rig.run(rig.engine->pollOnce(0)));
        std::vector<std::string> sent;
        for (std::size_t i = before; i < rig.portal.requests.size(); ++i) {
            if (rig.portal.requests[i].path == prefix + kScan)
                sent.push_back(rig.portal.requests[i].body.value("raw", ""));
            EXPECT_FALSE(rig.portal.requests[i].body.contains("workspace")) << "the workspace is never sent";
        }
        EXPECT_EQ(sent, c.sent);
        EXPECT_TRUE(rig.engine->scans().empty());
        EXPECT_TRUE(storedRaws(rig.host).empty());
    }
}

// What the scan queue's pages have cost in writes so far.
std::size_t queueBytesWritten(const FakeHost& host)
{
    std::size_t bytes = 0;
    for (const auto& [name, written] : host.writtenBytes) bytes += name.rfind("scans", 0) == 0 ? written : 0;
    return bytes;
}

// 2,000 scans queued while offline: each writes one page of the queue at
// most, however long the queue has grown. Back online, the queue drains in
// batches with a poll between two, so a job that arrives meanwhile is
// carried out long before the drain ends.
TEST(Scan, AnOfflineQueueCostsAPagePerScanAndItsDrainLetsJobsThrough)
{
    constexpr int kScans = 2000;
    EngineRig rig;
    rig.loadPaired();
    rig.portal.answer(kScan, Answer{.noAnswer = true});
    std::size_t most = 0;
    for (int n = 0; n < kScans; ++n) {
        const std::size_t before = queueBytesWritten(rig.host);
        ASSERT_TRUE(rig.run(rig.engine->scan("0012x" + std::to_string(1000 + n))).queued);
        most = std::max(most, queueBytesWritten(rig.host) - before);
    }
    const std::size_t recordBytes = compactJson(toJson(rig.engine->scans().back())).size();
    EXPECT_LE(most, (ScanQueue::kPageSize + 1) * (recordBytes + 1)) << "one page of scans";
    RecordProperty("queueBytesWritten", std::to_string(queueBytesWritten(rig.host)));
    ASSERT_EQ(rig.engine->scans().size(), std::size_t(kScans));

    rig.portal.answer(kScan, Answer{200, "{}"});
    Json config = Json::object();
    config["device"]["config"] = sampleConfig();
    rig.portal.answer("api/device/poll", Answer{200, config.dump()});
    Json withJob = config;
    withJob["jobs"] = Json::array({labelJobJson("J1", "net")});
    int delivered = 0;
    rig.portal.afterStatus = [&](const std::string& path) {
        if (path != kScan) return;
        ++delivered;
        if (delivered == 100) rig.portal.queue("api/device/poll", Answer{200, withJob.dump()});
        // Drained: the loop waits on a poll that does not answer.
        if (delivered == kScans) rig.portal.answer("api/device/poll", Answer{.silent = true});
    };
    // The scans still queued when the job's result was settled.
    std::optional<std::size_t> queuedWhenDone;
    auto unsubscribe = rig.engine->on([&](const EngineState& state) {
        const bool settled = !state.journal.empty() && state.journal.front().status != JobStatus::Working;
        if (settled && !queuedWhenDone) queuedWhenDone = state.waiting.scans;
    });
    auto loop = rig.engine->run();
    rig.clock.runUntil([&] { return rig.engine->scans().empty(); });
    unsubscribe();
    ASSERT_TRUE(queuedWhenDone);
    EXPECT_GT(*queuedWhenDone, std::size_t(kScans) - 200) << "the job went before the queue drained";
    ASSERT_EQ(rig.engine->state().journal.size(), 1u);
    EXPECT_EQ(rig.engine->state().journal.front().status, JobStatus::Done);
    EXPECT_TRUE(rig.engine->scans().empty());
    EXPECT_EQ(delivered, kScans);
    EXPECT_TRUE(storedRaws(rig.host).empty());
}

// A stop ends a drain between two scans: the rest stay queued for the next start.
TEST(Scan, AStopEndsTheDrainBetweenTwoScans)
{
    EngineRig rig;
    rig.loadPaired();
    rig.portal.answer(kScan, Answer{.noAnswer = true});
    for (const char* raw : {"A1", "A2", "A3"}) rig.run(rig.engine->scan(raw));
    rig.portal.answer(kScan, Answer{200, "{}"});
    rig.portal.afterStatus = [&](const std::string& path) {
        if (path == kScan) rig.engine->stop();
    };
    rig.run(rig.engine->pollOnce(0));
    EXPECT_EQ(sentRaws(rig.portal), (std::vector<std::string>{"A1", "A2", "A3", "A1"}));
    EXPECT_EQ(storedRaws(rig.host), (std::vector<std::string>{"A2", "A3"}));
}

TEST(Scan, AStopEndsAScanThatWaitsForThePortal)
{
    // Waiting out the scan's deadline would hold the exit for 30 s.
    EngineRig rig;
    rig.loadPaired();
    rig.portal.answer(kScan, Answer{.noAnswer = true});
    rig.run(rig.engine->scan("A1"));
    rig.portal.answer(kScan, Answer{.silent = true});
    rig.portal.afterStatus = [](const std::string&) {};
    bool ended = false;
    auto flush = [&]() -> QCoro::Task<> {
        co_await rig.engine->pollOnce(0);
        ended = true;
    };
    auto task = flush();
    drainEvents();
    ASSERT_FALSE(ended) << "the scan waits on the portal";
    rig.engine->stop();
    drainEvents();
    EXPECT_TRUE(ended);
    EXPECT_EQ(rig.clock.now(), FakeClock::kStart) << "no deadline was waited out";
    EXPECT_EQ(storedRaws(rig.host), std::vector<std::string>{"A1"});
    rig.clock.finishAll();
}

TEST(Scan, UnpairedScanIsQueuedWithoutARequest)
{
    EngineRig rig;
    rig.load();
    const ScanResult result = rig.run(rig.engine->scan("X"));
    EXPECT_TRUE(result.queued);
    EXPECT_TRUE(rig.portal.requests.empty());
    EXPECT_THROW(rig.run(rig.engine->sendScan(rig.engine->scans()[0])), Failure);
}

} // namespace
} // namespace kamuro::test
