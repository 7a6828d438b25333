// Printer output through CUPS, run by the print step program (the agent
// itself never loads the CUPS client: see host/cups_step.h). The steps
// mirror the spooler transport: open the printer (look the queue up by its exact name), start a document
// (Create-Job, then Send-Document as raw data), write all bytes, end the
// document, answer "RAW". CUPS's last error text stands where the system's
// error text is reported.
//
// Every command talks to the scheduler over a connection of its own whose
// waits end: libcups asks keepWaiting whenever kStopCheckInterval passes
// without an answer, and it gives up at the command's deadline or on the
// stop request. A print server that accepts and never answers therefore
// costs one deadline, never the program's exit. (In the step program the
// stop request is never set: the agent ends the step itself.)

#include "host/spooler_cups.h"

#include "host/cups_step.h"
#include "host/host_error.h"
#include "host/spooler.h"
#include "host/stop_request.h"
#include "host/system_names.h"
#include "host/transfer_deadline.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>

#include <cups/cups.h>

namespace kamuro::host {

namespace {

using Clock = std::chrono::steady_clock;

// Send-Document data goes out in pieces of this size, so that a failing
// write can tell how many bytes the scheduler took.
constexpr std::size_t kWriteChunkBytes = 64 * 1024;

// A local scheduler answers in milliseconds; a connection attempt that
// takes longer is not one. (libcups also waits up to 1 s for an early answer
// after sending each request without asking keepWaiting, so a stop is seen
// within about 1.2 s here.)
constexpr std::chrono::milliseconds kConnectLimit{3000};

bool isFailure(ipp_status_t status) { return status > IPP_STATUS_OK_CONFLICTING; }

std::string lastCupsError()
{
    const char* text = cupsLastErrorString();
    if (text && *text) return text;
    return ippErrorString(cupsLastError());
}

// Where CUPS looks for its scheduler: a socket file, or a host and port.
std::string schedulerAddress()
{
    const char* server = cupsServer();
    if (!server || !*server) return "?";
    if (*server == '/') return server;
    return std::string(server) + ":" + std::to_string(ippPort());
}

// No scheduler took the connection. The socket call's own text ("Connection
// refused", "No such file or directory") names neither the service nor where
// it was looked for, so both are said first.
[[noreturn]] void failSchedulerMissing(const std::string& error)
{
    throw HostError(std::string(kPrintServiceDown) + "no scheduler answers at " + schedulerAddress() + " (" + error +
                    ")");
}

// One command's connection to the scheduler, with the command's deadline.
class Scheduler {
public:
    explicit Scheduler(std::chrono::milliseconds limit) : m_limit(limit), m_deadline(Clock::now() + limit)
    {
        if (stopRequested()) throw StoppedError();
        errno = 0;
        const int connectMs = static_cast<int>(std::min(limit, kConnectLimit).count());
        m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, connectMs, nullptr);
        if (!m_http) failSchedulerMissing(errno != 0 ? std::strerror(errno) : lastCupsError());
        httpSetTimeout(m_http, std::chrono::duration<double>(kStopCheckInterval).count(), &Scheduler::keepWaiting,
                       this);
    }
    ~Scheduler() { httpClose(m_http); }
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    http_t* http() const { return m_http; }

    // After every call: when it ended because a wait was given up, that is
    // the failure, whatever CUPS made of it.
    void failIfGaveUp() const
    {
        if (!m_gaveUp) return;
        if (stopRequested()) throw StoppedError();
        throw HostError(printServiceSilent(m_limit, schedulerAddress()));
    }

private:
    // libcups: 1 waits on, 0 gives up the call. A command may make several
    // requests inside one libcups call (the list asks for the printers and
    // then for the default); once given up, each of them is given up after
    // a millisecond instead of another full interval.
    static int keepWaiting(http_t* http, void* context)
    {
        auto* self = static_cast<Scheduler*>(context);
        if (stopRequested() || Clock::now() >= self->m_deadline) {
            if (!self->m_gaveUp.exchange(true)) httpSetTimeout(http, 0.001, &Scheduler::keepWaiting, self);
            return 0;
        }
        return 1;
    }

    std::chrono::milliseconds m_limit;
    Clock::time_point m_deadline;
    http_t* m_http = nullptr;
    std::atomic<bool> m_gaveUp{false};
};

// Step 1: the printer must be a queue of the scheduler (a printer or a
// class) under the name as given. Only a null name means "the default
// printer" to CUPS; an empty one is looked up as it is and is not found.
// CUPS would read a name only up to a NUL, so a name holding one is not
// looked up at all. Asked directly (Get-Printer-Attributes) on the command's
// own connection: libcups's own look-up falls back to a search of the
// network on the default connection, which has no deadline.
void openPrinter(const Scheduler& scheduler, const std::string& printer)
{
    refuseNulInName(printer);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     printer.c_str());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    ipp_t* answer = cupsDoRequest(scheduler.http(), request, "/"); // frees the request
    ippDelete(answer);
    scheduler.failIfGaveUp();
    if (!answer || isFailure(cupsLastError()))
        throw HostError("принтер «" + printer + "» не найден: " + lastCupsError());
}

// Ends the document and cancels a job that did not receive it whole, so
// that it does not wait in the queue for data that never comes. The text of
// the failure is taken before, as cancelling sets CUPS's last error anew.
class JobWriter {
public:
    JobWriter(const Scheduler& scheduler, const std::string& printer, int job)
        : m_scheduler(scheduler), m_printer(printer), m_job(job)
    {
    }

    [[noreturn]] void abandon(const std::string& message) const
    {
        cupsCancelJob2(m_scheduler.http(), m_printer.c_str(), m_job, 0);
        m_scheduler.failIfGaveUp();
        if (stopRequested()) throw StoppedError();
        throw HostError(message);
    }

    void start(const std::string& title) const
    {
        if (cupsStartDocument(m_scheduler.http(), m_printer.c_str(), m_job, title.c_str(), CUPS_FORMAT_RAW, 1) ==
            HTTP_STATUS_CONTINUE)
            return;
        const std::string error = lastCupsError();
        cupsFinishDocument(m_scheduler.http(), m_printer.c_str());
        abandon("StartDocPrinter: " + error);
    }

    // The bytes the scheduler took, in pieces, until one is refused.
    std::size_t write(std::string_view bytes) const
    {
        std::size_t written = 0;
        while (written < bytes.size() && !stopRequested()) {
            const std::size_t piece = std::min(kWriteChunkBytes, bytes.size() - written);
            if (cupsWriteRequestData(m_scheduler.http(), bytes.data() + written, piece) != HTTP_STATUS_CONTINUE) break;
            written += piece;
        }
        return written;
    }

    void finish(std::size_t written, std::size_t length) const
    {
        // The document is ended whatever the write did.
        const ipp_status_t finished = cupsFinishDocument(m_scheduler.http(), m_printer.c_str());
        if (written != length)
            abandon("WritePrinter: " + std::to_string(written) + " of " + std::to_string(length) + " bytes");
        if (isFailure(finished)) abandon("StartDocPrinter: " + lastCupsError());
        m_scheduler.failIfGaveUp();
    }

private:
    const Scheduler& m_scheduler;
    const std::string& m_printer;
    int m_job;
};

} // namespace

std::vector<std::string> listPrintersCups(std::chrono::milliseconds limit)
{
    // One CUPS-Get-Printers request (printers and classes) on the command's
    // connection: libcups's own list makes several requests and looks for
    // printers on the network besides, each with waits of its own.
    const Scheduler scheduler(limit);
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    ipp_t* answer = cupsDoRequest(scheduler.http(), request, "/"); // frees the request
    scheduler.failIfGaveUp();
    const ipp_status_t status = cupsLastError();
    // "No destinations added." (not found) is the scheduler's answer for no printers.
    if (!answer || (isFailure(status) && status != IPP_STATUS_ERROR_NOT_FOUND)) {
        ippDelete(answer);
        throw HostError(lastCupsError());
    }
    std::vector<std::string> names;
    for (ipp_attribute_t* name = ippFindAttribute(answer, "printer-name", IPP_TAG_NAME); name;
         name = ippFindNextAttribute(answer, "printer-name", IPP_TAG_NAME)) {
        const char* text = ippGetString(name, 0, nullptr);
        if (text && *text) names.emplace_back(text);
    }
    ippDelete(answer);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::string printRawCups(const std::string& printer, std::string_view bytes, const std::string& title,
                         std::chrono::milliseconds base)
{
    TransferLimits limits;
    limits.base = base;
    const Scheduler scheduler(transferAllowance(bytes.size(), limits));
    openPrinter(scheduler, printer);

    const int job = cupsCreateJob(scheduler.http(), printer.c_str(), title.c_str(), 0, nullptr);
    scheduler.failIfGaveUp();
    if (job <= 0) throw HostError("StartDocPrinter: " + lastCupsError());

    const JobWriter writer(scheduler, printer, job);
    writer.start(title);
    const std::size_t written = writer.write(bytes);
    writer.finish(written, bytes.size());
    return std::string(kRawDataType);
}

} // namespace kamuro::host
