// kamuro-cups-step: one call of the CUPS client library for the agent (see
// host/cups_step.h). It reads its request from standard input, answers one
// line on standard output and exits; it has no other way in or out, and the
// agent ends it at the command's deadline or on a stop.

#include "host/cups_step.h"
#include "host/host_error.h"
#include "host/spooler_cups.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

namespace {

using namespace kamuro::host;

// The head line, without its newline.
std::string readHead()
{
    std::string line;
    for (int c = std::getchar(); c != '\n'; c = std::getchar()) {
        if (c == EOF) throw std::invalid_argument("the request ends before its head line does");
        if (line.size() == kCupsStepHeadLimit) throw std::invalid_argument("the request's head line is too long");
        line.push_back(static_cast<char>(c));
    }
    return line;
}

std::string readDocument(std::size_t length)
{
    std::string bytes(length, '\0');
    if (std::fread(bytes.data(), 1, length, stdin) != length)
        throw std::invalid_argument("the request ends before its " + std::to_string(length) + " bytes do");
    return bytes;
}

std::string answer()
{
    const CupsStepRequest request = parseCupsStepHead(readHead());
    try {
        if (request.op == CupsStepRequest::Op::List) return cupsStepPrinters(listPrintersCups(request.limit));
        if (request.op == CupsStepRequest::Op::Status)
            return cupsStepStatus(printerStatusCups(request.printer, request.job, request.limit));
        const std::string bytes = readDocument(request.bytes);
        return cupsStepDocument(printRawCups(request.printer, bytes, request.title, request.limit));
    } catch (const HostError& failure) {
        return cupsStepError(failure.what());
    }
}

} // namespace

int main()
{
    try {
        const std::string line = answer();
        std::fwrite(line.data(), 1, line.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const std::exception& failure) {
        // Not a request of the agent's: said where a person running the
        // program by hand sees it.
        std::fprintf(stderr, "kamuro-cups-step: %s\n", failure.what());
        return 2;
    }
}
