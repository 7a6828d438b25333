#pragma once
// Start with the system: switched on once, at the program's first start in
// a data folder; afterwards only the user's own choice changes it. The mark
// that the first start happened is the window's own state ("window.json"),
// kept apart from the engine's.

#include <string>

#include "host/autostart.h"

namespace kamuro::shell {

// The entry this program registers: its product name, this executable and
// "--hidden".
host::AutostartEntry programAutostartEntry();

// Whether the window's state holds the mark; a damaged state file or value
// reads as no mark.
bool autostartWasSet(const std::string& dataDir);

// When the mark is missing: switch autostart on (a failure is ignored, the
// about view shows the real state), then set the mark.
void switchAutostartOnAtFirstStart(const std::string& dataDir);

} // namespace kamuro::shell
