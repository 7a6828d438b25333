// kamuro-cex: the workshop agent with its window and tray icon. Without a
// window (--headless) it hands over to kamuro-cex-agent.

#include <cstdlib>
#include <filesystem>
#include <iostream>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include "host/host_error.h"
#include "host/installer.h"
#endif

#include "app/command_line.h"
#include "app/run_agent.h"
#include "app/update/update_step.h"
#include "app/window_app.h"
#include "core/line_writer.h"
#include "host/heap.h"
#include "host/native_services.h"
#include "host/process.h"
#include "host/selftest.h"

namespace {

using namespace kamuro;

constexpr const char* kNoDisplayText =
    "kamuro-cex: нет экрана для окна (DISPLAY не задан); без окна: kamuro-cex --headless "
    "[--pair КОД] [--server АДРЕС]";

// The agent without a window is a program of its own that links no window
// library: this one maps Qt Gui and Qt Widgets and their dependencies at
// start, whether a window is made or not, which is most of an idle agent's
// resident memory. The same process goes on as kamuro-cex-agent (same id,
// same arguments), so a service manager or a test that started
// `kamuro-cex --headless` still holds the agent. Where that program cannot
// be started, and on Windows, the agent runs in this program.
int runWithoutWindow(int argc, char** argv, const shell::CommandLine& line)
{
#ifndef _WIN32
    std::filesystem::path agent = shell::kAgentProgram;
    try {
        agent = std::filesystem::path(host::currentExecutable()).parent_path() / shell::kAgentProgram;
        host::relaunch(agent.string(), host::programArguments(argc, argv));
    } catch (const host::HostError& failure) {
        writeLine(std::cerr, "kamuro-cex: " + agent.string() + " cannot be started (" + failure.what() +
                                 "); the agent runs in this program");
    }
#endif
    return shell::runAgent(argc, argv, line);
}

// Without a platform chosen and without a display, Qt would abort; say how
// to run instead.
bool hasDisplay()
{
#ifdef _WIN32
    return true;
#else
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
#endif
}

} // namespace

int main(int argc, char** argv)
{
    host::tuneHeapForLongRuns();
    const shell::CommandLine line = shell::parseCommandLine(host::programArguments(argc, argv));
    if (line.selfTest) {
#ifdef _WIN32
        // The report's CR LF line ends go out as they are, not as CR CR LF.
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        host::NativeServices services;
        return host::selfTestMain(services, line.selfTestDir, std::cout);
    }
    if (line.updateStep) return update::runUpdateStep(argc, argv);
    try {
        if (line.headless) return runWithoutWindow(argc, argv, line);
        for (const auto& unknown : line.unknown) writeLine(std::cerr, "kamuro-cex: unknown argument " + unknown);
        if (!hasDisplay()) {
            std::cerr << kNoDisplayText << std::endl;
            return 2;
        }
        return shell::runWindowed(argc, argv, line);
    } catch (const std::exception& failure) {
        // No data folder can be named or made.
        writeLine(std::cerr, std::string("cannot start: ") + failure.what());
        return 1;
    }
}
