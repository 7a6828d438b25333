// printer-sim: a label printer on 127.0.0.1 for development, demos and
// tests. See README.md beside this file.

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include <unistd.h>

#include "tools/printer_sim/command_line.h"
#include "tools/printer_sim/control_line.h"
#include "tools/printer_sim/printer_sim.h"
#include "tools/sim_support/sim_support.h"

using namespace kamuro;
using namespace kamuro::printer_sim;
using namespace kamuro::sim_support;

namespace {

std::mutex g_outputMutex;

void printLine(const std::string& line)
{
    const std::lock_guard lock(g_outputMutex);
    std::cout << line << std::endl;
}

// Standard input may end at once (a script's </dev/null): the printer then
// keeps serving until a signal.
void readControlLines(PrinterSim& sim)
{
    for (std::string line; std::getline(std::cin, line);) {
        if (line == "quit") {
            kill(getpid(), SIGTERM);
            return;
        }
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        try {
            printLine(applyControlLine(sim, line));
        } catch (const std::invalid_argument& error) {
            printLine(std::string("error: ") + error.what());
        }
    }
}

int run(const SimOptions& options)
{
    const sigset_t signals = blockStopSignals();

    PrinterSim sim(options.language, options.state, options.outDir);
    sim.setEventSink(printLine);
    const int port = sim.start(options.port);
    if (options.portFile) writePortFile(*options.portFile, port);
    printLine("printer-sim (" + std::string(enumText(options.language)) + ", " + std::string(enumText(options.state)) +
              ") listening on 127.0.0.1:" + std::to_string(port));

    // The control reader may be blocked in a read of standard input: the
    // process ends from here instead of waiting for it.
    std::thread control([&sim] { readControlLines(sim); });
    control.detach();
    waitForStopSignal(signals);
    printLine("printer-sim stopping");
    sim.stop();
    std::cout.flush();
    std::_Exit(0);
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const SimOptions options = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        if (options.help) {
            std::cout << usageText();
            return 0;
        }
        return run(options);
    } catch (const std::invalid_argument& error) {
        std::cerr << "printer-sim: " << error.what() << "\n" << usageText();
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "printer-sim: " << error.what() << "\n";
        return 1;
    }
}
