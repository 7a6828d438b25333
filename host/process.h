#pragma once
// Starting the desktop's programs (the opener) without a shell.

#include <string>

namespace kamuro::host {

// Starts `program` (looked up on PATH, no shell) with `argument` as its one
// argument and does not wait for it. Throws HostError with the system's text
// when the program cannot be started.
void startDetached(const char* program, const std::string& argument);

} // namespace kamuro::host
