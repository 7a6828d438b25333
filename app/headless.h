#pragma once
// The agent without window or tray: loads the engine, pairs when asked,
// runs the poll loop and prints what happens, until a stop request.

#include <QCoro/QCoroTask>

#include "engine/engine.h"
#include "app/command_line.h"

namespace kamuro::shell {

// Completes with the process's exit code: 0 after a stop request, 1 when
// loading or the requested pairing failed (the message on stderr).
QCoro::Task<int> runHeadless(Engine& engine, CommandLine line);

} // namespace kamuro::shell
