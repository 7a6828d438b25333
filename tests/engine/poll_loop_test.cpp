// The poll loop: waits, back-off, cancellation, results, jobs and 401.

#include <gtest/gtest.h>

#include "async/async_event.h"
#include "core/json_depth.h"
#include "core/stop_request.h"
#include "core/time_text.h"
#include "engine/job_ids.h"
#include "tests/engine/engine_fixture.h"

namespace kamuro::test {
namespace {

using Answer = FakePortal::Answer;
constexpr const char* kPoll = "api/device/poll";

std::vector<int> pollWaits(const FakePortal& portal)
{
    std::vector<int> waits;
    for (const auto& request : portal.requestsTo(kPoll)) waits.push_back(request.body["wait"].get<int>());
    return waits;
}

// The loop's own delays: the fake clock also sees each poll's deadline
// (wait + 15 s), which these tests look at separately.
std::vector<std::int64_t> loopDelays(const FakeClock& clock)
{
    std::vector<std::int64_t> delays;
    for (auto ms : clock.sleeps) {
        if (ms != 15000 && ms != 40000) delays.push_back(ms);
    }
    return delays;
}

Answer json(const Json& body, int status = 200) { return Answer{status, body.dump()}; }

// `depth` arrays, one inside the other.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(PollLoop, WaitsAreZeroFirstAndAfterFailureThenTwentyFive)
{
    EngineRig rig;
    rig.loadPaired();
    rig.portal.queue(kPoll, json(Json::object()));
    rig.portal.queue(kPoll, json(Json::object()));
    rig.portal.queue(kPoll, Answer{503, "busy"});
    rig.portal.queue(kPoll, json(Json::object()));
    rig.portal.answer(kPoll, Answer{.silent = true});
    auto loop = rig.engine->run();
    rig.clock.runUntil([&] { return rig.portal.requestsTo(kPoll).size() >= 5; });
    EXPECT_EQ(pollWaits(rig.portal), (std::vector<int>{0, 25, 25, 0, 25}));
    EXPECT_EQ(loopDelays(rig.clock), (std::vector<std::int64_t>{2000}));
    EXPECT_TRUE(rig.engine->state().online);
    EXPECT_EQ(rig.engine->state().lastOk, isoTime(rig.clock.now()));
}

TEST(PollLoop, BackOffDoublesToSixtySecondsAndResets)
{
    EngineRig rig;
    rig.loadPaired();
    for (int i = 0; i < 8; ++i) rig.portal.queue(kPoll, Answer{.noAnswer = true});
    rig.portal.queue(kPoll, json(Json::object()));
    rig.portal.queue(kPoll, Answer{500, ""});
    rig.portal.answer(kPoll, Answer{.silent = true});
    std::vector<std::string> errors;
    auto off = rig.engine->on([&](const EngineState& state) {
        if (!state.error.empty() && (errors.empty() || errors.back() != state.error)) errors.push_back(state.error);
    });
    auto loop = rig.engine->run();
    rig.clock.runUntil([&] { return rig.portal.requestsTo(kPoll).size() >= 11; });
    EXPECT_EQ(loopDelays(rig.clock),
              (std::vector<std::int64_t>{2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000, 2000}));
    EXPECT_EQ(pollWaits(rig.portal), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 25, 0}));
    EXPECT_EQ(errors, (std::vector<std::string>{"Failed to fetch", "KAMURO ответил 500"}));
    EXPECT_FALSE(rig.engine->state().online);
    off();
}

TEST(PollLoop, SilentPortalIsAskedAgainAfterTheDeadlineWithoutBackOff)
{
    EngineRig rig;
    rig.loadPaired();
    rig.portal.queue(kPoll, json(Json::object()));
    rig.portal.answer(kPoll, Answer{.silent = true});
    auto loop = rig.engine->run();
    rig.clock.runUntil([&] { return rig.portal.requestsTo(kPoll).size() >= 4; });
    // The first poll (wait 0) answers; the next ones hang for 40 s each.
    EXPECT_EQ(pollWaits(rig.portal), (std::vector<int>{0, 25, 25, 25}));
    EXPECT_EQ(rig.clock.now() - FakeClock::kStart, 80000);
    EXPECT_EQ(loopDelays(rig.clock), (std::vector<std::int64_t>{0, 0})) << "one yield per cancelled poll";
    EXPECT_TRUE(rig.engine->state().online) << "a cancelled poll changes nothing shown";
    EXPECT_EQ(rig.engine->state().error, "");
}

TEST(PollLoop, SilentPortalWithWaitZeroIsAskedAgainAfterFifteenSeconds)
{
    EngineRig rig;
    rig.loadPaired();
    rig.portal.answer(kPoll, Answer{.silent = true});
    auto loop = rig.engine->run();
    rig.clock.runUntil([&] { return rig.portal.requestsTo(kPoll).size() >= 3; });
    EXPECT_EQ(pollWaits(rig.portal), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(rig.clock.now() - FakeClock::kStart, 30000);
}

TEST(PollLoop, KickCutsTheLongPollAndTheBackOffShort)
{
    EngineRig rig;
    rig.loadPaired();
    rig.portal.queue(kPoll, json(Json::object()));
    rig.portal.queue(kPoll, Answer{.silent = true});
    rig.portal.queue(kPoll, Answer{502, ""});
    rig.portal.answer(kPoll, Answer{.silent = true});
    auto loop = rig.engine->run();
    rig.clock.runUntil([&] { return rig.portal.requestsTo(kPoll).size() >= 2; });
    rig.engine->kick(); // cancels the held poll: asked again at once
    rig.clock.runUntil([&] { return rig.portal.requestsTo(kPoll).size() >= 3; });
    EXPECT_EQ(loopDelays(rig.clock), (std::vector<std::int64_t>{0, 2000})) << "a yield, then the 502 backs off";
    rig.engine->kick(); // cuts the back-off short
    rig.clock.runUntil([&] { return rig.portal.requestsTo(kPoll).size() >= 4; });
    EXPECT_EQ(pollWaits(rig.portal), (std::vector<int>{0, 25, 25, 0}));
    EXPECT_EQ(rig.clock.now(), FakeClock::kStart) << "no fake time passed";
}

TEST(PollLoop, StopEndsTheLoop)
{
    EngineRig rig;
    rig.loadPaired();
    rig.portal.answer(kPoll, Answer{.silent = true});
    auto loop = rig.engine->run();
    drainEvents();
    rig.engine->stop();
    rig.run(std::move(loop));
    EXPECT_FALSE(rig.engine->running());
    EXPECT_EQ(rig.portal.requestsTo(kPoll).size(), 1u);
}

TEST(PollLoop, PollRequestCarriesHostPrintersAndCredential)
{
    EngineRig rig;
    rig.loadPaired();
    EXPECT_TRUE(rig.run(rig.engine->pollOnce(0)));
    const auto request = rig.portal.requestsTo(kPoll).at(0);
    EXPECT_EQ(request.body.dump(),
              R"({"version":"0.10.0","host":"ЦЕХ-1","os":"Windows 10","printers":["Xprinter"],"done":[],"wait":0})");
    EXPECT_EQ(request.header("authorization"), "Device d1.secret-key");
    EXPECT_EQ(request.header("content-type"), "application/json");
}

TEST(PollLoop, AnswerIsAppliedAndAnswerWithoutConfigEmptiesIt)
{
    EngineRig rig;
    rig.loadPaired();
    rig.portal.queue(
        kPoll,
        json({{"device", {{"name", "ПК у кромки"}, {"config", sampleConfig()}}},
              {"supportWa", "+7 900 000-00-00"},
              {"workspace", {{"name", "Цех"}, {"codeTemplate", "{order:4}x{part:3}"}, {"labelSize", "58x40"}}}}));
    ASSERT_TRUE(rig.run(rig.engine->pollOnce(0)));
    const EngineState& state = rig.engine->state();
    EXPECT_EQ(state.config.printers.size(), 4u);
    EXPECT_EQ(state.config.station, "saw");
    EXPECT_EQ(state.supportWa, "+7 900 000-00-00");
    EXPECT_EQ(state.link->deviceName, "ПК у кромки");
    EXPECT_EQ(rig.host.stored("link")["deviceName"], "ПК у кромки");
    EXPECT_EQ(rig.host.stored("supportWa"), "+7 900 000-00-00");
    EXPECT_EQ(rig.host.stored("config")["config"]["printers"].size(), 4u);

    ASSERT_TRUE(rig.run(rig.engine->pollOnce(25))); // no device, no workspace
    EXPECT_TRUE(rig.engine->state().config.printers.empty());
    EXPECT_FALSE(rig.engine->state().config.station);
    ASSERT_TRUE(rig.engine->state().workspace);
    EXPECT_EQ(toJson(*rig.engine->state().workspace)["labelSize"], "58x40") << "kept without a new one";
    EXPECT_EQ(rig.engine->state().link->deviceName, "ПК у кромки");

    // Members without a value are left out of what is stored, never null.
    rig.portal.queue(kPoll, json({{"workspace", {{"name", nullptr}, {"labelSize", "100x70"}}}}));
    ASSERT_TRUE(rig.run(rig.engine->pollOnce(25)));
    EXPECT_EQ(rig.host.stored("config")["workspace"], (Json{{"labelSize", "100x70"}}));
}

TEST(PollLoop, FailedPollAppliesNothing)
{
    struct Case {
        const char* name;
        Answer answer;
        std::string error;
    };
    const Case kCases[] = {
        {"not JSON", Answer{200, "<html>"}, "KAMURO прислал непонятный ответ"},
        {"server error", Answer{500, R"({"device":{"config":{}}})"}, "KAMURO ответил 500"},
        {"not found", Answer{404, ""}, "KAMURO ответил 404"},
        {"no answer", Answer{.noAnswer = true}, "Failed to fetch"},
        // Copying a value nested this deep overflowed the stack.
        {"nested 70,000 deep", Answer{200, R"({"workspace":{"name":)" + nested(70000) + "}}"},
         "KAMURO прислал непонятный ответ"},
        {"nested 200,000 deep", Answer{200, R"({"device":{"config":)" + nested(200000) + "}}"},
         "KAMURO прислал непонятный ответ"},
        {"larger than 96 MiB", Answer{200, R"({"jobs":[],"pad":")" + std::string(kMaxPollAnswerBytes, 'x') + R"("})"},
         "KAMURO прислал слишком большой ответ (больше 96 МБ)"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        rig.host.state["config"] = Json{{"config", sampleConfig()}, {"workspace", nullptr}}.dump();
        rig.loadPaired();
        rig.portal.queue(kPoll, c.answer);
        try {
            rig.run(rig.engine->pollOnce(0));
            ADD_FAILURE() << "the poll must fail";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.what(), c.error);
        }
        EXPECT_EQ(rig.engine->state().config.printers.size(), 4u);
    }
}

// `open`, `zeros` zeros separated by commas and `close`, padded with
// spaces after the first "{" to `bytes`.
std::string paddedAnswer(const std::string& open, std::size_t zeros, const std::string& close, std::size_t bytes)
{
    std::string text = open;
    text.reserve(std::max(bytes, open.size() + 2 * zeros + close.size()));
    for (std::size_t i = 0; i < zeros; ++i) text += i == 0 ? "0" : ",0";
    text += close;
    if (text.size() < bytes) text.insert(1, bytes - text.size(), ' ');
    return text;
}

TEST(PollLoop, AnAnswerBeyondItsElementBudgetIsRefusedLikeATooDeepOne)
{
    struct Case {
        const char* why;
        std::string open, close;
        std::size_t around; // the values of `open` and `close`
        std::size_t budget;
        std::size_t bytes;
    };
    const std::string kJob = R"({"jobs":[{"id":"J","kind":"files","target":"cnc","payload":{"files":[)";
    const Case kCases[] = {
        {"a small answer: the floor", R"({"acked":[)", "]}", 2, kMinJsonElements, 600000},
        {"a larger answer: a value per four bytes", R"({"acked":[)", "]}", 2, (8u << 20) / 4, 8u << 20},
        // The object, its members "workspace" and "name".
        {"the answer beside its jobs", R"({"workspace":{"name":[)", "]}}", 3, kMaxValuesBesideJobs, 4u << 20},
        // The job, its four members and "files".
        {"one job", kJob, "]}}]}", 6, kMaxValuesPerJob, 20u << 20},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        const std::string within = paddedAnswer(c.open, c.budget - c.around, c.close, c.bytes);
        const std::string beyond = paddedAnswer(c.open, c.budget - c.around + 1, c.close, c.bytes);
        ASSERT_EQ(within.size(), beyond.size()) << "the padding sets the size";

        EngineRig rig;
        rig.host.state["config"] = Json{{"config", sampleConfig()}, {"workspace", nullptr}}.dump();
        rig.loadPaired();
        rig.portal.queue(kPoll, Answer{200, beyond});
        rig.portal.queue(kPoll, Answer{200, within});
        try {
            rig.run(rig.engine->pollOnce(0));
            ADD_FAILURE() << "one value beyond the budget must fail the poll";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), "KAMURO прислал непонятный ответ");
        }
        EXPECT_EQ(rig.engine->state().config.printers.size(), 4u) << "nothing of it applied";
        EXPECT_TRUE(rig.engine->state().journal.empty());
        EXPECT_TRUE(rig.run(rig.engine->pollOnce(0))) << "just within: accepted";
        EXPECT_EQ(rig.engine->state().config.printers.size(), 0u) << "and applied: it has no configuration";
    }
}

TEST(PollLoop, AnObjectOfTooManyMembersIsRefusedLikeATooDeepOne)
{
    // Each member is looked up among those before it: one object of a
    // quarter million members took some forty seconds.
    struct Case {
        std::size_t members;
        bool accepted;
    };
    const Case kCases[] = {{kMaxMembersPerObject, true}, {kMaxMembersPerObject + 1, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.members);
        std::string members;
        for (std::size_t i = 0; i < c.members; ++i) members += (i ? "," : "") + Json(std::to_string(i)).dump() + ":0";
        EngineRig rig;
        rig.loadPaired();
        rig.portal.queue(kPoll, Answer{200, R"({"device":{"config":{)" + members + "}}}"});
        if (c.accepted) {
            EXPECT_TRUE(rig.run(rig.engine->pollOnce(0)));
            continue;
        }
        try {
            rig.run(rig.engine->pollOnce(0));
            ADD_FAILURE() << "the poll must fail";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), "KAMURO прислал непонятный ответ");
        }
    }
}

TEST(PollLoop, AStopRequestEndsTheReadingOfALargeAnswer)
{
    // Read whole, a text of tens of millions of values holds the program
    // for seconds.
    EngineRig rig;
    rig.loadPaired();
    rig.portal.queue(kPoll, Answer{200, paddedAnswer(R"({"acked":[)", 100000, "]}", 0)});
    requestStop();
    EXPECT_THROW(rig.run(rig.engine->pollOnce(0)), Cancelled);
    clearStopRequest();
    rig.portal.queue(kPoll, Answer{200, paddedAnswer(R"({"acked":[)", 100000, "]}", 0)});
    EXPECT_TRUE(rig.run(rig.engine->pollOnce(0))) << "without the request it is read";
}

TEST(PollLoop, JobIdsThatCannotBeToldApartAreRefusedWithAResult)
{
    // Ids as written in the answer: numbers the parser holds as doubles
    // cannot be told apart from their neighbours.
    struct Case {
        const char* why;
        std::vector<std::string> ids;
        std::vector<std::string> written;                  // files of the jobs carried out
        std::vector<std::pair<std::string, bool>> results; // id, ok
    };
    const Case kCases[] = {
        {"2^64 and 2^64 + 1 are one double",
         {"18446744073709551616", "18446744073709551617"},
         {},
         {{"18446744073709552000", false}}},
        {"-0.0 reads as 0", {"-0.0", "0"}, {}, {{"0", false}}},
        {"the same order the other way round", {"0", "-0.0"}, {}, {{"0", false}}},
        {"a number and a text of the same digits", {"7", "\"7\""}, {}, {{"7", false}}},
        {"one text twice", {"\"A\"", "\"A\""}, {}, {{"A", false}}},
        {"a rounded number alone", {"18446744073709551616"}, {}, {{"18446744073709552000", false}}},
        {"0 alone is carried out", {"0"}, {"j0.nc"}, {{"0", true}}},
        {"whole numbers of 64 bits are exact",
         {"18446744073709551615", "18446744073709551614"},
         {"j0.nc", "j1.nc"},
         {{"18446744073709551615", true}, {"18446744073709551614", true}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EngineRig rig;
        rig.loadPaired();
        std::string jobs;
        for (std::size_t i = 0; i < c.ids.size(); ++i) {
            std::string job = filesJobJson("ID", "cnc", {{"j" + std::to_string(i) + ".nc", "G0\n"}}).dump();
            job.replace(job.find(R"("ID")"), 4, c.ids[i]);
            jobs += (i ? "," : "") + job;
        }
        Json config = {{"config", sampleConfig()}};
        const std::string body = R"({"device":)" + config.dump() + R"(,"jobs":[)" + jobs + "]}";
        rig.portal.queue(kPoll, Answer{200, body});
        ASSERT_TRUE(rig.run(rig.engine->pollOnce(0)));

        std::vector<std::string> written;
        for (const auto& [path, bytes] : rig.host.files) written.push_back(path.substr(path.rfind('\\') + 1));
        EXPECT_EQ(written, c.written);
        std::vector<std::pair<std::string, bool>> results;
        for (const AckRecord& ack : rig.engine->acks()) {
            results.emplace_back(ack.id, ack.ok);
            if (!ack.ok) {
                EXPECT_EQ(ack.detail, kAmbiguousJobIdText);
            }
        }
        EXPECT_EQ(results, c.results);
        const std::size_t refusedLines = std::count_if(
            rig.logged.begin(), rig.logged.end(),
            [](const std::string& line) { return line.rfind("job refused: its id ", 0) == 0; });
        EXPECT_EQ(refusedLines, c.written.empty() ? c.ids.size() : 0u) << "a line for every job refused";
    }
}

TEST(PollLoop, ResultsGoTwoHundredPerPollOldestFirstUntilAcked)
{
    EngineRig rig;
    rig.loadPaired();
    Json journal = Json::array();
    Json acks = Json::array();
    for (int i = 0; i < 250; ++i) {
        const std::string id = "j" + std::to_string(i);
        acks.push_back({{"id", id}, {"ok", true}, {"detail", "ok"}, {"at", "x"}});
    }
    rig.host.state["acks"] = acks.dump();
    rig.load();
    ASSERT_EQ(rig.engine->acks().size(), 250u);
    Json acked = Json::array();
    for (int i = 0; i < 200; ++i) acked.push_back("j" + std::to_string(i));
    rig.portal.queue(kPoll, json({{"acked", acked}}));
    ASSERT_TRUE(rig.run(rig.engine->pollOnce(0)));
    const auto first = rig.portal.requestsTo(kPoll).at(0).body["done"];
    EXPECT_EQ(first.size(), 200u);
    EXPECT_EQ(first.front()["id"], "j0");
    EXPECT_EQ(first.back()["id"], "j199");
    EXPECT_EQ(rig.engine->acks().size(), 50u);
    EXPECT_EQ(rig.host.stored("acks").size(), 50u);
    ASSERT_TRUE(rig.run(rig.engine->pollOnce(25)));
    EXPECT_EQ(rig.portal.requestsTo(kPoll).at(1).body["done"].front()["id"], "j200");
    EXPECT_EQ(rig.engine->acks().size(), 50u) << "still queued until listed in acked";
}

// Starts a poll without waiting for it.
QCoro::Task<> startPoll(Engine& engine)
{
    try {
        co_await engine.pollOnce(25);
    } catch (const std::exception&) {
    }
}

// Results that a poll still held open carries are not waiting to be sent;
// they are again once that poll ends without an answer, and leave the
// count for good once the portal accepts them.
TEST(PollLoop, ResultsCarriedByAHeldPollDoNotCountAsWaiting)
{
    struct Case {
        const char* name;
        Json acked; // null: the poll ends without an answer
        std::size_t waitingAfter;
    };
    const Case kCases[] = {
        {"stopped", nullptr, 2},
        {"one accepted", Json::array({"j1"}), 1},
        {"both accepted", Json::array({"j1", "j2"}), 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        Json acks = Json::array();
        Json journal = Json::array();
        for (const char* id : {"j1", "j2"}) {
            acks.push_back({{"id", id}, {"ok", true}, {"detail", "ok"}, {"at", "x"}});
            journal.push_back({{"id", id},
                               {"kind", "labels"},
                               {"target", "p"},
                               {"targetName", "p"},
                               {"status", "done"},
                               {"detail", "ok"},
                               {"at", "x"},
                               {"test", false}});
        }
        rig.host.state["acks"] = acks.dump();
        rig.host.state["journal"] = journal.dump();
        rig.loadPaired();
        std::vector<std::size_t> shown;
        const auto unsubscribe = rig.engine->on([&](const EngineState& state) { shown.push_back(state.waiting.acks); });
        EXPECT_EQ(shown.back(), 2u);

        Answer held = json({{"acked", c.acked.is_null() ? Json::array() : c.acked}});
        held.holdBody = true;
        rig.portal.queue(kPoll, held);
        auto poll = startPoll(*rig.engine);
        drainEvents();
        EXPECT_EQ(shown.back(), 0u) << "sent, held by the portal";

        // A result queued again meanwhile has not been sent in its new form.
        rig.run(rig.engine->ack("j2"));
        EXPECT_EQ(shown.back(), 1u);
        rig.run(rig.engine->ack("j2")); // (the same, once more: still one)
        EXPECT_EQ(shown.back(), 1u);

        if (c.acked.is_null()) {
            rig.engine->stop();
        } else {
            rig.portal.releaseBodies();
        }
        rig.run(std::move(poll));
        EXPECT_EQ(shown.back(), c.waitingAfter);
        EXPECT_EQ(rig.engine->acks().size(), c.waitingAfter);
        unsubscribe();
    }
}

TEST(PollLoop, ResultDetailIsCutToNineHundredUnits)
{
    EngineRig rig;
    rig.loadPaired();
    std::string detail;
    for (int i = 0; i < 1000; ++i) detail += "ж";
    rig.host.state.clear();
    Json entry = {{"id", "j1"},          {"kind", "files"}, {"target", "m"}, {"targetName", "m"},
                  {"status", "working"}, {"detail", ""},    {"at", "x"},     {"test", false}};
    rig.host.state["journal"] = Json::array({entry}).dump();
    rig.load();
    rig.run(rig.engine->settle("j1", false, detail));
    EXPECT_EQ(rig.engine->state().journal[0].detail.size(), 2000u) << "the journal keeps all 1000";
    EXPECT_EQ(rig.engine->acks().back().detail.size(), 1800u);
    EXPECT_EQ(toJson(rig.engine->acks().back()).contains("uncertain"), false);
}

TEST(PollLoop, KnownJobIsNeverCarriedOutAgain)
{
    EngineRig rig;
    rig.loadPaired();
    const Json config = {{"device", {{"config", sampleConfig()}}}};
    Json first = config;
    first["jobs"] = Json::array({labelJobJson("L1", "net")});
    rig.portal.queue(kPoll, json(first));
    ASSERT_TRUE(rig.run(rig.engine->pollOnce(0)));
    ASSERT_EQ(rig.host.sent.size(), 1u);
    ASSERT_EQ(rig.engine->acks().size(), 1u);

    // Sent again while its result is queued: nothing changes.
    rig.portal.queue(kPoll, json(first));
    ASSERT_TRUE(rig.run(rig.engine->pollOnce(25)));
    EXPECT_EQ(rig.host.sent.size(), 1u);
    EXPECT_EQ(rig.engine->acks().size(), 1u);

    // Acked, then sent again: the result is queued again, nothing printed.
    Json acked = first;
    acked["acked"] = {"L1"};
    acked.erase("jobs");
    rig.portal.queue(kPoll, json(acked));
    ASSERT_TRUE(rig.run(rig.engine->pollOnce(25)));
    EXPECT_TRUE(rig.engine->acks().empty());
    rig.portal.queue(kPoll, json(first));
    ASSERT_TRUE(rig.run(rig.engine->pollOnce(25)));
    EXPECT_EQ(rig.host.sent.size(), 1u);
    ASSERT_EQ(rig.engine->acks().size(), 1u);
    EXPECT_EQ(rig.engine->acks()[0].id, "L1");
    EXPECT_TRUE(rig.engine->acks()[0].ok);
    EXPECT_EQ(rig.engine->state().journal.size(), 1u);
}

TEST(PollLoop, JobsAreRecordedInTheJournal)
{
    EngineRig rig;
    rig.loadPaired();
    Json answer = {{"device", {{"config", sampleConfig()}}}};
    answer["jobs"] = Json::array({labelJobJson("L1", "net", 2, 3), labelJobJson("L2", "nowhere"),
                                  Json{{"id", "X1"}, {"kind", "paint"}, {"target", "cnc"}}});
    rig.portal.queue(kPoll, json(answer));
    std::vector<std::optional<std::string>> working;
    auto off = rig.engine->on([&](const EngineState& state) {
        if (working.empty() || working.back() != state.working) working.push_back(state.working);
    });
    ASSERT_TRUE(rig.run(rig.engine->pollOnce(0)));
    off();
    const auto& journal = rig.engine->state().journal;
    ASSERT_EQ(journal.size(), 3u);
    EXPECT_EQ(
        toJson(journal[2]).dump(),
        R"({"id":"L1","kind":"labels","target":"net","targetName":"Сеть","title":"Заказ 12","by":"Мастер",)"
        R"("sentAt":"2026-12-13T09:00:00.000Z","status":"done","detail":"6 этикеток (TSPL, 300 dpi) → 10.0.0.5:9100 — принтер не ответил, в каком он состоянии; )"
        R"(проверьте, вышли ли этикетки",)"
        R"("at":"2026-12-13T10:00:00.000Z","test":false,"lang":"tspl","dpi":300,"uncertain":false})");
    EXPECT_EQ(journal[1].targetName, "nowhere");
    EXPECT_EQ(journal[1].status, JobStatus::Failed);
    EXPECT_FALSE(journal[1].lang);
    EXPECT_EQ(journal[0].detail, "Станок не найден в настройках этого компьютера");
    EXPECT_EQ(working, (std::vector<std::optional<std::string>>{std::nullopt, "L1", std::nullopt, "L2", std::nullopt,
                                                                "X1", std::nullopt}));
    EXPECT_EQ(rig.host.stored("journal").size(), 3u);
}

TEST(PollLoop, FailedJournalWriteFailsThePollAndKeepsTheJobForLater)
{
    EngineRig rig;
    rig.loadPaired();
    Json answer = {{"device", {{"config", sampleConfig()}}}};
    answer["jobs"] = Json::array({labelJobJson("L1", "net"), labelJobJson("L2", "net")});
    rig.portal.answer(kPoll, json(answer));
    rig.host.failures["write:journal"] = "No space left on device (os error 28)";
    EXPECT_THROW(rig.run(rig.engine->pollOnce(0)), Failure);
    EXPECT_TRUE(rig.host.sent.empty());
    EXPECT_TRUE(rig.engine->state().journal.empty());
    EXPECT_FALSE(rig.engine->state().working);
    rig.host.failures.clear();
    ASSERT_TRUE(rig.run(rig.engine->pollOnce(0)));
    EXPECT_EQ(rig.host.sent.size(), 2u) << "carried out once the journal can be written";
}

TEST(PollLoop, RevokedCredentialUnpairsAndKeepsTheJournal)
{
    EngineRig rig;
    rig.host.state["journal"] =
        R"([{"id":"D1","kind":"labels","target":"p","targetName":"p","status":"done","detail":"ok","at":"x","test":false}])";
    rig.host.state["acks"] = R"([{"id":"D1","ok":true,"detail":"ok","at":"x"}])";
    rig.host.state["scans"] = R"([{"clientId":"pc-1-a","raw":"123","action":"done","at":"x"}])";
    rig.loadPaired();
    rig.portal.queue(kPoll, Answer{401, R"({"jobs":[{"id":"N1","kind":"labels","target":"p"}]})"});
    EXPECT_FALSE(rig.run(rig.engine->pollOnce(0)));
    const EngineState& state = rig.engine->state();
    EXPECT_FALSE(state.link);
    EXPECT_TRUE(state.revoked);
    EXPECT_EQ(state.journal.size(), 1u);
    EXPECT_TRUE(rig.engine->acks().empty());
    EXPECT_EQ(rig.engine->scans().size(), 1u) << "scans wait for pairing again";
    EXPECT_FALSE(rig.host.secret);
    EXPECT_EQ(rig.host.stored("link"), Json());
    EXPECT_EQ(rig.host.stored("acks"), Json::array());
    EXPECT_EQ(rig.host.stored("scans").size(), 1u);
    EXPECT_FALSE(rig.run(rig.engine->pollOnce(0))) << "nothing is sent while unpaired";
    EXPECT_EQ(rig.portal.requestsTo(kPoll).size(), 1u);
}

// Unpairing can happen at any suspension of a poll (the window, a 401 on a
// scan): after it, nothing is sent and nothing that arrives is applied.
TEST(PollLoop, UnpairingDuringAPollStopsItWhereverItIs)
{
    enum class When { WaitingForPrinters, AfterTheStatus, BetweenJobs };
    const When kCases[] = {When::WaitingForPrinters, When::AfterTheStatus, When::BetweenJobs};
    for (const When when : kCases) {
        SCOPED_TRACE(static_cast<int>(when));
        EngineRig rig;
        rig.loadPaired();
        Json answer = {{"device", {{"config", sampleConfig()}}}};
        answer["jobs"] = Json::array({labelJobJson("L1", "net"), labelJobJson("L2", "net")});
        rig.portal.answer(kPoll, json(answer));
        const auto unpair = [&] { rig.run(rig.engine->unlink(false)); };
        if (when == When::WaitingForPrinters) rig.host.onPrinters = unpair;
        if (when == When::AfterTheStatus) rig.portal.afterStatus = [&](const std::string&) { unpair(); };
        if (when == When::BetweenJobs) {
            auto off = std::make_shared<std::function<void()>>();
            *off = rig.engine->on([&, off](const EngineState& state) {
                if (state.journal.size() == 1 && state.journal[0].status == JobStatus::Done) {
                    (*off)();
                    unpair();
                }
            });
        }
        EXPECT_FALSE(rig.run(rig.engine->pollOnce(0)));
        const std::size_t polls = when == When::WaitingForPrinters ? 0 : 1;
        EXPECT_EQ(rig.portal.requestsTo(kPoll).size(), polls);
        const std::size_t carriedOut = when == When::BetweenJobs ? 1 : 0;
        EXPECT_EQ(rig.host.sent.size(), carriedOut);
        EXPECT_TRUE(rig.engine->acks().empty()) << "no result queued after the queue was emptied";
        EXPECT_EQ(rig.host.stored("acks"), Json::array());
    }
}

// A stop while the printer list is read: the long poll that would follow
// could not be cut off, as the stop found no request to end.
TEST(PollLoop, AStopWhileThePrintersAreListedSendsNoPoll)
{
    EngineRig rig;
    rig.loadPaired();
    rig.host.onPrinters = [&] { rig.engine->stop(); };
    EXPECT_FALSE(rig.run(rig.engine->pollOnce(25)));
    EXPECT_TRUE(rig.portal.requestsTo(kPoll).empty());
}

// A portal that hands a job out once: a kick after the poll's status has
// arrived lets the body finish, so the job is not lost, and the next poll
// asks without waiting.
TEST(PollLoop, KickAfterTheStatusKeepsTheAnswer)
{
    EngineRig rig;
    rig.loadPaired();
    Json answer = {{"device", {{"config", sampleConfig()}}}};
    answer["jobs"] = Json::array({labelJobJson("R1", "net")});
    rig.portal.queue(kPoll, json(Json::object()));
    Answer held = json(answer);
    held.holdBody = true;
    rig.portal.queue(kPoll, held);
    rig.portal.answer(kPoll, Answer{.silent = true});
    auto loop = rig.engine->run();
    rig.clock.runUntil([&] { return rig.portal.requestsTo(kPoll).size() >= 2; });
    rig.engine->kick();
    rig.portal.releaseBodies();
    rig.clock.runUntil([&] { return rig.portal.requestsTo(kPoll).size() >= 3; });
    EXPECT_EQ(rig.host.sent.size(), 1u) << "the handed-out job ran";
    EXPECT_EQ(pollWaits(rig.portal), (std::vector<int>{0, 25, 0}));
    rig.engine->stop();
    rig.run(std::move(loop));
}

// A body that never ends, one byte a second by the fake clock.
class DripReply : public HttpReply {
public:
    DripReply(const FakeClock& clock, AbortSignal abort) : m_clock(clock), m_start(clock.now()), m_abort(abort) {}
    int status() const override { return 200; }
    std::size_t received() const override { return std::size_t((m_clock.now() - m_start) / 1000); }
    QCoro::Task<std::string> body() override
    {
        AsyncEvent cut;
        const auto ticket = m_abort.onAbort([cut]() mutable { cut.fire(); });
        co_await cut;
        m_abort.forget(ticket);
        throw Cancelled();
    }

private:
    const FakeClock& m_clock;
    std::int64_t m_start;
    AbortSignal m_abort;
};

// The poll's limits on the body, once its status is in: a pause of 30 s, or
// an end later than the deadline plus 60 s, fails the poll like a lost
// connection (so the loop backs off and shows it).
TEST(PollLoop, ABodyThatStallsOrDripsFailsThePoll)
{
    struct Case {
        const char* name;
        int wait;
        bool drip;
        std::int64_t failsAfterMs;
    };
    const Case kCases[] = {
        {"stalls, wait 25", 25, false, 30000},
        {"stalls, wait 0", 0, false, 30000},
        {"drips, wait 25", 25, true, 25000 + 15000 + 60000},
        {"drips, wait 0", 0, true, 15000 + 60000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        Fetch held = rig.portal.fetch();
        if (c.drip) {
            held = [&rig](HttpRequest, AbortSignal abort) -> QCoro::Task<std::unique_ptr<HttpReply>> {
                co_return std::make_unique<DripReply>(rig.clock, abort);
            };
        } else {
            Answer stalled = json(Json::object());
            stalled.holdBody = true;
            rig.portal.answer(kPoll, stalled);
        }
        rig.engine = std::make_unique<Engine>(
            EngineDeps{rig.host, held, {}, rig.clock.sleep(), rig.clock.clock(), {}, rig.clock.clock()});
        rig.loadPaired();
        try {
            rig.run(rig.engine->pollOnce(c.wait));
            ADD_FAILURE() << "the poll must fail";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), "Failed to fetch");
        }
        EXPECT_EQ(rig.clock.now() - FakeClock::kStart, c.failsAfterMs);
    }
}

// The body's limits run on the monotonic clock: the wall clock set back or
// forward by a day in the middle of a dripping body moves neither.
TEST(PollLoop, AWallClockSetAsideInADripDoesNotMoveItsDeadline)
{
    constexpr std::int64_t kDay = 24LL * 3600 * 1000;
    for (const std::int64_t jump : {-kDay, kDay}) {
        SCOPED_TRACE(jump);
        EngineRig rig;
        const Fetch drip = [&rig](HttpRequest, AbortSignal abort) -> QCoro::Task<std::unique_ptr<HttpReply>> {
            co_return std::make_unique<DripReply>(rig.clock, abort);
        };
        FakeClock& clock = rig.clock;
        const Clock wall = [&clock, jump] {
            const std::int64_t since = clock.now() - FakeClock::kStart;
            return clock.now() + (since >= 50000 ? jump : 0);
        };
        rig.engine = std::make_unique<Engine>(EngineDeps{rig.host, drip, {}, clock.sleep(), wall, {}, clock.clock()});
        rig.loadPaired();
        std::string failure;
        try {
            rig.run(rig.engine->pollOnce(25));
        } catch (const std::exception& e) {
            failure = e.what();
        }
        EXPECT_EQ(failure, "Failed to fetch");
        EXPECT_EQ(clock.now() - FakeClock::kStart, 25000 + 15000 + 60000);
    }
}

TEST(PollLoop, UnpairedLoopChecksEverySecond)
{
    EngineRig rig;
    rig.load();
    auto loop = rig.engine->run();
    rig.clock.runUntil([&] { return rig.clock.sleeps.size() >= 3; });
    EXPECT_EQ(rig.clock.sleeps, (std::vector<std::int64_t>{1000, 1000, 1000}));
    EXPECT_TRUE(rig.portal.requests.empty());
}

TEST(PollLoop, CredentialNeverReachesStateFiles)
{
    EngineRig rig;
    rig.loadPaired();
    Json answer = {{"device", {{"config", sampleConfig()}}}};
    answer["jobs"] = Json::array({labelJobJson("L1", "dir"), labelJobJson("L2", "win")});
    rig.portal.queue(kPoll, json(answer));
    rig.portal.queue(kPoll, Answer{500, ""});
    ASSERT_TRUE(rig.run(rig.engine->pollOnce(0)));
    EXPECT_THROW(rig.run(rig.engine->pollOnce(0)), Failure);
    for (const auto& [name, text] : rig.host.state) {
        EXPECT_EQ(text.find("secret-key"), std::string::npos) << name;
    }
    EXPECT_EQ(rig.engine->state().error.find("secret-key"), std::string::npos);
}

} // namespace
} // namespace kamuro::test
