#pragma once
// The agent without window or tray, run in this process: the data folder's
// one-copy guard, the machine's services, the engine and the headless loop,
// until a stop request. Both programs run it: kamuro-cex-agent always, and
// kamuro-cex --headless where it cannot hand over to kamuro-cex-agent.

#include "app/command_line.h"

namespace kamuro::shell {

// The agent's own program, installed beside kamuro-cex.
inline constexpr const char* kAgentProgram = "kamuro-cex-agent";

// Makes the QCoreApplication itself; answers the process's exit code.
// Arguments it does not know are named on stderr and otherwise ignored.
int runAgent(int argc, char** argv, const CommandLine& line);

} // namespace kamuro::shell
