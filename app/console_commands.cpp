#include "app/console_commands.h"

#include <iostream>
#include <thread>

#include <QCoreApplication>
#include <QMetaObject>

#include "core/line_writer.h"
#include "core/text.h"

namespace kamuro::shell {

namespace {

void say(const std::string& line) { writeLine(std::cout, line); }

// Runs one engine operation and prints how it ended.
template <typename Operation>
QCoro::Task<> report(std::string label, Operation operation)
{
    std::string outcome = "ok";
    try {
        co_await operation();
    } catch (const std::exception& failure) {
        outcome = std::string("failed: ") + failure.what();
    }
    say(label + ": " + outcome);
}

QCoro::Task<> scan(Engine& engine, std::string text)
{
    std::string line;
    try {
        const ScanResult result = co_await engine.scan(text);
        line = std::string("scan ") + (result.ok ? "ok" : "bad") + (result.queued ? " (queued)" : "") + ": " +
               result.text;
    } catch (const std::exception& failure) {
        line = std::string("scan failed: ") + failure.what();
    }
    say(line);
}

// The printer's state in words; "—" for a kind that has none (a folder, a
// PDF). What it answered goes with it, written out, for support.
QCoro::Task<> status(Engine& engine, std::string printerId)
{
    std::string line = "status " + printerId + ": ";
    try {
        const std::optional<PrinterStatus> status = co_await engine.printerStatus(printerId);
        line += status ? statusWords(*status) : "—";
        if (status && !status->raw.empty()) line += " (" + status->raw + ")";
    } catch (const std::exception& failure) {
        line += std::string("failed: ") + failure.what();
    }
    say(line);
}

} // namespace

void runConsoleCommand(Engine& engine, const std::string& input)
{
    const std::string line = trimText(input);
    const auto space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string argument = space == std::string::npos ? std::string() : trimText(line.substr(space + 1));
    if (command.empty()) return;
    if (command == "scan" && !argument.empty()) {
        scan(engine, argument);
    } else if (command == "keep" && !argument.empty()) {
        report("keep " + argument, [&engine, argument] { return engine.keep(argument); });
    } else if (command == "replace" && !argument.empty()) {
        report("replace " + argument, [&engine, argument] { return engine.replace(argument); });
    } else if (command == "repeat" && !argument.empty()) {
        report("repeat " + argument, [&engine, argument] { return engine.repeat(argument); });
    } else if (command == "status" && !argument.empty()) {
        status(engine, argument);
    } else if (command == "unpair") {
        report("unpair", [&engine] { return engine.unlink(false); });
    } else {
        say("unknown command: " + line + " (scan TEXT, keep ID, replace ID, repeat ID, status PRINTER, unpair)");
    }
}

void startConsoleCommands(Engine& engine)
{
    // A blocking read on a thread of its own: portable, and the event loop
    // never waits on the console. The thread ends with standard input.
    std::thread([&engine] {
        std::string line;
        while (std::getline(std::cin, line)) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [&engine, line] { runConsoleCommand(engine, line); },
                Qt::QueuedConnection);
        }
    }).detach();
}

} // namespace kamuro::shell
