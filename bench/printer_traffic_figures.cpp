// How often the window program asks its network printer how it is, under a
// private X server with a tray:
//   build/bench/kamuro_printer_traffic_figures [--seconds 30]
// The program is paired to portal-sim in demo mode, whose workshop has a
// ZPL network printer: the stand-in printer on 127.0.0.1, ready, in this
// process. The demo's jobs go to folders, so the printer hears only status
// questions. Counted over the given time in each of four phases: started
// with --hidden (after its start, pairing, demo jobs and first update
// check); shown on its first tab (jobs); shown on the printers tab (Ctrl+2);
// closed to the tray again.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>
#include <unistd.h>

#include "bench/options.h"
#include "bench/window_program.h"
#include "tests/app/x_session.h"
#include "tests/e2e/child_process.h"
#include "tools/printer_sim/printer_sim.h"

namespace {

using namespace kamuro::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using kamuro::printer_sim::PrinterSim;
using kamuro::printer_sim::PrinterState;

const std::string kTitle = "KAMURO Цех";

int readPort(const fs::path& portFile)
{
    while (!fs::exists(portFile)) std::this_thread::sleep_for(10ms);
    std::ifstream in(portFile);
    int port = 0;
    in >> port;
    return port;
}

// The demo portal with pairing code 123456 and `printerPort` as its network
// printer; its base address.
std::string startDemoPortal(std::unique_ptr<ChildProcess>& portal, const fs::path& root, int printerPort)
{
    const fs::path portFile = root / "portal.port";
    portal = std::make_unique<ChildProcess>(
        KAMURO_PORTAL_SIM,
        std::vector<std::string>{"--demo", (root / "demo").string(), "--code", "123456", "--port-file",
                                 portFile.string(), "--demo-printer", "Zebra (сеть)@" + std::to_string(printerPort)});
    return "http://127.0.0.1:" + std::to_string(readPort(portFile)) + "/kamuro/app/";
}

// The status questions and connections the printer gets over `seconds`
// from just before `begin` (what starts the phase) is done.
void count(const PrinterSim& printer, const std::string& phase, int seconds, const std::function<void()>& begin = {})
{
    const auto before = printer.snapshot();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    if (begin) begin();
    std::this_thread::sleep_until(until);
    const auto after = printer.snapshot();
    std::cout << phase << ", " << seconds << " s: " << (after.statusQueries - before.statusQueries)
              << " status questions, " << (after.connections.size() - before.connections.size()) << " connections"
              << std::endl;
}

unsigned long waitForWindow(const XSession& x)
{
    std::optional<XSession::Window> window;
    while (!(window = x.viewableWindow(kTitle))) std::this_thread::sleep_for(10ms);
    return window->id;
}

// Ctrl+2 in the window, as a person presses it: the keyboard focus is
// given to the window first (there is no window manager to do it).
bool pressCtrl2(const XSession& x, unsigned long window)
{
    const std::string command = "DISPLAY=" + x.display() + " /usr/bin/xdotool windowfocus --sync " +
                                std::to_string(window) + " key ctrl+2";
    return std::system(command.c_str()) == 0;
}

int measure(const XSession& x, int seconds)
{
    const fs::path root = fs::temp_directory_path() / ("kamuro-printer-traffic-" + std::to_string(::getpid()));
    fs::remove_all(root);
    for (const char* folder : {"data", "config", "demo"}) fs::create_directories(root / folder);

    PrinterSim printer(kamuro::PrinterLanguage::Zpl, PrinterState::Ready);
    const int printerPort = printer.start();
    std::unique_ptr<ChildProcess> portal;
    const std::string server = startDemoPortal(portal, root, printerPort);
    auto program = kamuro::bench::startWindowProgram(x, root, {"--hidden", "--server", server, "--pair", "123456"});
    while (!fs::exists(root / "data" / "instance.sock")) std::this_thread::sleep_for(10ms);
    // Past pairing, the demo jobs and the first update check (15 s after start).
    std::this_thread::sleep_for(20s);
    std::cout << "hidden, first 20 s after start: " << printer.snapshot().statusQueries << " status questions"
              << std::endl;
    count(printer, "hidden", seconds);

    // A second start shows the first one's window, on the tab it opens with.
    auto second = kamuro::bench::startWindowProgram(x, root, {});
    second->wait(15s);
    const unsigned long window = waitForWindow(x);
    count(printer, "shown, jobs tab", seconds);

    bool pressed = false;
    count(printer, "shown, printers tab", seconds, [&] { pressed = pressCtrl2(x, window); });
    if (!pressed) {
        std::cerr << "xdotool is needed (scripts/install-deps)" << std::endl;
        return 1;
    }

    // From just before the close: a question asked as the window goes counts here.
    count(printer, "closed to the tray after the printers tab", seconds, [&] {
        x.requestClose(window);
        while (x.viewableWindow(kTitle)) std::this_thread::sleep_for(10ms);
    });

    program.reset();
    portal.reset();
    fs::remove_all(root);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = kamuro::bench::intOption(argc, argv, "--seconds", 30);
    XSession x(true);
    if (!x.ok()) {
        std::cerr << "Xvfb and trayer are needed (scripts/install-deps)" << std::endl;
        return 1;
    }
    return measure(x, seconds);
}
