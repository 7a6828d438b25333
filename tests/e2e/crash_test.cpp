// Crash safety: a stream of jobs while the agent is killed with SIGKILL at
// random moments and started again. Nothing may be delivered twice, nothing
// lost, every state file must stay readable.
//   KAMURO_CRASH_SEED=N picks the kill schedule (the seed used is printed);
//   KAMURO_CRASH_JOBS and KAMURO_CRASH_KILLS make the run longer.

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <random>

#include "tests/e2e/job_stream.h"

namespace kamuro::test {
namespace {

using namespace std::chrono_literals;

TEST(CrashSafety, KilledAgentNeverDeliversTwiceAndLosesNothing)
{
    const int minKills = numberFromEnvironment("KAMURO_CRASH_KILLS", 100);
    const unsigned seed = streamSeed("crash test");
    std::mt19937 random(seed);

    Stand stand;
    ASSERT_TRUE(stand.startAgent().waitForLine("connection: online"));
    JobStream stream(stand, stand.folder("labels"), stand.folder("cnc"),
                     numberFromEnvironment("KAMURO_CRASH_JOBS", 1000));

    const int kills = stream.run(random, minKills, [&] {
        stand.agent().signal(SIGKILL);
        stand.agent().wait(10s);
        stand.startAgent("");
    });
    stand.stopAgent();

    stream.expectStateFilesParse(stand.folder("agent-data"));
    const Deliveries deliveries = stream.expectDeliveredOnce();
    const Outcomes outcomes = stream.expectOneFinalResultEach();
    const int temporaries = stream.expectTemporariesNamed(
        {stand.folder("labels"), stand.folder("cnc"), stand.folder("agent-data")});

    std::cout << "crash test: seed " << seed << ", " << kills << " kills, " << stream.total() << " jobs, "
              << deliveries.delivered << " delivered, " << outcomes.cutOff
              << " cut off and reported uncertain, duplicates " << deliveries.duplicates << ", lost " << outcomes.lost
              << ", temporary files left " << temporaries << std::endl;
    EXPECT_GE(kills, minKills);
    EXPECT_EQ(deliveries.duplicates, 0);
    EXPECT_EQ(outcomes.lost, 0);
}

} // namespace
} // namespace kamuro::test
