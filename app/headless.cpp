#include "app/headless.h"

#include <iostream>

#include "app/console_commands.h"
#include "app/headless_report.h"
#include "app/stop_signals.h"

namespace kamuro::shell {

namespace {

void printLines(const std::vector<std::string>& lines)
{
    // Flushed line by line: scripts and tests read this as it happens.
    for (const auto& line : lines) std::cout << line << std::endl;
}

// Loads, then pairs when asked; false (with the message printed) on failure.
QCoro::Task<bool> start(Engine& engine, const CommandLine& line)
{
    std::string failure;
    try {
        co_await engine.load();
        if (line.pairCode) {
            const std::string code = *line.pairCode;
            const std::string server = line.server.value_or(Engine::defaultServer());
            co_await engine.pair(code, server);
        }
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (failure.empty()) co_return true;
    std::cerr << (line.pairCode ? "pairing failed: " : "cannot start: ") << failure << std::endl;
    co_return false;
}

} // namespace

QCoro::Task<int> runHeadless(Engine& engine, CommandLine line)
{
    HeadlessReport report;
    auto unsubscribe = engine.on([&report](const EngineState& state) { printLines(report.update(state)); });
    const bool started = co_await start(engine, line);
    if (!started) {
        unsubscribe();
        co_return 1;
    }
    onStopRequest([&engine] { engine.stop(); });
    startConsoleCommands(engine);
    co_await engine.run();
    unsubscribe();
    std::cout << "stopped" << std::endl;
    co_return 0;
}

} // namespace kamuro::shell
