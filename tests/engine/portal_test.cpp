// Pairing and job repeat as the portal sees them.

#include <gtest/gtest.h>

#include "tests/engine/engine_fixture.h"

namespace kamuro::test {
namespace {

using Answer = FakePortal::Answer;
constexpr const char* kPair = "api/device/pair";

const std::string kPaired =
    R"({"device":{"id":"dev-7","name":"ПК у пилы"},"key":"k3y","workspace":{"name":"Цех","plan":"pro"}})";

TEST(Portal, PairingStoresLinkAndCredentialAndPollsAtOnce)
{
    EngineRig rig;
    rig.load();
    rig.portal.queue(kPair, Answer{200, kPaired});
    rig.portal.answer("api/device/poll", Answer{.silent = true});
    auto loop = rig.engine->run();
    rig.run(rig.engine->pair("123 456", "https://portal.test/kamuro/app"));

    const auto request = rig.portal.requestsTo(kPair).at(0);
    EXPECT_EQ(request.body.dump(), R"({"code":"123456","host":"ЦЕХ-1","os":"Windows 10","version":"0.10.0"})");
    EXPECT_EQ(request.header("content-type"), "application/json");
    EXPECT_EQ(request.header("authorization"), "") << "pairing carries no credential";
    EXPECT_EQ(rig.host.secret, "dev-7.k3y");
    EXPECT_EQ(rig.host.stored("link").dump(),
              R"({"server":"https://portal.test/kamuro/app/","deviceId":"dev-7","deviceName":"ПК у пилы",)"
              R"("workspace":{"name":"Цех","plan":"pro"}})");
    EXPECT_FALSE(rig.engine->state().revoked);

    rig.clock.runUntil([&] { return !rig.portal.requestsTo("api/device/poll").empty(); });
    EXPECT_EQ(rig.portal.requestsTo("api/device/poll").at(0).body["wait"], 0);
    EXPECT_EQ(rig.portal.requestsTo("api/device/poll").at(0).header("authorization"), "Device dev-7.k3y");
    EXPECT_EQ(rig.clock.now(), FakeClock::kStart) << "the kick cut the one-second check short";
}

TEST(Portal, PairingFailures)
{
    struct Case {
        const char* name;
        Answer answer;
        std::string message;
    };
    const Case kCases[] = {
        {"too many tries", Answer{429, R"({"error":"too_many_tries"})"}, "Слишком много попыток — подождите 10 минут"},
        {"bad code", Answer{400, R"({"error":"bad_code"})"}, "Код не подошёл или устарел — сделайте новый в KAMURO"},
        {"other error", Answer{403, R"({"error":"blocked"})"}, "Ошибка 403"},
        {"not JSON", Answer{500, "<html>oops"}, "Ошибка 500"},
        {"no answer", Answer{.noAnswer = true}, "Failed to fetch"},
        {"no key", Answer{200, R"({"device":{"id":"d"},"workspace":{}})"},
         "KAMURO не прислал ключ устройства — сделайте новый код и попробуйте ещё раз"},
        {"no device", Answer{200, R"({"key":"k"})"},
         "KAMURO не прислал ключ устройства — сделайте новый код и попробуйте ещё раз"},
        // Refused as not JSON: copying the workspace this deep overflowed the stack.
        {"nested too deep",
         Answer{200, R"({"device":{"id":"d"},"key":"k","workspace":{"name":)" + std::string(100000, '[') +
                         std::string(100000, ']') + "}}"},
         "KAMURO не прислал ключ устройства — сделайте новый код и попробуйте ещё раз"},
        {"larger than 1 MiB",
         Answer{200, R"({"device":{"id":"d"},"key":"k","pad":")" + std::string(1 << 20, 'x') + R"("})"},
         "KAMURO не прислал ключ устройства — сделайте новый код и попробуйте ещё раз"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        rig.load();
        rig.portal.queue(kPair, c.answer);
        try {
            rig.run(rig.engine->pair("123456", rig.portal.base()));
            ADD_FAILURE() << "pairing must fail";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.what(), c.message);
        }
        EXPECT_FALSE(rig.engine->state().link);
        EXPECT_FALSE(rig.host.secret);
        EXPECT_FALSE(rig.host.state.count("link"));
    }
}

TEST(Portal, RepeatSendsTheIdAsOnePathSegment)
{
    struct Case {
        const char* id;
        const char* path;
    };
    const Case kCases[] = {
        {"job-12_a", "api/device/jobs/job-12_a/repeat"},
        {"../../pair?x=1#", "api/device/jobs/%2E%2E%2F%2E%2E%2Fpair%3Fx%3D1%23/repeat"},
        {"заказ 7", "api/device/jobs/%D0%B7%D0%B0%D0%BA%D0%B0%D0%B7%207/repeat"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.id);
        EngineRig rig;
        rig.loadPaired();
        rig.run(rig.engine->repeat(c.id));
        ASSERT_EQ(rig.portal.requests.size(), 1u);
        EXPECT_EQ(rig.portal.requests[0].path, c.path);
        EXPECT_EQ(rig.portal.requests[0].body, Json::object());
        EXPECT_EQ(rig.portal.requests[0].header("authorization"), "Device d1.secret-key");
    }
}

TEST(Portal, RepeatFailuresAndUnpaired)
{
    EngineRig rig;
    rig.loadPaired();
    rig.portal.queue("api/device/jobs/j1/repeat", Answer{404, "{}"});
    try {
        rig.run(rig.engine->repeat("j1"));
        ADD_FAILURE();
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "KAMURO ответил 404");
    }
    rig.portal.queue("api/device/jobs/j1/repeat", Answer{401, "{}"});
    EXPECT_THROW(rig.run(rig.engine->repeat("j1")), Failure);
    EXPECT_TRUE(rig.engine->state().link) << "a 401 on repeat does not unpair";

    EngineRig unpaired;
    unpaired.load();
    unpaired.run(unpaired.engine->repeat("j1"));
    EXPECT_TRUE(unpaired.portal.requests.empty());
}

// A portal that takes the request and never answers it, or never ends the
// answer's body: the call ends at its deadline as if the portal could not be
// reached, and nothing of the pairing is kept.
TEST(Portal, UnansweredPairingAndRepeatEndAtTheirDeadline)
{
    struct Case {
        const char* what;
        bool pairing;
        Answer answer;
    };
    const Case kCases[] = {
        {"pairing never answered", true, Answer{.silent = true}},
        {"pairing answer that never ends", true, Answer{.status = 200, .body = kPaired, .holdBody = true}},
        {"repeat never answered", false, Answer{.silent = true}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EngineRig rig;
        if (c.pairing) {
            rig.load();
        } else {
            rig.loadPaired();
        }
        rig.portal.answer(c.pairing ? kPair : "api/device/jobs/j1/repeat", c.answer);
        std::string failure;
        bool noAnswer = false; // told apart by its type, as the pairing screen does
        try {
            if (c.pairing) {
                rig.run(rig.engine->pair("123456", rig.portal.base()));
            } else {
                rig.run(rig.engine->repeat("j1"));
            }
        } catch (const NoAnswer& e) {
            failure = e.what();
            noAnswer = true;
        } catch (const std::exception& e) {
            failure = e.what();
        }
        EXPECT_EQ(failure, "Failed to fetch");
        EXPECT_TRUE(noAnswer);
        EXPECT_EQ(rig.clock.now() - FakeClock::kStart, 30000);
        EXPECT_EQ(rig.engine->paired(), !c.pairing);
    }
}

TEST(Portal, UserUnpairingKeepsJournalAndConfiguration)
{
    EngineRig rig;
    rig.host.state["config"] = Json{{"config", sampleConfig()}}.dump();
    rig.host.state["supportWa"] = "\"79000000000\"";
    rig.loadPaired();
    rig.run(rig.engine->unlink());
    EXPECT_FALSE(rig.engine->state().link);
    EXPECT_FALSE(rig.engine->state().revoked);
    EXPECT_EQ(rig.engine->state().config.printers.size(), 4u);
    EXPECT_EQ(rig.engine->state().supportWa, "79000000000");
    EXPECT_EQ(rig.host.writes, (std::vector<std::string>{"link", "acks", "scans"}));
}

} // namespace
} // namespace kamuro::test
