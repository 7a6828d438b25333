#include "tools/portal_sim/command_line.h"

#include <algorithm>
#include <stdexcept>

#include "tools/sim_support/sim_support.h"

namespace kamuro::portal_sim {

namespace {

bool allDigits(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string codeOf(const std::string& text)
{
    if (text.size() != 6 || !allDigits(text)) throw std::invalid_argument("--code needs six digits");
    return text;
}

// "NAME@PORT": a network printer on 127.0.0.1.
DemoPrinter demoPrinterOf(const std::string& text)
{
    const auto at = text.rfind('@');
    if (at == std::string::npos || at == 0) throw std::invalid_argument("--demo-printer needs NAME@PORT");
    return DemoPrinter{text.substr(0, at), sim_support::portOption(text.substr(at + 1))};
}

} // namespace

SimOptions parseCommandLine(const std::vector<std::string>& args)
{
    SimOptions options;
    sim_support::readOptions(args, options.help, [&options](const std::string& option, const std::string& value) {
        if (option == "--port") {
            options.port = sim_support::portOption(value);
        } else if (option == "--base") {
            options.base = normalizedBase(value);
        } else if (option == "--demo") {
            options.demoDir = std::filesystem::absolute(value).lexically_normal();
        } else if (option == "--code") {
            options.code = codeOf(value);
        } else if (option == "--port-file") {
            options.portFile = value;
        } else if (option == "--demo-printer") {
            options.demoPrinters.push_back(demoPrinterOf(value));
        } else if (option == "--updates") {
            options.updatesDir = std::filesystem::absolute(value).lexically_normal();
        } else {
            throw std::invalid_argument("unknown option: " + option);
        }
    });
    return options;
}

std::string usageText()
{
    return "usage: portal-sim [--port N] [--base /kamuro/app/] [--demo DIR] [--code 123456] [--port-file FILE]\n"
           "                  [--updates DIR] [--demo-printer NAME@PORT ...]\n"
           "  --port N        listen on 127.0.0.1:N (default 0: a free port)\n"
           "  --base PATH     path of the device endpoints (default /kamuro/app/)\n"
           "  --demo DIR      demo: configure each paired device with folders under DIR and send it jobs\n"
           "  --demo-printer NAME@PORT  the demo workshop also has a ZPL network printer on 127.0.0.1:PORT\n"
           "  --code CODE     issue this pairing code at start (six digits)\n"
           "  --port-file F   write the port number into F once listening\n"
           "  --updates DIR   serve DIR/latest.json and the installers in DIR under BASE download/cex/\n"
           "admin interface: http://127.0.0.1:PORT/admin/ (see tools/portal_sim/README.md)\n";
}

std::string normalizedBase(const std::string& base)
{
    std::string normalized = base;
    if (normalized.empty() || normalized.front() != '/') normalized.insert(normalized.begin(), '/');
    if (normalized.back() != '/') normalized += '/';
    return normalized;
}

} // namespace kamuro::portal_sim
