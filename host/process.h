#pragma once
// Starting the desktop's programs (the opener) without a shell, and the
// path of this program itself.

#include <string>
#include <vector>

namespace kamuro::host {

// Starts `program` (a full path started as it is, or a name looked up on
// PATH; no shell) with `argument` as its one argument and does not wait for it. Throws HostError with the system's text
// when the program cannot be started.
void startDetached(const char* program, const std::string& argument);

// The program's arguments after its own name, as UTF-8. Windows gives
// main() its argv in the ANSI code page, which cannot hold every name
// (a Cyrillic folder), so there the wide command line is split instead.
std::vector<std::string> programArguments(int argc, char** argv);

// The absolute path of this program's executable file, as UTF-8. Throws
// HostError with the system's text when it cannot be read.
std::string currentExecutable();

} // namespace kamuro::host
