#pragma once
// A stop always stops. Once the program is asked to stop, the host services
// end their waits (host/stop_request.h) and the event loop winds down; a call
// the operating system never returns from (a print server that swallowed the
// connection inside its library, a disk that hangs) must not hold the exit.
// The backstop ends the process after kExitBackstop however far the orderly
// stop got. Every state file is replaced whole, so the disk is consistent at
// any instant; a job under way is settled at the next start.

#include <chrono>

namespace kamuro::shell {

inline constexpr std::chrono::milliseconds kExitBackstop{4000};

// What the backstop writes on standard error when it ends the program.
inline constexpr const char* kBackstopLine =
    "stop: a call on the machine did not end in time; the program ends without it";

// Asks the host services to stop and arms the backstop; later calls do nothing more.
void beginStop();

} // namespace kamuro::shell
