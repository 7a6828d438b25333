// Printer output through the Windows print spooler (winspool): the printer
// list from EnumPrintersW level 4, a document handed over unchanged as
// "RAW", or as "XPS_PASS" to a printer with an XPS (version 4) driver, and
// a printer's status from GetPrinterW level 2 and GetJobW level 1, its bits
// in IPP's words (host/spooler_status_bits.h).

#include "host/spooler.h"

#include "host/host_error.h"
#include "host/os_error_win.h"
#include "host/spooler_status_bits.h"
#include "host/system_names.h"

#include <windows.h>

#include <winspool.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace kamuro::host {

namespace {

constexpr std::string_view kXpsPassDataType = "XPS_PASS";

// Winspool reaches the spooler service by RPC; "The RPC server is
// unavailable" is how every call says the service is not running.
void failIfSpoolerStopped(DWORD code)
{
    if (code == RPC_S_SERVER_UNAVAILABLE) throw HostError(std::string(kPrintServiceDown) + hresultErrorText(code));
}

// DRIVER_INFO_8 attribute of an XPS (version 4) driver; PRINTER_DRIVER_XPS in
// the Windows headers, which mingw-w64 does not define.
constexpr DWORD kPrinterDriverXps = 0x00000002;

std::string lastErrorText() { return hresultErrorText(::GetLastError()); }

// Whether `name` is well-formed UTF-16 (no unpaired surrogate).
bool isValidUtf16(const wchar_t* name)
{
    for (const wchar_t* c = name; *c != L'\0'; ++c) {
        if (*c >= 0xD800 && *c <= 0xDBFF) {
            if (c[1] < 0xDC00 || c[1] > 0xDFFF) return false;
            ++c;
        } else if (*c >= 0xDC00 && *c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

// A buffer of `needed` bytes aligned for the records the spooler writes.
std::vector<std::uint64_t> recordBuffer(DWORD needed)
{
    return std::vector<std::uint64_t>((needed + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
}

// Step 2 of printing: "XPS_PASS" when the driver says it is an XPS driver,
// "RAW" in every other case; a failure here is never reported.
std::string_view chooseDataType(HANDLE printer)
{
    DWORD needed = 0;
    ::GetPrinterDriverW(printer, nullptr, 8, nullptr, 0, &needed);
    if (needed == 0) return kRawDataType;
    std::vector<std::uint64_t> buffer = recordBuffer(needed);
    auto* bytes = reinterpret_cast<BYTE*>(buffer.data());
    if (!::GetPrinterDriverW(printer, nullptr, 8, bytes, needed, &needed)) return kRawDataType;
    const auto* driver = reinterpret_cast<const DRIVER_INFO_8W*>(bytes);
    return (driver->dwPrinterDriverAttributes & kPrinterDriverXps) != 0 ? kXpsPassDataType : kRawDataType;
}

// The tables are written from the documented values; the headers agree
// (mingw-w64 lacks PRINTER_STATUS_SERVER_OFFLINE, JOB_STATUS_RETAINED and
// JOB_STATUS_RENDERING_LOCALLY).
static_assert(
    printer_bits::kPaused == PRINTER_STATUS_PAUSED && printer_bits::kError == PRINTER_STATUS_ERROR &&
    printer_bits::kPendingDeletion == PRINTER_STATUS_PENDING_DELETION &&
    printer_bits::kPaperJam == PRINTER_STATUS_PAPER_JAM && printer_bits::kPaperOut == PRINTER_STATUS_PAPER_OUT &&
    printer_bits::kManualFeed == PRINTER_STATUS_MANUAL_FEED &&
    printer_bits::kPaperProblem == PRINTER_STATUS_PAPER_PROBLEM && printer_bits::kOffline == PRINTER_STATUS_OFFLINE &&
    printer_bits::kIoActive == PRINTER_STATUS_IO_ACTIVE && printer_bits::kBusy == PRINTER_STATUS_BUSY &&
    printer_bits::kPrinting == PRINTER_STATUS_PRINTING &&
    printer_bits::kOutputBinFull == PRINTER_STATUS_OUTPUT_BIN_FULL &&
    printer_bits::kNotAvailable == PRINTER_STATUS_NOT_AVAILABLE && printer_bits::kWaiting == PRINTER_STATUS_WAITING &&
    printer_bits::kProcessing == PRINTER_STATUS_PROCESSING &&
    printer_bits::kInitializing == PRINTER_STATUS_INITIALIZING &&
    printer_bits::kWarmingUp == PRINTER_STATUS_WARMING_UP && printer_bits::kTonerLow == PRINTER_STATUS_TONER_LOW &&
    printer_bits::kNoToner == PRINTER_STATUS_NO_TONER && printer_bits::kPagePunt == PRINTER_STATUS_PAGE_PUNT &&
    printer_bits::kUserIntervention == PRINTER_STATUS_USER_INTERVENTION &&
    printer_bits::kOutOfMemory == PRINTER_STATUS_OUT_OF_MEMORY && printer_bits::kDoorOpen == PRINTER_STATUS_DOOR_OPEN &&
    printer_bits::kServerUnknown == PRINTER_STATUS_SERVER_UNKNOWN &&
    printer_bits::kPowerSave == PRINTER_STATUS_POWER_SAVE &&
    printer_bits::kAttributeWorkOffline == PRINTER_ATTRIBUTE_WORK_OFFLINE);
static_assert(job_bits::kPaused == JOB_STATUS_PAUSED && job_bits::kError == JOB_STATUS_ERROR &&
              job_bits::kDeleting == JOB_STATUS_DELETING && job_bits::kSpooling == JOB_STATUS_SPOOLING &&
              job_bits::kPrinting == JOB_STATUS_PRINTING && job_bits::kOffline == JOB_STATUS_OFFLINE &&
              job_bits::kPaperOut == JOB_STATUS_PAPEROUT && job_bits::kPrinted == JOB_STATUS_PRINTED &&
              job_bits::kDeleted == JOB_STATUS_DELETED && job_bits::kBlockedDevq == JOB_STATUS_BLOCKED_DEVQ &&
              job_bits::kUserIntervention == JOB_STATUS_USER_INTERVENTION && job_bits::kRestart == JOB_STATUS_RESTART &&
              job_bits::kComplete == JOB_STATUS_COMPLETE);

// A printer opened by its name exactly as given, closed with its holder.
class OpenedPrinter {
public:
    explicit OpenedPrinter(const std::string& printer)
    {
        // OpenPrinterW would read the name only up to a NUL.
        refuseNulInName(printer);
        std::wstring name = toWide(printer);
        if (!::OpenPrinterW(name.data(), &m_handle, nullptr)) {
            failIfSpoolerStopped(::GetLastError());
            const std::string error = lastErrorText();
            throw HostError("принтер «" + printer + "» не найден: " + error);
        }
    }
    ~OpenedPrinter() { ::ClosePrinter(m_handle); }
    OpenedPrinter(const OpenedPrinter&) = delete;
    OpenedPrinter& operator=(const OpenedPrinter&) = delete;

    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle = nullptr;
};

SpoolerStatus printerStatusOf(HANDLE printer)
{
    DWORD needed = 0;
    ::GetPrinterW(printer, 2, nullptr, 0, &needed);
    std::vector<std::uint64_t> buffer = recordBuffer(needed);
    auto* bytes = reinterpret_cast<BYTE*>(buffer.data());
    if (needed == 0 || !::GetPrinterW(printer, 2, bytes, needed, &needed)) {
        const std::string error = lastErrorText();
        throw HostError("GetPrinter: " + error);
    }
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(bytes);
    SpoolerStatus status;
    status.state = printerStateOfBits(info->Status, info->cJobs);
    status.reasons = printerReasonsOfBits(info->Status, info->Attributes);
    status.accepting = acceptingOfBits(info->Status);
    return status;
}

// None when the spooler does not hold the job: it drops a job once printed
// unless the printer keeps printed documents.
std::optional<std::string> jobStateOf(HANDLE printer, int job)
{
    const auto id = static_cast<DWORD>(job);
    DWORD needed = 0;
    if (!::GetJobW(printer, id, 1, nullptr, 0, &needed) && ::GetLastError() == ERROR_INVALID_PARAMETER)
        return std::nullopt;
    std::vector<std::uint64_t> buffer = recordBuffer(needed);
    auto* bytes = reinterpret_cast<BYTE*>(buffer.data());
    if (needed == 0 || !::GetJobW(printer, id, 1, bytes, needed, &needed)) {
        const std::string error = lastErrorText();
        throw HostError("GetJob: " + error);
    }
    return jobStateOfBits(reinterpret_cast<const JOB_INFO_1W*>(bytes)->Status);
}

SpooledDocument sendDocument(HANDLE printer, std::string_view bytes, const std::string& title)
{
    const std::string dataType(chooseDataType(printer));
    std::wstring documentName = toWide(title);
    std::wstring wideDataType = toWide(dataType);
    DOC_INFO_1W document{};
    document.pDocName = documentName.data();
    document.pOutputFile = nullptr;
    document.pDatatype = wideDataType.data();
    const DWORD job = ::StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&document));
    if (job == 0) {
        const std::string error = lastErrorText();
        throw HostError("StartDocPrinter: " + error);
    }

    ::StartPagePrinter(printer);
    const DWORD length = static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    const BOOL wrote = ::WritePrinter(printer, const_cast<char*>(bytes.data()), length, &written);
    ::EndPagePrinter(printer);
    ::EndDocPrinter(printer);
    if (wrote && written == bytes.size()) return {dataType, std::to_string(job)};
    throw HostError("WritePrinter: " + std::to_string(written) + " of " + std::to_string(bytes.size()) + " bytes");
}

} // namespace

// The winspool calls take no time-out; `limit` has no part here.
std::vector<std::string> listPrintersService(std::chrono::milliseconds /*limit*/)
{
    constexpr DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0;
    DWORD count = 0;
    // Fails when there are printers: it only asks the size. With the
    // spooler service stopped it fails too and asks for nothing, which is
    // not the same as having no printers.
    if (!::EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &count)) failIfSpoolerStopped(::GetLastError());
    if (needed == 0) return {};
    std::vector<std::uint64_t> buffer = recordBuffer(needed);
    auto* bytes = reinterpret_cast<BYTE*>(buffer.data());
    if (!::EnumPrintersW(flags, nullptr, 4, bytes, needed, &needed, &count)) {
        const std::string error = lastErrorText();
        throw HostError(error);
    }

    const auto* printers = reinterpret_cast<const PRINTER_INFO_4W*>(bytes);
    std::vector<std::string> names;
    names.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        const wchar_t* name = printers[i].pPrinterName;
        if (name != nullptr && isValidUtf16(name)) names.push_back(toUtf8(name));
    }
    return names;
}

SpooledDocument printRawService(const std::string& printer, std::string_view bytes, const std::string& title,
                                std::chrono::milliseconds /*base*/)
{
    const OpenedPrinter opened(printer);
    return sendDocument(opened.get(), bytes, title);
}

// The spooler's calls take no time-out; `limit` has no part here.
SpoolerStatus printerStatusService(const std::string& printer, const std::optional<std::string>& jobId,
                                   std::chrono::milliseconds /*limit*/)
{
    const int job = jobId ? jobNumber(*jobId) : 0; // checked before the spooler is asked
    const OpenedPrinter opened(printer);
    SpoolerStatus status = printerStatusOf(opened.get());
    if (jobId) status.jobState = jobStateOf(opened.get(), job);
    return status;
}

} // namespace kamuro::host
