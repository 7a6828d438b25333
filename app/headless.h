#pragma once
// The agent without window or tray: loads the engine, pairs when asked,
// runs the poll loop and prints what happens, until a stop request.

#include <QCoro/QCoroTask>

#include "app/command_line.h"
#include "engine/engine.h"
#include "engine/engine_link.h"

namespace kamuro::shell {

enum class StartOutcome { Started, LoadFailed, PairingFailed };

// Loads the engine's state, then pairs when the command line asks for it.
// A failure is printed on stderr ("cannot start: …", "pairing failed: …").
// After a failed load the engine must not run: its first save would replace
// state it never read.
QCoro::Task<StartOutcome> startEngine(Engine& engine, CommandLine line);

// Completes with the process's exit code: 0 after a stop request, 1 when
// loading or the requested pairing failed (the message on stderr). Prints
// what the engine behind `link` publishes until then.
QCoro::Task<int> runHeadless(EngineLink& link, CommandLine line);

} // namespace kamuro::shell
