#pragma once
// The program's command line.

#include <optional>
#include <string>
#include <vector>

namespace kamuro::shell {

struct CommandLine {
    bool selfTest = false;                  // "--selftest" as the first argument
    std::optional<std::string> selfTestDir; // the argument after it
    bool updateStep = false;                // "--update-step" as the first argument: the
                                            // update's network step (update_step.h), no window
    bool hidden = false;                    // "--hidden" anywhere
    bool headless = false;                  // "--headless": engine only, no window or tray
    bool simulate = false;                  // "--simulate": the simulated host
    std::optional<std::string> pairCode;    // "--pair CODE": pair at start
    std::optional<std::string> server;      // "--server URL": the portal for --pair
    std::vector<std::string> unknown;       // anything else, reported and ignored
};

// `arguments` excludes the program's path. "--pair" and "--server" take the
// next argument as their value (a missing value is reported as unknown).
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

} // namespace kamuro::shell
