#include "tools/printer_sim/command_line.h"

#include <stdexcept>

#include "tools/sim_support/sim_support.h"

namespace kamuro::printer_sim {

namespace {

template <typename Enum>
Enum wordOf(const std::string& option, const std::string& text)
{
    if (const auto value = enumFromText<Enum>(text)) return *value;
    throw std::invalid_argument(option + ": unknown value " + text);
}

} // namespace

SimOptions parseCommandLine(const std::vector<std::string>& args)
{
    SimOptions options;
    sim_support::readOptions(args, options.help, [&options](const std::string& option, const std::string& value) {
        if (option == "--port")
            options.port = sim_support::portOption(value);
        else if (option == "--port-file")
            options.portFile = value;
        else if (option == "--language")
            options.language = wordOf<PrinterLanguage>(option, value);
        else if (option == "--state")
            options.state = wordOf<PrinterState>(option, value);
        else if (option == "--out")
            options.outDir = std::filesystem::absolute(value).lexically_normal();
        else
            throw std::invalid_argument("unknown option: " + option);
    });
    return options;
}

std::string usageText()
{
    return "usage: printer-sim [--port N] [--port-file FILE] [--language zpl|tspl|ezpl] [--state STATE] [--out DIR]\n"
           "  --port N         listen on 127.0.0.1:N (default 0: a free port)\n"
           "  --port-file F    write the port number into F once listening\n"
           "  --language L     the language whose status queries it answers (default zpl)\n"
           "  --state S        ready, paper-out, head-open, paused, ribbon-out, jam or silent (default ready)\n"
           "  --out DIR        store each connection's bytes as DIR/connection-NNN.<language>\n"
           "control lines on standard input: state S | fail-after N [S] [stop|close] | show | quit\n";
}

} // namespace kamuro::printer_sim
