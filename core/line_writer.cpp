#include "core/line_writer.h"

#include "core/text.h"

namespace kamuro {

void writeLine(std::ostream& out, std::string_view line)
{
    // Flushed line by line: scripts and tests read these as they happen.
    out << escapedLine(line) << std::endl;
}

} // namespace kamuro
