#pragma once
// The bytes a printer in a given state sends back for a status query, laid
// out as each language's programming manual gives them.

#include <string>

#include "tools/printer_sim/printer_state.h"
#include "tools/printer_sim/status_query.h"

namespace kamuro::printer_sim {

// The answer to `query` in `state`; empty for `Silent`.
std::string statusAnswer(StatusQuery query, PrinterState state);

} // namespace kamuro::printer_sim
