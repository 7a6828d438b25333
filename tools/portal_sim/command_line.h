#pragma once
// portal-sim's command line.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/portal_sim/demo_content.h"

namespace kamuro::portal_sim {

struct SimOptions {
    int port = 0; // 0: a free port
    std::string base = "/kamuro/app/";
    std::optional<std::filesystem::path> demoDir;
    std::optional<std::string> code; // six digits
    std::optional<std::filesystem::path> portFile;
    std::optional<std::filesystem::path> updatesDir; // served under {base}download/cex/
    // --demo-printer NAME@PORT: network printers (ZPL, on 127.0.0.1) the demo
    // workshop has beside its folders, such as the stand-in printer-sim.
    std::vector<DemoPrinter> demoPrinters;
    bool help = false;
};

// The arguments after the program's name. Throws std::invalid_argument with
// a message for the user.
SimOptions parseCommandLine(const std::vector<std::string>& args);

std::string usageText();

// The base path with one "/" in front and one at the end: "kamuro/app" ->
// "/kamuro/app/".
std::string normalizedBase(const std::string& base);

} // namespace kamuro::portal_sim
