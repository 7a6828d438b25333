#include "app/command_line.h"

#include "app/update/update_step.h"

namespace kamuro::shell {

CommandLine parseCommandLine(const std::vector<std::string>& arguments)
{
    CommandLine line;
    // The diagnostic mode is recognised only as the first argument.
    if (!arguments.empty() && arguments[0] == "--selftest") {
        line.selfTest = true;
        if (arguments.size() > 1) line.selfTestDir = arguments[1];
        return line;
    }
    // Started by the program itself; it takes its request on standard input.
    if (!arguments.empty() && arguments[0] == update::kUpdateStepArgument) {
        line.updateStep = true;
        return line;
    }
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--hidden") {
            line.hidden = true;
        } else if (argument == "--headless") {
            line.headless = true;
        } else if (argument == "--simulate") {
            line.simulate = true;
        } else if (argument == "--pair" && hasValue) {
            line.pairCode = arguments[++i];
        } else if (argument == "--server" && hasValue) {
            line.server = arguments[++i];
        } else {
            line.unknown.push_back(argument);
        }
    }
    return line;
}

} // namespace kamuro::shell
