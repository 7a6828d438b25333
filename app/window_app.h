#pragma once
// The program with its window: one copy per data folder, the hidden main
// window with the engine's screens, the tray icon, autostart at the first
// start and the update timers. Runs until the tray's "quit".

#include "app/command_line.h"

namespace kamuro::shell {

// The process's exit code.
int runWindowed(int argc, char** argv, const CommandLine& line);

} // namespace kamuro::shell
