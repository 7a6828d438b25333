// Loading, saving and publishing the engine's state.

#include <gtest/gtest.h>

#include "core/text.h"
#include "core/time_text.h"
#include "engine/limits.h"
#include "engine/portal_job.h"
#include "tests/engine/engine_fixture.h"

namespace kamuro::test {
namespace {

constexpr const char* kInterrupted =
    "Программа остановилась во время работы — проверьте, напечатано ли; если нет — «Напечатать ещё раз»";

TEST(EngineState, FirstStartWithEmptyStoreIsUnpairedAndEmpty)
{
    EngineRig rig;
    rig.load();
    const EngineState& state = rig.engine->state();
    EXPECT_FALSE(state.link);
    EXPECT_FALSE(state.revoked);
    EXPECT_TRUE(state.journal.empty());
    EXPECT_EQ(toJson(state.config).dump(), R"({"printers":[],"machines":[],"station":null})");
    EXPECT_EQ(state.supportWa, "");
    EXPECT_EQ(rig.engine->info().host, "ЦЕХ-1");
    EXPECT_EQ(rig.engine->info().docs, rig.host.hostInfo.docs);
    EXPECT_TRUE(rig.host.writes.empty()) << "a first start writes nothing";
}

TEST(EngineState, DamagedOrMissingKeysTakeTheirDefaultsSilently)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> state;
        std::set<std::string> failingReads;
        std::size_t journal, acks;
    };
    const std::string entry =
        R"({"id":"j1","kind":"files","target":"cnc","targetName":"cnc","status":"done","detail":"ok","at":"2026-12-13T09:00:00.000Z","test":false})";
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string working =
        R"({"id":"j1","kind":"labels","target":"p","targetName":"p","status":"working","detail":"","at":"2026-12-13T09:00:00.000Z","test":false})";
    const Case kCases[] = {
        {"journal not JSON",
         {{"journal", "[{oops"}, {"acks", R"([{"id":"j1","ok":true,"detail":"","at":"x"}])"}},
         {},
         0,
         1},
        {"journal empty text", {{"journal", ""}}, {}, 0, 0},
        {"journal an object", {{"journal", R"({"id":"j1"})"}}, {}, 0, 0},
        {"acks unreadable", {{"journal", "[" + entry + "]"}, {"acks", "[]"}}, {"read:acks"}, 1, 0},
        {"one bad element", {{"journal", "[" + entry + ",17]"}}, {}, 1, 0},
        // Refused before any value is built: copying them overflowed the stack.
        {"link nested too deep", {{"link", R"({"server":"s","workspace":)" + deep + "}"}}, {}, 0, 0},
        {"config nested too deep", {{"config", R"({"config":)" + deep + "}"}}, {}, 0, 0},
        {"acks nested too deep", {{"acks", "[" + deep + "]"}}, {}, 0, 0},
        // Entries are found by id: a second "working" entry of j1 would never be settled.
        {"one id twice", {{"journal", "[" + working + "," + entry + "," + working + "]"}}, {}, 1, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        rig.host.state = c.state;
        for (const auto& op : c.failingReads) rig.host.failures[op] = "disk gone";
        rig.load();
        EXPECT_EQ(rig.engine->state().journal.size(), c.journal);
        EXPECT_EQ(rig.engine->acks().size(), c.acks);
        EXPECT_EQ(rig.engine->state().error, "");
    }
}

TEST(EngineState, LinkWithoutCredentialShowsPairingWithoutWarning)
{
    for (const bool secretFails : {false, true}) {
        EngineRig rig;
        rig.host.state["link"] = R"({"server":"https://p/","deviceId":"d1","deviceName":"x","workspace":{}})";
        if (secretFails) rig.host.failures["secretGet"] = "DPAPI broke";
        rig.load();
        EXPECT_FALSE(rig.engine->state().link);
        EXPECT_FALSE(rig.engine->state().revoked);
        EXPECT_TRUE(rig.host.state.count("link")) << "the stored text stays until the next write";
    }
}

TEST(EngineState, InterruptedJobsSettleAsFailedAndAreReported)
{
    EngineRig rig;
    rig.host.state["journal"] =
        R"([{"id":"L1","kind":"labels","target":"p","targetName":"p","status":"working","detail":"","at":"2026-12-13T09:00:00.000Z","test":false},)"
        R"({"id":"F1","kind":"files","target":"m","targetName":"m","status":"working","detail":"","at":"2026-12-13T09:00:00.000Z","test":false},)"
        R"({"id":"D1","kind":"labels","target":"p","targetName":"p","status":"done","detail":"ok","at":"2026-12-13T08:00:00.000Z","test":false}])";
    rig.loadPaired();
    const auto& journal = rig.engine->state().journal;
    ASSERT_EQ(journal.size(), 3u);
    for (const auto& [index, uncertain] : {std::pair{0, true}, std::pair{1, false}}) {
        EXPECT_EQ(journal[index].status, JobStatus::Failed);
        EXPECT_EQ(journal[index].detail, kInterrupted);
        EXPECT_EQ(journal[index].uncertain, uncertain);
        EXPECT_EQ(journal[index].at, isoTime(FakeClock::kStart));
    }
    EXPECT_EQ(journal[2].status, JobStatus::Done);
    ASSERT_EQ(rig.engine->acks().size(), 2u);
    EXPECT_EQ(toJson(rig.engine->acks()[0]).dump(), R"({"id":"L1","ok":false,"detail":")" + std::string(kInterrupted) +
                                                        R"(","at":"2026-12-13T10:00:00.000Z","uncertain":true})");
    EXPECT_EQ(rig.engine->acks()[1].id, "F1");
    EXPECT_EQ(rig.host.stored("journal")[0]["status"], "failed");
    EXPECT_EQ(rig.host.stored("acks").size(), 2u);
}

// Jobs whose texts come long (a `by` of 300 KB, an id of 10 KB): the
// journal's texts are cut with "…", its text stays within its bound, and
// what one job costs in journal writes stays the same however many came
// before it.
TEST(EngineState, TheJournalStaysBoundedAndEachJobCostsLittleToWrite)
{
    struct Case {
        const char* name;
        std::size_t byUnits, idUnits;
        std::size_t kept; // entries the journal keeps after 300 jobs
    };
    const Case kCases[] = {
        {"ordinary texts", 6, 0, kJournalLimit},
        {"a by of 300 KB", 300000, 0, kJournalLimit},
        {"ids of 10 KB", 10, 10000, kJournalBytesLimit / 10100},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        rig.load(); // not paired: no result is queued, only the journal is written
        std::size_t most = 0;
        for (int n = 0; n < 300; ++n) {
            Json job = labelJobJson(std::string(c.idUnits, 'j') + std::to_string(n), "nowhere");
            job["by"] = std::string(c.byUnits, 'b');
            job["title"] = "Заказ " + std::to_string(n);
            const std::size_t before = rig.host.writtenBytes["journal"];
            rig.run(rig.engine->handle(portalJobFromJson(job)));
            most = std::max(most, rig.host.writtenBytes["journal"] - before);
        }
        EXPECT_LE(most, 2 * kJournalBytesLimit) << "two writes of a bounded journal";
        EXPECT_LE(rig.host.state["journal"].size(), kJournalBytesLimit);
        const auto& journal = rig.engine->state().journal;
        EXPECT_NEAR(double(journal.size()), double(c.kept), 2.0);
        EXPECT_EQ(rig.host.stored("journal").size(), journal.size());
        EXPECT_EQ(journal.front().title, "Заказ 299");
        EXPECT_EQ(journal.front().status, JobStatus::Failed);
        const std::string by = journal.front().by.value_or("");
        EXPECT_LE(utf16Length(by), kJournalTextLimit);
        if (c.byUnits > kJournalTextLimit) {
            EXPECT_EQ(by, std::string(kJournalTextLimit - 1, 'b') + "…");
        }
        RecordProperty(std::string("journalBytesPerJob, ") + c.name, std::to_string(most));
    }
}

// A journal stored before it had a bound in bytes, with 320 entries whose
// titles are 30,000 characters long, is read: its 300 newest entries with
// their titles cut.
TEST(EngineState, AStoredJournalOfLongTextsIsReadAndCut)
{
    Json stored = Json::array();
    for (int n = 0; n < 320; ++n) {
        stored.push_back(Json{{"id", "J" + std::to_string(n)},
                              {"kind", "labels"},
                              {"target", "p"},
                              {"targetName", "p"},
                              {"title", std::string(30000, 'T')},
                              {"status", "done"},
                              {"detail", "ok"},
                              {"at", "2026-12-13T09:00:00.000Z"},
                              {"test", false}});
    }
    EngineRig rig;
    rig.host.state["journal"] = stored.dump();
    rig.loadPaired();
    const auto& journal = rig.engine->state().journal;
    ASSERT_EQ(journal.size(), kJournalLimit);
    EXPECT_EQ(journal.front().id, "J0");
    EXPECT_EQ(journal.back().id, "J299");
    EXPECT_EQ(journal.back().title, std::string(kJournalTextLimit - 1, 'T') + "…");
}

// A stored journal beyond the bound in bytes whose old entry was still
// "working": the entry stays, is settled as interrupted and its result is
// queued, though older than what the bound keeps.
TEST(EngineState, AnInterruptedEntryBeyondTheBoundIsSettledAndReported)
{
    Json stored = Json::array();
    for (int n = 0; n < 300; ++n) {
        stored.push_back(Json{{"id", "J" + std::to_string(n)},
                              {"kind", "labels"},
                              {"target", "p"},
                              {"targetName", "p"},
                              {"status", n == 250 ? "working" : "done"},
                              {"detail", std::string(kJournalDetailLimit, 'd')},
                              {"at", "x"},
                              {"test", false}});
    }
    EngineRig rig;
    rig.host.state["journal"] = stored.dump();
    rig.loadPaired();
    const auto& journal = rig.engine->state().journal;
    EXPECT_LT(journal.size(), 200u) << "the bound in bytes holds";
    EXPECT_LE(rig.host.state["journal"].size(), kJournalBytesLimit + 2 * kJournalDetailLimit);
    EXPECT_EQ(journal.back().id, "J250");
    EXPECT_EQ(journal.back().status, JobStatus::Failed);
    EXPECT_EQ(journal.back().detail, kInterrupted);
    ASSERT_EQ(rig.engine->acks().size(), 1u);
    EXPECT_EQ(rig.engine->acks()[0].id, "J250");
}

TEST(EngineState, FailedWriteWhileSettlingEndsTheLoad)
{
    EngineRig rig;
    rig.host.state["journal"] =
        R"([{"id":"L1","kind":"labels","target":"p","targetName":"p","status":"working","detail":"","at":"x","test":false}])";
    rig.host.failures["write:journal"] = "No space left on device (os error 28)";
    try {
        rig.load();
        FAIL() << "load must fail";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "No space left on device (os error 28)");
    }
}

TEST(EngineState, StoredConfigIsNormalisedAgain)
{
    EngineRig rig;
    rig.host.state["config"] =
        R"({"config":{"printers":[{"id":"p1","conn":{"kind":"bluetooth","target":"x"}}]},"workspace":{"name":"Цех","labelSize":"58x40"}})";
    rig.load();
    const auto& config = rig.engine->state().config;
    ASSERT_EQ(config.printers.size(), 1u);
    EXPECT_EQ(config.printers[0].conn.kind, ConnectionKind::Windows);
    EXPECT_EQ(config.printers[0].name, "Принтер");
    ASSERT_TRUE(rig.engine->state().workspace);
    EXPECT_EQ(toJson(*rig.engine->state().workspace).dump(), R"({"name":"Цех","labelSize":"58x40"})");
}

TEST(EngineState, ListenersAreCalledAtOnceInOrderAndCanUnregister)
{
    EngineRig rig;
    std::vector<std::string> calls;
    auto offA = rig.engine->on([&](const EngineState&) { calls.push_back("a"); });
    auto offB = rig.engine->on(
        [&](const EngineState& state) { calls.push_back("b" + std::to_string(state.waiting.acks)); });
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b0"}));
    offA();
    rig.engine->emit();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b0", "b0"}));
    offB();
    rig.engine->emit();
    EXPECT_EQ(calls.size(), 3u);
}

TEST(EngineState, TimeTextsHaveMillisecondsAndZ)
{
    EXPECT_EQ(isoTime(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(isoTime(FakeClock::kStart + 7), "2026-12-13T10:00:00.007Z");
    EXPECT_EQ(isoTime(951782400999), "2000-02-29T00:00:00.999Z");
}

} // namespace
} // namespace kamuro::test
