// Power cuts: the agent runs with its data folder, its printer folder and its
// machine folder on a file system that keeps unsynced writes in memory only.
// While jobs stream in, the power goes off at random moments: the agent is
// killed and every write not made durable is dropped at the same instant,
// then the agent starts again on what a disk would have kept. After each cut
// every state file parses and every job the portal was told is done has its
// output; at the end nothing was delivered twice and every job has one
// acknowledged result.
//   KAMURO_CRASH_SEED=N picks the schedule (the seed used is printed);
//   KAMURO_POWERCUT_JOBS and KAMURO_POWERCUT_CUTS make the run longer.

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <random>

#include "tests/e2e/job_stream.h"
#include "tests/powercut/powercut_disk.h"

namespace kamuro::test {
namespace {

using namespace std::chrono_literals;

TEST(PowerCut, AgentOnADiskThatLosesUnsyncedWritesDeliversEveryJobOnce)
{
    const int minCuts = numberFromEnvironment("KAMURO_POWERCUT_CUTS", 20);
    const unsigned seed = streamSeed("power-cut test");
    std::mt19937 random(seed);

    Stand stand;
    PowercutDisk disk(stand.folder("disk"));
    if (disk.refusal()) GTEST_SKIP() << "the power-cut file system cannot be mounted here: " << *disk.refusal();
    const auto labels = disk.folder() / "labels";
    const auto cnc = disk.folder() / "cnc";
    std::filesystem::create_directories(labels);
    std::filesystem::create_directories(cnc);
    disk.sync();
    // The agent makes its data folder itself: that it survives is part of the test.
    const auto data = disk.folder() / "agent-data";
    stand.setDataFolder(data);
    ASSERT_TRUE(stand.startAgent().waitForLine("connection: online"));
    JobStream stream(stand, labels, cnc, numberFromEnvironment("KAMURO_POWERCUT_JOBS", 200));

    int cuts = 0;
    int unreadable = 0;
    int outputsLost = 0;
    auto cutPower = [&] {
        stand.agent().signal(SIGKILL);
        stand.agent().wait(10s);
        disk.cut();
        ++cuts;
        if (!std::filesystem::is_directory(data)) {
            ADD_FAILURE() << "the data folder is gone after cut " << cuts;
            return;
        }
        unreadable += stream.expectStateFilesParse(data).unreadable;
        outputsLost = stream.expectOutputsOfDoneJobs();
    };

    stream.run(random, minCuts, [&] {
        cutPower();
        stand.startAgent("");
    });
    // One cut more once everything is acknowledged: every output must be on the disk.
    cutPower();
    EXPECT_TRUE(stand.startAgent("").waitForLine("connection: online"))
        << "the agent does not start after the last cut";
    stand.stopAgent();

    const Deliveries deliveries = stream.expectDeliveredOnce();
    const Outcomes outcomes = stream.expectOneFinalResultEach();
    const int temporaries = stream.expectTemporariesNamed({labels, cnc, data});

    std::cout << "power-cut test: seed " << seed << ", " << cuts << " cuts, " << stream.total() << " jobs, "
              << deliveries.delivered << " delivered, " << outcomes.cutOff << " cut off, duplicates "
              << deliveries.duplicates << ", lost " << outcomes.lost << ", outputs of done jobs lost " << outputsLost
              << ", state files unreadable " << unreadable << ", temporary files left " << temporaries << std::endl;
    EXPECT_GE(cuts, minCuts);
    EXPECT_EQ(deliveries.duplicates, 0);
    EXPECT_EQ(outcomes.lost, 0);
    EXPECT_EQ(outputsLost, 0);
    EXPECT_EQ(unreadable, 0);
}

} // namespace
} // namespace kamuro::test
