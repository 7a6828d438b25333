// Pairing: a live code pairs one device once; wrong and expired codes are
// refused, and the fifth wrong code in a row within ten minutes locks the
// address out for ten minutes.

#include "portal_fixture.h"

namespace kamuro::portal_sim::test {
namespace {

using namespace std::chrono_literals;

class PortalPairing : public PortalFixture {
protected:
    Answer pairWith(const std::string& code, const std::string& host = "PC-1")
    {
        return post(std::string(kApi) + "pair",
                    Json{{"code", code}, {"host", host}, {"os", "Windows 10"}, {"version", "0.10.0"}});
    }

    // Six digits that are not `code`.
    static std::string otherCode(const std::string& code)
    {
        std::string other = code;
        other[0] = code[0] == '9' ? '0' : static_cast<char>(code[0] + 1);
        return other;
    }
};

TEST_F(PortalPairing, ALiveCodePairsOneDeviceOnce)
{
    const std::string code = newCode();
    const Answer first = pairWith(code, "ЦЕХ-1");
    ASSERT_EQ(first.status, 200) << first.body;
    EXPECT_EQ(first.json.at("device"), Json::parse(R"({"id":"dev-1","name":"ЦЕХ-1"})"));
    EXPECT_EQ(first.json.at("key").get<std::string>().size(), 64u);
    EXPECT_EQ(first.json.at("workspace").at("name"), "Цех (стенд)");

    const Answer again = pairWith(code);
    EXPECT_EQ(again.status, 400);
    EXPECT_EQ(again.json, Json::parse(R"({"error":"bad_code"})"));

    const Json devices = admin("GET", "/admin/devices").at("devices");
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].at("os"), "Windows 10");
    EXPECT_EQ(devices[0].at("version"), "0.10.0");
}

TEST_F(PortalPairing, ADeviceWithoutAHostNameIsNamedByNumber)
{
    const Answer answer = pairWith(newCode(), "");
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.json.at("device").at("name"), "Компьютер 1");
}

TEST_F(PortalPairing, CodesExpireAfterFifteenMinutes)
{
    struct Case {
        const char* name;
        std::chrono::milliseconds age;
        bool rightCode;
        int status;
    };
    const Case kCases[] = {
        {"fresh", 0ms, true, 200},
        {"one millisecond before expiry", 15min - 1ms, true, 200},
        {"at expiry", 15min, true, 400},
        {"wrong code", 0ms, false, 400},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        admin("POST", "/admin/reset");
        const std::string code = newCode();
        m_clock.advance(c.age);
        const Answer answer = pairWith(c.rightCode ? code : otherCode(code));
        EXPECT_EQ(answer.status, c.status) << answer.body;
        if (c.status == 400) {
            EXPECT_EQ(answer.json, Json::parse(R"({"error":"bad_code"})"));
        }
    }
}

TEST_F(PortalPairing, WrongCodesInARowLockTheAddressOut)
{
    // W: a wrong code, R: a freshly issued right code, +: the clock moves on.
    struct Step {
        char what;
        int status = 0;
        std::chrono::milliseconds advance{0};
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Step W{'W', 400}, R{'R', 200}, locked{'R', 429}, lockedWrong{'W', 429};
    const Case kCases[] = {
        {"four wrong codes do not lock", {W, W, W, W, R}},
        {"the fifth wrong code locks even the right one out", {W, W, W, W, W, locked, lockedWrong}},
        {"the lock holds until the window has passed", {W, W, W, W, W, {'+', 0, 10min - 1ms}, locked}},
        {"the lock ends with the window", {W, W, W, W, W, {'+', 0, 10min}, R}},
        {"wrong codes older than the window do not count", {W, W, W, W, {'+', 0, 10min}, W, R}},
        {"a pairing ends the row", {W, W, W, W, R, W, W, W, W, R}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        admin("POST", "/admin/reset");
        int index = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE("step " + std::to_string(index++));
            if (step.what == '+') {
                m_clock.advance(step.advance);
                continue;
            }
            const std::string code = newCode();
            const Answer answer = pairWith(step.what == 'R' ? code : otherCode(code));
            EXPECT_EQ(answer.status, step.status) << answer.body;
            if (step.status == 429) {
                EXPECT_EQ(answer.json, Json::parse(R"({"error":"too_many_tries"})"));
            }
        }
    }
}

TEST_F(PortalPairing, AdminCodes)
{
    struct Case {
        Json body;
        int status;
        Json error;
    };
    const Case kCases[] = {
        {Json{{"code", "123456"}}, 200, Json()},
        {Json{{"code", "12345"}}, 400, Json{{"error", "bad_code"}}},
        {Json{{"code", 123456}}, 400, Json{{"error", "bad_code"}}},
        {Json{{"ttlSeconds", 0}}, 400, Json{{"error", "bad_ttlSeconds"}}},
        {Json{{"colour", "red"}}, 400, Json{{"error", "unknown_field"}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.body.dump());
        const Answer answer = post("/admin/codes", c.body);
        EXPECT_EQ(answer.status, c.status) << answer.body;
        if (c.status != 200) {
            EXPECT_EQ(answer.json, c.error);
        }
    }
    // The given code is live for the default fifteen minutes and pairs.
    const Json codes = admin("GET", "/admin/codes").at("codes");
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(codes[0], Json::parse(R"({"code":"123456","expiresAt":"2023-11-14T22:28:20.000Z"})"));
    EXPECT_EQ(pairWith("123456").status, 200);
    EXPECT_EQ(admin("GET", "/admin/codes").at("codes"), Json::array());
}

TEST_F(PortalPairing, ABodyThatIsNotAnObjectIsABadRequest)
{
    const Answer answer = post(std::string(kApi) + "pair", std::string("not json"));
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.json, Json::parse(R"({"error":"bad_request"})"));
}

} // namespace
} // namespace kamuro::portal_sim::test
