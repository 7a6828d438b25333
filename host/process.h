#pragma once
// Starting the desktop's programs (the opener) without a shell, and the
// path of this program itself.

#include <string>

namespace kamuro::host {

// Starts `program` (a full path started as it is, or a name looked up on
// PATH; no shell) with `argument` as its one argument and does not wait for it. Throws HostError with the system's text
// when the program cannot be started.
void startDetached(const char* program, const std::string& argument);

// The absolute path of this program's executable file, as UTF-8. Throws
// HostError with the system's text when it cannot be read.
std::string currentExecutable();

} // namespace kamuro::host
