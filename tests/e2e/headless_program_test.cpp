// `kamuro-cex --headless` as a service starts it: the process goes on as the
// agent program, which maps none of the window libraries, nor the CUPS
// client (the printer list of every poll comes from the print step).

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/e2e/stand.h"

namespace kamuro::test {
namespace {

using namespace std::chrono_literals;

// Ends the agent while the portal holds its poll, and checks it ended on its
// own as the agent always did.
void stopWhilePolling(Stand& stand, ChildProcess& agent)
{
    const std::string device = stand.deviceId();
    for (int i = 0; i < 1000 && stand.get("/admin/devices/" + device)["heldPolls"] != 1; ++i)
        std::this_thread::sleep_for(5ms);
    agent.signal(SIGTERM);
    EXPECT_EQ(agent.wait(10s), 0);
    EXPECT_TRUE(agent.sawLine("stopped"));
}

TEST(HeadlessProgram, RunsAsTheAgentProgramWithoutTheWindowLibrariesOrLibcups)
{
    Stand stand;
    ChildProcess& agent = stand.startAgent();
    ASSERT_TRUE(agent.waitForLine("connection: online"));

    const std::string proc = "/proc/" + std::to_string(agent.pid());
    EXPECT_EQ(std::filesystem::read_symlink(proc + "/exe").filename(), "kamuro-cex-agent");
    const std::string maps = readFile(proc + "/maps");
    // What the agent does need is mapped: the list is the process's own.
    ASSERT_NE(maps.find("libQt6Core.so"), std::string::npos) << maps;
    ASSERT_NE(maps.find("libQt6Network.so"), std::string::npos) << maps;
    for (const char* library : {"libQt6Gui.so", "libQt6Widgets.so", "libQt6DBus.so", "libX11.so", "libxcb.so",
                                "libEGL.so", "libfontconfig.so", "libcups.so", "libgnutls.so", "libavahi-client.so"}) {
        SCOPED_TRACE(library);
        EXPECT_EQ(maps.find(library), std::string::npos);
    }

    stopWhilePolling(stand, agent);
}

// A copy of the window program alone in a folder (the agent program is not
// beside it) still runs without a window, in its own process.
TEST(HeadlessProgram, WithoutTheAgentProgramBesideItTheWindowProgramRunsTheAgent)
{
    Stand stand;
    const std::filesystem::path alone = stand.folder("alone") / "kamuro-cex";
    std::filesystem::copy_file(KAMURO_CEX, alone);
    ::setenv("KAMURO_E2E_AGENT", alone.c_str(), 1);
    ChildProcess& agent = stand.startAgent();
    ::unsetenv("KAMURO_E2E_AGENT");
    ASSERT_TRUE(agent.waitForLine("connection: online"));

    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(agent.pid()) + "/exe"), alone);
    stopWhilePolling(stand, agent);
}

} // namespace
} // namespace kamuro::test
