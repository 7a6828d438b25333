#pragma once
// What the stand-in programs (portal-sim, printer-sim) share as processes:
// ending on a signal, the port file a script waits for, and their command
// lines' "--option value" shape.

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace kamuro::sim_support {

// Blocks SIGINT and SIGTERM in the calling thread and in the threads it
// starts afterwards (they inherit the mask), so waitForStopSignal() receives
// them. Call before starting any thread.
sigset_t blockStopSignals();
void waitForStopSignal(const sigset_t& signals);

// Writes the port under another name and renames it, so a script that waits
// for the file never reads it half written.
void writePortFile(const std::filesystem::path& file, int port);

// The value of --port: 0...65535. Throws std::invalid_argument.
int portOption(const std::string& text);

// Walks `args` as "-h"/"--help" and "--option value" pairs, handing each pair
// to `take`. Throws std::invalid_argument for an option without its value.
void readOptions(const std::vector<std::string>& args, bool& help,
                 const std::function<void(const std::string& option, const std::string& value)>& take);

} // namespace kamuro::sim_support
