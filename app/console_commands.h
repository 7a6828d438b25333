#pragma once
// What a person (or a script) at a headless agent's console can ask, one
// command per line on standard input:
//   scan TEXT     a station scan, as the scanner view sends it
//   keep ID       keep the workshop's files of a job that met foreign files
//   replace ID    allow those files and ask the portal to send the job again
//   repeat ID     ask the portal to send a job again
//   status PRINTER  how the configured printer PRINTER is, as it says itself
//   unpair        forget the pairing
// Each answers with one line on standard output.

#include <string>

#include "engine/engine.h"

namespace kamuro::shell {

// Starts reading standard input on a thread of its own; each line is carried
// out on the main thread's event loop. Call once, after the engine exists.
void startConsoleCommands(Engine& engine);

// Carries out one command line; the answer is printed when it completes.
void runConsoleCommand(Engine& engine, const std::string& line);

} // namespace kamuro::shell
