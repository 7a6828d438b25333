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
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

std::string printerUri(const std::string& printer)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     printer.c_str());
    return uri;
}

struct IppDelete {
    void operator()(ipp_t* answer) const { ippDelete(answer); }
};
// An IPP answer, deleted with its holder.
using IppAnswer = std::unique_ptr<ipp_t, IppDelete>;

// Step 1: the printer must be a queue of the scheduler (a printer or a
// class) under the name as given. Only a null name means "the default
// printer" to CUPS; an empty one is looked up as it is and is not found.
// CUPS would read a name only up to a NUL, so a name holding one is not
// looked up at all. Asked directly (Get-Printer-Attributes) on the command's
// own connection: libcups's own look-up falls back to a search of the
// network on the default connection, which has no deadline. Answers the
// printer's `attributes` (at least one).
IppAnswer printerAttributes(const Scheduler& scheduler, const std::string& printer,
                            const std::vector<const char*>& attributes)
{
    refuseNulInName(printer);
    const std::string uri = printerUri(printer);
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(attributes.size()), nullptr, attributes.data());
    IppAnswer answer(cupsDoRequest(scheduler.http(), request, "/")); // frees the request
    scheduler.failIfGaveUp();
    if (!answer || isFailure(cupsLastError()))
        throw HostError("принтер «" + printer + "» не найден: " + lastCupsError());
    return answer;
}

void openPrinter(const Scheduler& scheduler, const std::string& printer)
{
    printerAttributes(scheduler, printer, {"printer-name"});
}

// IPP's printer-state and job-state values (RFC 8011 5.4.11, 5.3.7), the
// job's in the short words printer_status answers.
std::string printerStateWord(int value)
{
    switch (value) {
    case IPP_PSTATE_IDLE: return kPrinterIdle;
    case IPP_PSTATE_PROCESSING: return kPrinterProcessing;
    case IPP_PSTATE_STOPPED: return kPrinterStopped;
    default: return ippEnumString("printer-state", value);
    }
}

std::string jobStateWord(int value)
{
    switch (value) {
    case IPP_JSTATE_PENDING: return "pending";
    case IPP_JSTATE_HELD: return "held";
    case IPP_JSTATE_PROCESSING: return "processing";
    case IPP_JSTATE_STOPPED: return "stopped";
    case IPP_JSTATE_CANCELED: return "canceled";
    case IPP_JSTATE_ABORTED: return "aborted";
    case IPP_JSTATE_COMPLETED: return "completed";
    default: return ippEnumString("job-state", value);
    }
}

// "none" is IPP's way of listing no reasons.
std::vector<std::string> stateReasons(ipp_t* answer)
{
    std::vector<std::string> reasons;
    ipp_attribute_t* found = ippFindAttribute(answer, "printer-state-reasons", IPP_TAG_KEYWORD);
    for (int i = 0; found && i < ippGetCount(found); ++i) {
        const char* reason = ippGetString(found, i, nullptr);
        if (reason && *reason && std::strcmp(reason, "none") != 0) reasons.emplace_back(reason);
    }
    return reasons;
}

// The job's state, none when the scheduler does not know the job (any
// more).
std::optional<std::string> jobState(const Scheduler& scheduler, const std::string& printer, int job)
{
    const std::string uri = printerUri(printer);
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-state");
    const IppAnswer answer(cupsDoRequest(scheduler.http(), request, "/")); // frees the request
    scheduler.failIfGaveUp();
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) return std::nullopt;
    if (!answer || isFailure(cupsLastError())) throw HostError(lastCupsError());
    ipp_attribute_t* state = ippFindAttribute(answer.get(), "job-state", IPP_TAG_ENUM);
    if (!state) return std::nullopt;
    return jobStateWord(ippGetInteger(state, 0));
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

SpoolerStatus printerStatusCups(const std::string& printer, const std::optional<std::string>& jobId,
                                std::chrono::milliseconds limit)
{
    const int job = jobId ? jobNumber(*jobId) : 0; // checked before the scheduler is asked
    const Scheduler scheduler(limit);
    const IppAnswer printerAnswer = printerAttributes(
        scheduler, printer, {"printer-state", "printer-state-reasons", "printer-is-accepting-jobs"});
    SpoolerStatus status;
    ipp_attribute_t* state = ippFindAttribute(printerAnswer.get(), "printer-state", IPP_TAG_ENUM);
    status.state = state ? printerStateWord(ippGetInteger(state, 0)) : std::string(kPrinterIdle);
    status.reasons = stateReasons(printerAnswer.get());
    ipp_attribute_t* accepting = ippFindAttribute(printerAnswer.get(), "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    status.accepting = !accepting || ippGetBoolean(accepting, 0) != 0;
    if (jobId) status.jobState = jobState(scheduler, printer, job);
    return status;
}

SpooledDocument printRawCups(const std::string& printer, std::string_view bytes, const std::string& title,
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
    return {std::string(kRawDataType), std::to_string(job)};
}

} // namespace kamuro::host
