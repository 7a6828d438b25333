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

// What a question to a printer or its print service completed with, or the
// words of the failure that left it unanswered. A stop passes on.
template <typename T>
struct Asked {
    std::optional<T> answer;
    std::string unanswered;
};

template <typename T>
QCoro::Task<Asked<T>> ask(QCoro::Task<T> question)
{
    Asked<T> asked;
    try {
        asked.answer = co_await question;
    } catch (const Stopped&) {
        throw;
    } catch (const Failure& failure) {
        asked.unanswered = failure.what();
    }
    co_return asked;
}

// An answer we cannot read says nothing of the printer: it reads as
// unknown, with the reason in the log for support.
void logRefusal(const Log& log, const PrinterEntry& printer, const std::string& refusal)
{
    if (!refusal.empty()) log("printer " + printer.id + ": " + refusal);
}

} // namespace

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
    QCoro::Task<std::string> question = m_host.tcpQuery(address.host, address.port, query.bytes, query.end);
    const Asked<std::string> asked = co_await ask(std::move(question));
    if (!asked.answer) co_return notAnswering(asked.unanswered);
    std::string refusal;
    PrinterStatus status = statusOfAnswer(lang, *asked.answer, &refusal);
    logRefusal(m_log, printer, refusal);
    co_return status;
}

QCoro::Task<std::optional<PrinterStatus>> Engine::readSpoolerStatus(const PrinterEntry& printer,
                                                                    std::optional<std::string> spoolerJob)
{
    QCoro::Task<SpoolerStatus> question = m_host.printerStatus(printer.conn.target, std::move(spoolerJob));
    const Asked<SpoolerStatus> asked = co_await ask(std::move(question));
    if (!asked.answer) co_return notAnswering(asked.unanswered);
    const SpoolerStatus& said = *asked.answer;
    std::string refusal;
    PrinterStatus status = spoolerStatusOrUnknown(said.state, said.reasons, said.jobState, &refusal);
    logRefusal(m_log, printer, refusal);
    co_return status;
}

} // namespace kamuro
