// portal-sim: the stand-in portal on 127.0.0.1 for development, demos and
// end-to-end tests. See README.md beside this file.

#include <csignal>
#include <fstream>
#include <iostream>
#include <memory>

#include "tools/portal_sim/command_line.h"
#include "tools/portal_sim/demo.h"
#include "tools/portal_sim/event_printer.h"
#include "tools/portal_sim/portal.h"
#include "tools/portal_sim/portal_server.h"
#include "tools/sim_support/sim_support.h"

using namespace kamuro::portal_sim;
using namespace kamuro::sim_support;

namespace {

void issueCode(Portal& portal, const std::optional<std::string>& code, EventPrinter& printer)
{
    const Json body = code ? Json{{"code", *code}} : Json::object();
    printer.line("pairing code: " + portal.createCode(body).at("code").get<std::string>());
}

int run(const SimOptions& options)
{
    const sigset_t signals = blockStopSignals();

    Portal portal(PortalOptions{options.base});
    EventPrinter printer(std::cout);
    std::unique_ptr<Demo> demo;
    if (options.demoDir) demo = std::make_unique<Demo>(portal, *options.demoDir, printer, options.demoPrinters);
    portal.setListener([&printer, demoPtr = demo.get()](const PortalEvent& event) {
        printer.print(event);
        if (demoPtr) demoPtr->onEvent(event);
    });

    PortalServer server(portal, options.updatesDir);
    const int port = server.start(options.port);
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + options.base;
    if (demo) demo->prepare(url);
    if (options.portFile) writePortFile(*options.portFile, port);
    printer.line("portal-sim listening on " + url);
    if (demo || options.code) issueCode(portal, options.code, printer);

    waitForStopSignal(signals);
    printer.line("portal-sim stopping");
    server.stop();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    SimOptions options;
    try {
        options = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& fault) {
        std::cerr << "portal-sim: " << fault.what() << "\n" << usageText();
        return 2;
    }
    if (options.help) {
        std::cout << usageText();
        return 0;
    }
    try {
        return run(options);
    } catch (const std::exception& fault) {
        std::cerr << "portal-sim: " << fault.what() << "\n";
        return 1;
    }
}
