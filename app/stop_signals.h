#pragma once
// Ends a headless agent cleanly on the system's stop requests: SIGINT and
// SIGTERM on POSIX, Ctrl-C, Ctrl-Break and console close on Windows. The
// callback runs on the main thread's event loop, never inside a signal
// handler.

#include <functional>

namespace kamuro::shell {

// Call once, after the QCoreApplication exists.
void onStopRequest(std::function<void()> callback);

} // namespace kamuro::shell
