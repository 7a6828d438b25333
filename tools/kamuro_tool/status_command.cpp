// kamuro-tool status: how a printer is, as it says itself, through this
// machine's services: a network printer asked in its language, or a
// spooler printer through the print service. One line: the state in words,
// then what the printer or the service answered, written out.
//
//   kamuro-tool status --tcp HOST[:PORT] [--lang zpl|tspl|ezpl]
//   kamuro-tool status --spooler NAME

#include <iostream>

#include "cli.h"
#include "commands.h"
#include "core/enum_text.h"
#include "core/failure.h"
#include "core/text.h"
#include "host/host_error.h"
#include "host/native_services.h"
#include "printer/printer_status_query.h"
#include "printer/spooler_reasons.h"

namespace kamuro::tool {

namespace {

const char* const kUsage = "kamuro-tool status --tcp HOST[:PORT] [--lang zpl|tspl|ezpl] | --spooler NAME";

PrinterStatus networkStatus(host::HostServices& services, const std::string& address, PrinterLanguage lang)
{
    const auto colon = address.rfind(':');
    const std::string hostName = colon == std::string::npos ? address : address.substr(0, colon);
    const std::string portText = colon == std::string::npos ? "9100" : address.substr(colon + 1);
    if (hostName.empty() || portText.empty() || portText.size() > 5 ||
        portText.find_first_not_of("0123456789") != std::string::npos)
        throw Failure("--tcp needs HOST[:PORT]");
    const int port = std::stoi(portText);
    const StatusQuery query = statusQuery(lang);
    std::string answer;
    try {
        answer = services.tcpQuery(hostName, port, query.bytes,
                                   {query.end.byte, query.end.count, query.end.length, query.end.maxBytes});
    } catch (const host::HostError& failure) {
        return notAnswering(failure.what());
    }
    return statusOfAnswer(lang, answer);
}

PrinterStatus spoolerPrinterStatus(host::HostServices& services, const std::string& name)
{
    host::SpoolerStatus said;
    try {
        said = services.printerStatus(name, std::nullopt);
    } catch (const host::HostError& failure) {
        return notAnswering(failure.what());
    }
    return spoolerStatusOrUnknown(said.state, said.reasons, said.jobState);
}

} // namespace

int statusCommand(const std::vector<std::string>& args)
{
    const Arguments arguments(args, {"--tcp", "--lang", "--spooler"}, {});
    arguments.expectPositional(0, kUsage);
    const std::optional<std::string> tcp = arguments.value("--tcp");
    const std::optional<std::string> spooler = arguments.value("--spooler");
    if (tcp.has_value() == spooler.has_value()) throw Failure(std::string("usage: ") + kUsage);
    const std::optional<PrinterLanguage> lang = enumFromText<PrinterLanguage>(
        arguments.value("--lang").value_or("zpl"));
    if (!lang) throw Failure("--lang is zpl, tspl or ezpl");
    host::NativeServices services;
    const PrinterStatus status = tcp ? networkStatus(services, *tcp, *lang) : spoolerPrinterStatus(services, *spooler);
    std::cout << escapedLine(statusWords(status) + (status.raw.empty() ? "" : " (" + status.raw + ")")) << "\n";
    return 0;
}

} // namespace kamuro::tool
