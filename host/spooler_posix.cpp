// Printer output through CUPS. The steps mirror the spooler transport:
// open the printer (look the queue up by its exact name), start a document
// (Create-Job, then Send-Document as raw data), write all bytes, end the
// document, answer "RAW". CUPS's last error text stands where the system's
// error text is reported.

#include "host/spooler.h"

#include "host/host_error.h"
#include "host/system_names.h"

#include <algorithm>
#include <cstddef>
#include <string>

#include <cups/cups.h>

namespace kamuro::host {

namespace {

// Send-Document data goes out in pieces of this size, so that a failing
// write can tell how many bytes the scheduler took.
constexpr std::size_t kWriteChunkBytes = 64 * 1024;

bool isFailure(ipp_status_t status)
{
    return status > IPP_STATUS_OK_CONFLICTING;
}

std::string lastCupsError()
{
    const char* text = cupsLastErrorString();
    if (text && *text)
        return text;
    return ippErrorString(cupsLastError());
}

// CUPS answers "service unavailable" when no scheduler takes the
// connection; its error text is then that of the failed socket call ("Bad
// file descriptor"), which names neither the service nor where it was
// looked for.
bool schedulerMissing()
{
    return cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
}

// Where CUPS looks for its scheduler: a socket file, or a host and port.
std::string schedulerAddress()
{
    const char* server = cupsServer();
    if (!server || !*server) return "?";
    if (*server == '/') return server;
    return std::string(server) + ":" + std::to_string(ippPort());
}

[[noreturn]] void failSchedulerMissing()
{
    const std::string error = lastCupsError();
    throw HostError(std::string(kPrintServiceDown) + "no scheduler answers at " + schedulerAddress() + " (" + error +
                    ")");
}

// A name CUPS cannot find may be missing only because no scheduler runs;
// asking for the list tells the two apart.
[[noreturn]] void failNotFound(const std::string& printer, const std::string& error)
{
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    cupsFreeDests(count, dests);
    if (count == 0 && schedulerMissing()) failSchedulerMissing();
    throw HostError("принтер «" + printer + "» не найден: " + error);
}

// Step 1: the printer must be known to CUPS (a queue of the scheduler, or a
// printer CUPS finds on the network) under the name as given. Only a null
// name means "the default printer" to CUPS; an empty one is looked up as it
// is and is not found. CUPS would read a name only up to a NUL, so a name
// holding one is not looked up at all.
void openPrinter(const std::string& printer)
{
    refuseNulInName(printer);
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, printer.c_str(), nullptr);
    if (!dest)
        failNotFound(printer, lastCupsError());
    cupsFreeDests(1, dest);
}

} // namespace

std::vector<std::string> listPrintersService()
{
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    if (count == 0) {
        const ipp_status_t status = cupsLastError();
        // "No destinations added." is the scheduler's answer for no printers.
        if (schedulerMissing())
            failSchedulerMissing();
        if (isFailure(status) && status != IPP_STATUS_ERROR_NOT_FOUND)
            throw HostError(lastCupsError());
        return {};
    }

    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (dests[i].name && *dests[i].name)
            names.emplace_back(dests[i].name);
    }
    cupsFreeDests(count, dests);

    // Instances ("name/instance") come back as extra entries of one name.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::string printRawService(const std::string& printer, std::string_view bytes,
                            const std::string& title)
{
    openPrinter(printer);

    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, printer.c_str(), title.c_str(), 0, nullptr);
    if (job <= 0)
        throw HostError("StartDocPrinter: " + lastCupsError());

    // A job that did not receive its whole document is cancelled, so that it
    // does not wait in the queue for data that never comes. The text of the
    // failure is taken before, as cancelling sets CUPS's last error anew.
    const auto abandonJob = [&](const std::string& message) {
        cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.c_str(), job, 0);
        throw HostError(message);
    };

    if (cupsStartDocument(CUPS_HTTP_DEFAULT, printer.c_str(), job, title.c_str(), CUPS_FORMAT_RAW,
                          1) != HTTP_STATUS_CONTINUE) {
        const std::string error = lastCupsError();
        cupsFinishDocument(CUPS_HTTP_DEFAULT, printer.c_str());
        abandonJob("StartDocPrinter: " + error);
    }

    std::size_t written = 0;
    while (written < bytes.size()) {
        const std::size_t piece = std::min(kWriteChunkBytes, bytes.size() - written);
        if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data() + written, piece) !=
            HTTP_STATUS_CONTINUE)
            break;
        written += piece;
    }

    // The document is ended whatever the write did.
    const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, printer.c_str());
    if (written != bytes.size())
        abandonJob("WritePrinter: " + std::to_string(written) + " of " +
                   std::to_string(bytes.size()) + " bytes");
    if (isFailure(finished))
        abandonJob("StartDocPrinter: " + lastCupsError());

    return std::string(kRawDataType);
}

} // namespace kamuro::host
