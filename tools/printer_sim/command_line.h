#pragma once
// printer-sim's command line.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "printer/printer_language.h"
#include "tools/printer_sim/printer_state.h"

namespace kamuro::printer_sim {

struct SimOptions {
    int port = 0; // 0: a free port
    std::optional<std::filesystem::path> portFile;
    PrinterLanguage language = PrinterLanguage::Zpl;
    PrinterState state = PrinterState::Ready;
    std::optional<std::filesystem::path> outDir;
    bool help = false;
};

// The arguments after the program's name. Throws std::invalid_argument with
// a message for the user.
SimOptions parseCommandLine(const std::vector<std::string>& args);

std::string usageText();

} // namespace kamuro::printer_sim
