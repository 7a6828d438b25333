#include "app/headless.h"

#include <iostream>
#include <memory>

#include "app/console_commands.h"
#include "app/exit_backstop.h"
#include "app/headless_report.h"
#include "app/stop_signals.h"
#include "core/line_writer.h"

namespace kamuro::shell {

namespace {

void printLines(const std::vector<std::string>& lines)
{
    for (const auto& line : lines) writeLine(std::cout, line);
}

} // namespace

QCoro::Task<StartOutcome> startEngine(Engine& engine, CommandLine line)
{
    StartOutcome outcome = StartOutcome::LoadFailed;
    std::string failure;
    try {
        co_await engine.load();
        outcome = StartOutcome::PairingFailed;
        if (line.pairCode) {
            const std::string code = *line.pairCode;
            const std::string server = line.server.value_or(Engine::defaultServer());
            co_await engine.pair(code, server);
        }
        outcome = StartOutcome::Started;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (outcome != StartOutcome::Started) {
        const std::string what = outcome == StartOutcome::PairingFailed ? "pairing failed: " : "cannot start: ";
        writeLine(std::cerr, what + failure);
    }
    co_return outcome;
}

QCoro::Task<int> runHeadless(EngineLink& link, CommandLine line)
{
    Engine& engine = link.engine();
    HeadlessReport report;
    const QMetaObject::Connection reporting = link.follow(
        &link, [&report](const EngineState& state) { printLines(report.update(state)); });
    // Listened for before the start, so a stop during loading or pairing is
    // not lost: the start's requests end at their deadlines, or the backstop
    // ends the program, and the loop never begins.
    auto stopRequested = std::make_shared<bool>(false);
    onStopRequest([&engine, stopRequested] {
        *stopRequested = true;
        beginStop();
        engine.stop();
    });
    const StartOutcome outcome = co_await startEngine(engine, line);
    if (outcome != StartOutcome::Started) {
        QObject::disconnect(reporting);
        co_return 1;
    }
    if (!*stopRequested) {
        startConsoleCommands(engine);
        co_await engine.run();
    }
    QObject::disconnect(reporting);
    writeLine(std::cout, "stopped");
    co_return 0;
}

} // namespace kamuro::shell
