#pragma once
// The control channel: one command a line, so a test or a person can change
// the printer while it runs. See README.md beside this file.

#include <string>
#include <string_view>

#include "tools/printer_sim/printer_sim.h"

namespace kamuro::printer_sim {

// Acts on one line and returns the reply line. Throws std::invalid_argument
// with a message for a line it does not understand. "quit" is the program's
// own and not handled here.
std::string applyControlLine(PrinterSim& sim, std::string_view line);

} // namespace kamuro::printer_sim
