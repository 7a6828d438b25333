#pragma once
// Outside programs the tests take as oracles (zbarimg, qpdf, poppler's
// tools). They are Linux programs: a test built for Windows runs under
// Wine, which cannot start them, so there they count as not installed and
// the checks that need them skip.

#include <string>

namespace kamuro::test {

bool haveProgram(const std::string& name);

struct ProgramOutput {
    int status = -1;  // the exit code; -1 when the program did not end normally
    std::string text; // standard output, with standard error when the command joins them
};

// Runs `command` through the shell and collects what it writes on standard output.
ProgramOutput runProgram(const std::string& command);

// Writes `contents` to a temporary file of its own ending in `extension`,
// runs `command` + " '" + its path + "'" (standard error dropped), removes
// the file and gives the output without a final newline: how the symbol
// readers are asked about an image.
std::string runOnTemporaryFile(const std::string& contents, const std::string& extension, const std::string& command);

} // namespace kamuro::test
