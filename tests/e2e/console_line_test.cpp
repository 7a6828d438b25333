// What the headless agent prints: a text from the portal never ends a line
// or starts one of its own, and never reaches the terminal as a control.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "tests/e2e/stand.h"

namespace kamuro::test {
namespace {

using namespace std::chrono_literals;

TEST(ConsoleLines, AJobIdWithControlsPrintsAsOneEscapedLine)
{
    struct Case {
        const char* name;
        std::string id;
        std::string shown; // how the id appears in the job's line
    };
    const Case kCases[] = {
        {"a newline and an escape", "E1\nconnection: revoked\x1b[2J", "E1\\nconnection: revoked\\x1b[2J"},
        {"a line separator, a C1 control, a carriage return and DEL", "E2\u2028connection: revoked\u009b\r\x7f",
         "E2\\u2028connection: revoked\\u009b\\r\\x7f"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Stand stand;
        ChildProcess& agent = stand.startAgent();
        ASSERT_TRUE(agent.waitForLine("connection: online"));
        stand.addJob({{"id", c.id},
                      {"kind", "labels"},
                      {"target", "nowhere"},
                      {"title", "Заказ\n12"},
                      {"by", "e2e"},
                      {"payload", {{"layouts", Json::array()}}}});
        ASSERT_FALSE(stand.waitForResult(c.id).is_null()) << "the job is carried out and reported under its own id";
        const std::string line = "job " + c.shown + " labels → nowhere: failed";
        ASSERT_TRUE(agent.waitForLine(line, 10s)) << line;
        agent.signal(SIGTERM);
        ASSERT_EQ(agent.wait(10s), 0);
        for (const std::string& printed : agent.lines()) {
            EXPECT_NE(printed.rfind("connection: revoked", 0), 0u) << "a line made by the portal: " << printed;
            EXPECT_EQ(std::count_if(printed.begin(), printed.end(), [](char ch) { return ch == '\x1b' || ch == '\r'; }),
                      0)
                << printed;
        }
    }
}

} // namespace
} // namespace kamuro::test
