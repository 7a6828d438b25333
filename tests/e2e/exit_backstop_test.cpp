// The last guard of a stop: a call on the machine that never returns does
// not keep the program running.
#include <chrono>

#include <gtest/gtest.h>

#include "app/exit_backstop.h"
#include "tests/e2e/child_process.h"

namespace kamuro::test {
namespace {

TEST(ExitBackstop, AStopHeldByACallThatNeverReturnsStillEndsTheProgram)
{
    ChildProcess probe(KAMURO_BACKSTOP_PROBE, {}, {}, ChildOutput::BothStreams);
    ASSERT_TRUE(probe.waitForLine("stopping"));
    const std::optional<int> code = probe.wait(std::chrono::seconds(30));
    ASSERT_TRUE(code) << "still running long after the backstop's time";
    EXPECT_EQ(*code, 0);
    EXPECT_FALSE(probe.sawLine("the wait returned"));
    EXPECT_TRUE(probe.sawLine(shell::kBackstopLine)) << "the backstop says why it ended the program";
}

} // namespace
} // namespace kamuro::test
