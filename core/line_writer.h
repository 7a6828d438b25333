#pragma once
// Where every line the program prints or logs is made: on standard output
// (the headless report, console answers) and on standard error (the log).
// Texts from outside (job ids and titles, printer and host messages) travel
// in these lines, so each is written escaped (escapedLine) and flushed
// whole: one call, one line, whatever the text holds.

#include <ostream>
#include <string_view>

namespace kamuro {

void writeLine(std::ostream& out, std::string_view line);

} // namespace kamuro
