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

namespace {

PrinterStatus notAnswering(std::string why) { return PrinterStatus{{PrinterCondition::NotAnswering}, std::move(why)}; }

} // namespace

QCoro::Task<std::optional<PrinterStatus>> Engine::printerStatus(std::string printerId)
{
    // A copy: the configuration may change while the printer is asked.
    const PrinterEntry printer = configuredPrinter(printerId);
    std::optional<PrinterStatus> status = co_await readPrinterStatus(printer);
    co_return status;
}

QCoro::Task<std::optional<PrinterStatus>> Engine::readPrinterStatus(const PrinterEntry& printer)
{
    if (printer.conn.kind == ConnectionKind::Windows) {
        std::optional<PrinterStatus> status = co_await readSpoolerStatus(printer);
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
    co_return statusOfAnswer(printer, answer);
}

QCoro::Task<std::optional<PrinterStatus>> Engine::readSpoolerStatus(const PrinterEntry& printer)
{
    SpoolerStatus said;
    std::optional<std::string> unanswered;
    try {
        said = co_await m_host.printerStatus(printer.conn.target, std::nullopt);
    } catch (const Stopped&) {
        throw;
    } catch (const Failure& failure) {
        unanswered = failure.what();
    }
    if (unanswered) co_return notAnswering(*unanswered);
    try {
        co_return spoolerStatus(said.state, said.reasons, said.jobState);
    } catch (const Failure& failure) {
        m_log("printer " + printer.id + ": " + failure.what());
    }
    co_return PrinterStatus{{PrinterCondition::Unknown}, said.state};
}

PrinterStatus Engine::statusOfAnswer(const PrinterEntry& printer, const std::string& answer) const
{
    try {
        return readStatusAnswer(printer.profile.lang, answer);
    } catch (const Failure& failure) {
        // An answer we cannot read says nothing of the printer: unknown,
        // with the reason in the log for support.
        m_log("printer " + printer.id + ": " + failure.what());
        return PrinterStatus{{PrinterCondition::Unknown}, answer};
    }
}

} // namespace kamuro
