// Asking a configured printer how it is. A network printer is asked in its
// own language on a connection of its own, a spooler printer through the
// print service; a folder or a PDF has no status.
// Silence and an address that cannot be reached both read as "not
// answering": the card and the job say the state is not known, never that
// the printer is ready.

#include <optional>

#include "engine/engine.h"
#include "engine/network_address.h"
#include "printer/printer_status_query.h"
#include "printer/spooler_reasons.h"

namespace kamuro {

QCoro::Task<std::optional<PrinterStatus>> Engine::printerStatus(std::string printerId)
{
    // A copy: the configuration may change while the printer is asked.
    const PrinterEntry printer = configuredPrinter(printerId);
    std::optional<PrinterStatus> status = co_await readPrinterStatus(printer);
    co_return status;
}

QCoro::Task<std::optional<PrinterStatus>> Engine::readPrinterStatus(const PrinterEntry& printer,
                                                                    std::optional<std::string> spoolerJob)
{
    if (printer.conn.kind == ConnectionKind::Windows) {
        std::optional<PrinterStatus> status = co_await readSpoolerStatus(printer, std::move(spoolerJob));
        co_return status;
    }
    if (printer.conn.kind != ConnectionKind::Tcp) co_return std::nullopt;
    const NetworkAddress address = networkAddress(printer.conn.target);
    if (address.host.empty()) co_return notAnswering("no address");
    const PrinterLanguage lang = printer.profile.lang;
    const StatusQuery query = statusQuery(lang);
    std::string answer;
    std::optional<std::string> unanswered;
    try {
        answer = co_await m_host.tcpQuery(address.host, address.port, query.bytes, query.end);
    } catch (const Stopped&) {
        throw;
    } catch (const Failure& failure) {
        unanswered = failure.what();
    }
    if (unanswered) co_return notAnswering(*unanswered);
    // An answer we cannot read says nothing of the printer: unknown, with
    // the reason in the log for support.
    std::string refusal;
    PrinterStatus status = statusOfAnswer(lang, answer, &refusal);
    if (!refusal.empty()) m_log("printer " + printer.id + ": " + refusal);
    co_return status;
}

QCoro::Task<std::optional<PrinterStatus>> Engine::readSpoolerStatus(const PrinterEntry& printer,
                                                                    std::optional<std::string> spoolerJob)
{
    SpoolerStatus said;
    std::optional<std::string> unanswered;
    try {
        said = co_await m_host.printerStatus(printer.conn.target, std::move(spoolerJob));
    } catch (const Stopped&) {
        throw;
    } catch (const Failure& failure) {
        unanswered = failure.what();
    }
    if (unanswered) co_return notAnswering(*unanswered);
    std::string refusal;
    PrinterStatus status = spoolerStatusOrUnknown(said.state, said.reasons, said.jobState, &refusal);
    if (!refusal.empty()) m_log("printer " + printer.id + ": " + refusal);
    co_return status;
}

} // namespace kamuro
