// Label print jobs: the payload's layouts rendered for the printer and
// delivered by its connection kind, or written as a PDF document.

#include "engine/engine.h"

#include <cctype>
#include <cmath>
#include <exception>

#include "core/base64.h"
#include "core/plural.h"
#include "core/text.h"
#include "engine/failure_text.h"
#include "engine/label_budget.h"
#include "engine/network_address.h"
#include "engine/safe_file_name.h"
#include "printer/ordered_pool.h"
#include "printer/printer_file.h"
#include "printer/printer_status.h"
#include "render/label_layout.h"
#include "render/pdf_writer.h"

namespace kamuro {

namespace {

constexpr const char* kNoPrinterText =
    "Принтер не найден в настройках этого компьютера (KAMURO → Цех → Настройки → Компьютеры цеха)";
constexpr const char* kNoNetworkHostText = "Не указан адрес принтера в сети";
// Follows the failure of a send that the printer took part of.
constexpr const char* kPartlySentText =
    " — принтер получил часть задания; проверьте, напечатано ли; если нет — «Напечатать ещё раз»";
// Follows the result of a job sent to a printer that did not say how it is.
constexpr const char* kStatusUnknownText = " — принтер не ответил, в каком он состоянии; проверьте, вышли ли этикетки";

// Whether a status is one the printer did not really give: silence, no
// connection, or an answer that could not be read.
bool unknown(const std::optional<PrinterStatus>& status)
{
    return status && (status->conditions.has(PrinterCondition::NotAnswering) ||
                      status->conditions.has(PrinterCondition::Unknown));
}

// Copies of each label: a missing value or one below 1 counts as 1; the
// count is rounded and capped as the printer file does, so the journal
// counts exactly what is printed.
int labelCopies(const Json& payload)
{
    const Json copies = payload.value("copies", Json());
    if (!copies.is_number()) return 1;
    const double value = copies.get<double>();
    if (!(value >= 1)) return 1;
    return static_cast<int>(std::min(999.0, roundHalfUp(value)));
}

// Layouts times copies, counted before anything is drawn: every label
// costs memory and time in the PDF or the printer file, and a job of two
// thousand layouts at 999 copies would fill the machine's memory.
void refuseTooManyLabels(const Json& payload, int copies)
{
    const auto list = payload.find("layouts");
    const std::size_t layouts = list != payload.end() && list->is_array() ? list->size() : 0;
    const std::size_t labels = layouts * static_cast<std::size_t>(copies);
    if (labels > kMaxLabelsPerJob) {
        throw Failure("Слишком много этикеток в задании: " + std::to_string(labels) + " (можно не больше " +
                      std::to_string(kMaxLabelsPerJob) + ")");
    }
}

std::vector<LabelLayout> payloadLayouts(const Json& payload)
{
    std::vector<LabelLayout> layouts;
    const Json list = payload.value("layouts", Json());
    if (!list.is_array()) return layouts;
    layouts.reserve(list.size());
    for (const auto& layout : list) layouts.push_back(layoutFromJson(layout));
    return layouts;
}

std::string upperCase(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

QCoro::Task<std::string> Engine::printJob(PortalJob job, std::optional<PrinterEntry> printer)
{
    if (!printer) throw Failure(kNoPrinterText);
    const int copies = labelCopies(job.payload);
    refuseTooManyLabels(job.payload, copies);
    const std::vector<LabelLayout> layouts = payloadLayouts(job.payload);
    std::string result = co_await printLabels(job, *printer, layouts, copies);
    co_return result;
}

const PrinterEntry& Engine::configuredPrinter(const std::string& printerId) const
{
    const PrinterEntry* printer = findPrinter(m_state.config, printerId);
    if (!printer) throw Failure(kNoPrinterText);
    return *printer;
}

QCoro::Task<std::string> Engine::printLabels(const PortalJob& job, const PrinterEntry& printer,
                                             const std::vector<LabelLayout>& layouts, int copies)
{
    refuseOversizedLabels(layouts, printer);
    // Room for the longest suffix a name gets below: "-{id}.tspl".
    const std::size_t suffixBytes = safeFileName(job.id).size() + std::string_view("-.tspl").size();
    const std::string baseName = safeFileName(job.title && !job.title->empty() ? *job.title : "labels-" + job.id,
                                              suffixBytes);

    if (printer.conn.kind == ConnectionKind::Pdf) {
        std::string result = co_await printPdf(job, printer, layouts, copies, baseName);
        co_return result;
    }

    // The labels are drawn on a few threads, the engine's one among them: a
    // long job is ready sooner, and its file is the one a single thread makes.
    const std::string bytes = buildPrinterFile(layouts, printer.profile, m_fonts(), copies, labelThreads());
    const std::string countText = countOf(layouts.size() * copies, kLabels) + " (" +
                                  upperCase(std::string(enumText(printer.profile.lang))) + ", " +
                                  std::to_string(printer.profile.dpi) + " dpi)";
    // A printer that says it cannot print (out of labels, head open,
    // paused, …) gets nothing: the job fails naming the cause, and its file
    // is kept for "Посмотреть" and a repeat.
    const std::optional<PrinterStatus> before = co_await readPrinterStatus(printer);
    if (before && !canPrint(*before)) {
        m_log("job " + job.id + ": not sent, the printer says: " + before->raw);
        co_await keepPrinterFile(job.id, bytes);
        throw Failure(faultSentence(*before));
    }
    // Sent first: a data folder too full for the copy must not cost the
    // print. The copy is kept whatever the send did, so the preview is there
    // also when sending failed; the send's outcome is the job's.
    std::exception_ptr sendFailure;
    SentFile sent;
    try {
        sent = co_await sendPrinterFile(job, printer, bytes, baseName);
    } catch (...) {
        sendFailure = std::current_exception();
    }
    co_await keepPrinterFile(job.id, bytes);
    if (sendFailure) std::rethrow_exception(sendFailure);
    // Asked once more: a fault that came while the labels were printing
    // (the roll ran out, the head was opened), or a print service that
    // canceled or holds our job, is the job's outcome.
    std::optional<PrinterStatus> after;
    if (before) after = co_await readPrinterStatus(printer, sent.spoolerJob);
    if (after && !canPrint(*after)) {
        m_log("job " + job.id + ": sent, then the printer said: " + after->raw);
        throw Failure(faultSentence(*after));
    }
    const bool told = before && after && !unknown(before) && !unknown(after);
    co_return countText + sent.destination + (before && !told ? kStatusUnknownText : "");
}

QCoro::Task<std::string> Engine::printPdf(const PortalJob& job, const PrinterEntry& printer,
                                          const std::vector<LabelLayout>& layouts, int copies,
                                          const std::string& baseName)
{
    std::vector<LabelLayout> pages;
    pages.reserve(layouts.size() * copies);
    for (const auto& layout : layouts) pages.insert(pages.end(), copies, layout); // A, A, B, B
    const std::string pdf = job.title ? renderPdf(pages, m_fonts(), printer.pdfPages.value_or("label"), *job.title)
                                      : renderPdf(pages, m_fonts(), printer.pdfPages.value_or("label"));
    const std::string folder = printer.conn.target.empty() ? m_info.docs : printer.conn.target;
    const std::string name = baseName + "-" + safeFileName(job.id) + ".pdf";
    const std::string path = co_await m_host.writeFile(folder, name, pdf);
    // The document is written, so the job is done either way; the text
    // says whether a program has it open for printing.
    std::optional<std::string> notOpened;
    try {
        co_await m_host.open(path);
    } catch (const std::exception& failure) {
        notOpened = failure.what();
    }
    if (notOpened) co_return "PDF: " + path + " — сохранён; открыть его нечем (" + *notOpened + ")";
    co_return "PDF: " + path + " — открыт для печати";
}

QCoro::Task<> Engine::keepPrinterFile(const std::string& jobId, const std::string& bytes)
{
    // A copy that cannot be saved (a full disk, say) is not offered for the
    // preview or a repeat: only what is on disk outlives the program.
    m_prints.set(jobId, base64Encode(bytes));
    m_prints.dropOldestBeyond(kPrintsLimit);
    m_prints.dropOldestBeyondBytes(kPrintsBytesLimit);
    std::optional<std::string> notKept;
    try {
        co_await savePrints();
    } catch (const std::exception& failure) {
        notKept = failure.what();
    }
    if (!notKept) co_return;
    m_prints.erase(jobId);
    m_log("job " + jobId + ": the printer file could not be kept for the preview: " + *notKept);
}

QCoro::Task<Engine::SentFile> Engine::sendPrinterFile(const PortalJob& job, const PrinterEntry& printer,
                                                      const std::string& bytes, const std::string& baseName)
{
    const ConnectionKind kind = printer.conn.kind;
    if (kind == ConnectionKind::Tcp) {
        const NetworkAddress address = networkAddress(printer.conn.target);
        if (address.host.empty()) throw Failure(kNoNetworkHostText);
        try {
            co_await m_host.tcpSend(address.host, address.port, bytes);
        } catch (const Stopped&) {
            throw;
        } catch (const PartlySent& failure) {
            throw PartlySent(explainedFailure(failure.what(), Peer::Printer) + kPartlySentText);
        } catch (const Failure& failure) {
            // The socket's own words, told as a worker understands them.
            throw Failure(explainedFailure(failure.what(), Peer::Printer));
        }
        co_return SentFile{" → " + address.host + ":" + std::to_string(address.port), std::nullopt};
    }
    if (kind == ConnectionKind::File) {
        const std::string name = baseName + "-" + safeFileName(job.id) + "." +
                                 printerFileExtension(printer.profile.lang);
        const std::string path = co_await m_host.writeFile(printer.conn.target, name, bytes);
        co_return SentFile{" → файл " + path, std::nullopt};
    }
    // A Windows printer: a raw spooler document named after the job (its file base
    // name when it has no title).
    const std::string document = job.title && !job.title->empty() ? *job.title : baseName;
    const SpooledDocument spooled = co_await m_host.printRaw(printer.conn.target, bytes, document);
    co_return SentFile{" → «" + printer.conn.target + "» (" + spooled.dataType + ")", spooled.jobId};
}

} // namespace kamuro
