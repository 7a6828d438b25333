#pragma once
// How the host services meet the process-wide stop request
// (core/stop_request.h): whatever waits on the machine — a printer reading
// slowly, a print server, a file being hashed — looks at it between short
// waits and ends with kStopped instead of holding the exit.

#include <chrono>

#include "core/stop_request.h"

namespace kamuro::host {

using kamuro::clearStopRequest;
using kamuro::requestStop;
using kamuro::stopRequested;

// The failure text of a host call cut short by the stop request; the job it
// served is settled at the next start, as after a crash.
inline constexpr const char* kStopped = "Остановлено: программа закрывается";

// The longest single wait a service makes before it looks at the request
// again: a stop is seen within this time.
inline constexpr std::chrono::milliseconds kStopCheckInterval{200};

} // namespace kamuro::host
