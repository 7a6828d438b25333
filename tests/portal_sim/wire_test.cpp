// The pure pieces under the HTTP layer: decoding, credentials, secrets,
// times and the job form.

#include <gtest/gtest.h>

#include "tools/portal_sim/clock.h"
#include "tools/portal_sim/jobs.h"
#include "tools/portal_sim/secrets.h"
#include "tools/portal_sim/wire.h"

namespace kamuro::portal_sim {
namespace {

TEST(PortalWire, PercentDecode)
{
    struct Case {
        const char* text;
        const char* decoded;
    };
    const Case kCases[] = {
        {"job-1", "job-1"}, {"a%2Fb", "a/b"}, {"%41%62", "Ab"},
        {"%D0%AF", "Я"},    {"a+b", "a+b"}, // a path, not form data
        {"50%", "50%"},                     // no digits after "%"
        {"%zz1", "%zz1"},                   // not hexadecimal
        {"%4", "%4"},                       // one digit only
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(percentDecode(c.text), c.decoded);
    }
}

TEST(PortalWire, RepeatJobIdFromTheRawTarget)
{
    struct Case {
        const char* target;
        const char* id;
    };
    const Case kCases[] = {
        {"/kamuro/app/api/device/jobs/job-1/repeat", "job-1"},
        {"/kamuro/app/api/device/jobs/a%2Fb%20c/repeat", "a/b c"},
        {"/kamuro/app/api/device/jobs/job-1/repeat?x=1", "job-1"},
        {"/kamuro/app/api/device/jobs//repeat", ""},
        {"/other/api/device/jobs/job-1/repeat", ""},
        {"/kamuro/app/api/device/jobs/job-1/again", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(repeatJobId(c.target, "/kamuro/app/"), c.id);
    }
}

TEST(PortalWire, Credential)
{
    struct Case {
        const char* header;
        bool valid;
        const char* id;
        const char* key;
    };
    const Case kCases[] = {
        {"Device dev-1.abc", true, "dev-1", "abc"},
        {"device dev-1.abc.def", true, "dev-1", "abc.def"}, // split at the first full stop
        {"Device dev-1", false, "", ""},
        {"Device .abc", false, "", ""},
        {"Device dev-1.", false, "", ""},
        {"Bearer dev-1.abc", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.header);
        const auto credential = parseCredential(c.header);
        ASSERT_EQ(credential.has_value(), c.valid);
        if (!credential) continue;
        EXPECT_EQ(credential->deviceId, c.id);
        EXPECT_EQ(credential->key, c.key);
    }
}

TEST(PortalWire, SameSecret)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case kCases[] = {
        {"abc", "abc", true}, {"abc", "abd", false}, {"abc", "ab", false}, {"", "", true}, {"", "a", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(sameSecret(c.a, c.b), c.same);
    }
}

TEST(PortalWire, RandomCodesAndKeys)
{
    const std::string code = randomDigits(6);
    EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(code.size(), 6u);
    const std::string key = randomKey();
    EXPECT_EQ(key.size(), 64u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(key, randomKey());
}

TEST(PortalWire, TimeText)
{
    struct Case {
        long long ms;
        const char* text;
    };
    const Case kCases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {1'700'000'000'123, "2023-11-14T22:13:20.123Z"},
        {-1, "1969-12-31T23:59:59.999Z"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(timeText(TimePoint(std::chrono::milliseconds(c.ms))), c.text);
    }
}

TEST(PortalWire, JobFieldsInWireOrder)
{
    const Json given = Json::parse(R"({"extra":1,"payload":{},"title":"T","kind":"labels","target":"p1"})");
    EXPECT_EQ(makeJob(given, "job-7", "NOW").dump(),
              R"({"id":"job-7","kind":"labels","target":"p1","title":"T","at":"NOW","payload":{},"extra":1})");
    const Json withId = Json::parse(R"({"id":"mine","at":"THEN"})");
    EXPECT_EQ(makeJob(withId, "job-7", "NOW").dump(), R"({"id":"mine","at":"THEN"})");
}

} // namespace
} // namespace kamuro::portal_sim
