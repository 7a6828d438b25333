// The window program's figures under a private X server with a tray:
//   build/bench/kamuro_window_figures [--idle-seconds 60]
// start: process start -> the main window viewable on the X server (10 starts,
// fresh data folder each); memory: resident size with the window hidden
// (started with --hidden), before and after the first update check, and
// after the window was shown; idle: CPU time of the hidden window program
// over the given time, after the first update check, paired to portal-sim
// on 127.0.0.1 and long-polling it.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>
#include <unistd.h>

#include "bench/process_usage.h"
#include "bench/window_program.h"
#include "tests/app/x_session.h"
#include "tests/e2e/child_process.h"

namespace {

using namespace kamuro::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using kamuro::bench::usage;

const std::string kTitle = "KAMURO Цех";

fs::path freshRoot(int run)
{
    const fs::path root = fs::temp_directory_path() /
                          ("kamuro-window-figures-" + std::to_string(::getpid()) + "-" + std::to_string(run));
    fs::remove_all(root);
    fs::create_directories(root / "data");
    fs::create_directories(root / "config");
    return root;
}

void measureStart(const XSession& x)
{
    std::vector<double> starts;
    for (int run = 0; run < 10; ++run) {
        const fs::path root = freshRoot(run);
        const auto started = Clock::now();
        auto program = kamuro::bench::startWindowProgram(x, root, {});
        while (!x.viewableWindow(kTitle)) std::this_thread::sleep_for(1ms);
        starts.push_back(std::chrono::duration<double, std::milli>(Clock::now() - started).count());
        program.reset();
        fs::remove_all(root);
        while (!x.windows(kTitle).empty()) std::this_thread::sleep_for(5ms);
    }
    std::sort(starts.begin(), starts.end());
    std::cout << "start -> window shown: median " << starts[starts.size() / 2] << " ms, max " << starts.back()
              << " ms (10 starts)" << std::endl;
}

// The stand-in portal with pairing code 123456; its base address.
std::string startPortal(std::unique_ptr<ChildProcess>& portal, const fs::path& root)
{
    const fs::path portFile = root / "portal.port";
    portal = std::make_unique<ChildProcess>(
        KAMURO_PORTAL_SIM, std::vector<std::string>{"--code", "123456", "--port-file", portFile.string()});
    while (!fs::exists(portFile)) std::this_thread::sleep_for(10ms);
    std::ifstream in(portFile);
    int port = 0;
    in >> port;
    return "http://127.0.0.1:" + std::to_string(port) + "/kamuro/app/";
}

void measureMemoryAndIdle(const XSession& x, int idleSeconds)
{
    const fs::path root = freshRoot(100);
    std::unique_ptr<ChildProcess> portal;
    const std::string server = startPortal(portal, root);
    auto program = kamuro::bench::startWindowProgram(x, root, {"--hidden", "--server", server, "--pair", "123456"});
    while (!fs::exists(root / "data" / "instance.sock")) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(3s);
    std::cout << "hidden, after start: resident " << usage(program->pid()).first / 1024.0 << " MiB" << std::endl;
    // Past the first update check (15 s after start), whose requests run in
    // a copy of the program.
    std::this_thread::sleep_for(17s);
    const auto [hiddenRss, cpuBefore] = usage(program->pid());
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const auto [idleRss, cpuAfter] = usage(program->pid());
    std::cout << "hidden, after the first update check: resident " << hiddenRss / 1024.0 << " MiB; then idle "
              << idleSeconds << " s: CPU time " << (cpuAfter - cpuBefore) << " s, resident " << idleRss / 1024.0
              << " MiB" << std::endl;

    auto second = kamuro::bench::startWindowProgram(x, root, {});
    second->wait(15s);
    while (!x.viewableWindow(kTitle)) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(2s);
    std::cout << "shown: resident " << usage(program->pid()).first / 1024.0 << " MiB" << std::endl;
    program.reset();
    fs::remove_all(root);
}

} // namespace

int main(int argc, char** argv)
{
    const int idleSeconds = kamuro::bench::intOption(argc, argv, "--idle-seconds", 60);
    XSession x(true);
    if (!x.ok()) {
        std::cerr << "Xvfb and trayer are needed (scripts/install-deps)" << std::endl;
        return 1;
    }
    measureStart(x);
    measureMemoryAndIdle(x, idleSeconds);
    return 0;
}
