// kamuro-cex-agent: the workshop agent without window or tray, as
// `kamuro-cex --headless` runs it (and the systemd user service). It links
// Qt Core and Qt Network only, never the window libraries.

#include <iostream>

#include "app/command_line.h"
#include "app/run_agent.h"
#include "core/line_writer.h"
#include "host/heap.h"
#include "host/process.h"

int main(int argc, char** argv)
{
    using namespace kamuro;
    host::tuneHeapForLongRuns();
    const shell::CommandLine line = shell::parseCommandLine(host::programArguments(argc, argv));
    if (line.selfTest || line.updateStep) {
        std::cerr << "kamuro-cex-agent: the self-test and the update are kamuro-cex's: kamuro-cex --selftest"
                  << std::endl;
        return 2;
    }
    try {
        return shell::runAgent(argc, argv, line);
    } catch (const std::exception& failure) {
        // No data folder can be named or made.
        writeLine(std::cerr, std::string("cannot start: ") + failure.what());
        return 1;
    }
}
