// Printer output through the Windows print spooler (winspool): the printer
// list from EnumPrintersW level 4, and a document handed over unchanged as
// "RAW", or as "XPS_PASS" to a printer with an XPS (version 4) driver.

#include "host/spooler.h"

#include "host/host_error.h"
#include "host/os_error_win.h"
#include "host/system_names.h"

#include <windows.h>

#include <winspool.h>

#include <cstdint>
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

// Step 2 of printing: "XPS_PASS" when the driver says it is an XPS driver,
// "RAW" in every other case; a failure here is never reported.
std::string_view chooseDataType(HANDLE printer)
{
    DWORD needed = 0;
    ::GetPrinterDriverW(printer, nullptr, 8, nullptr, 0, &needed);
    if (needed == 0) return kRawDataType;
    std::vector<std::uint64_t> buffer((needed + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
    auto* bytes = reinterpret_cast<BYTE*>(buffer.data());
    if (!::GetPrinterDriverW(printer, nullptr, 8, bytes, needed, &needed)) return kRawDataType;
    const auto* driver = reinterpret_cast<const DRIVER_INFO_8W*>(bytes);
    return (driver->dwPrinterDriverAttributes & kPrinterDriverXps) != 0 ? kXpsPassDataType : kRawDataType;
}

std::string sendDocument(HANDLE printer, std::string_view bytes, const std::string& title)
{
    const std::string dataType(chooseDataType(printer));
    std::wstring documentName = toWide(title);
    std::wstring wideDataType = toWide(dataType);
    DOC_INFO_1W document{};
    document.pDocName = documentName.data();
    document.pOutputFile = nullptr;
    document.pDatatype = wideDataType.data();
    if (::StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&document)) == 0) {
        const std::string error = lastErrorText();
        throw HostError("StartDocPrinter: " + error);
    }

    ::StartPagePrinter(printer);
    const DWORD length = static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    const BOOL wrote = ::WritePrinter(printer, const_cast<char*>(bytes.data()), length, &written);
    ::EndPagePrinter(printer);
    ::EndDocPrinter(printer);
    if (wrote && written == bytes.size()) return dataType;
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
    std::vector<std::uint64_t> buffer((needed + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t));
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

std::string printRawService(const std::string& printer, std::string_view bytes, const std::string& title,
                            std::chrono::milliseconds /*base*/)
{
    // OpenPrinterW would read the name only up to a NUL.
    refuseNulInName(printer);
    std::wstring name = toWide(printer);
    HANDLE handle = nullptr;
    if (!::OpenPrinterW(name.data(), &handle, nullptr)) {
        failIfSpoolerStopped(::GetLastError());
        const std::string error = lastErrorText();
        throw HostError("принтер «" + printer + "» не найден: " + error);
    }
    try {
        std::string dataType = sendDocument(handle, bytes, title);
        ::ClosePrinter(handle);
        return dataType;
    } catch (...) {
        ::ClosePrinter(handle);
        throw;
    }
}

} // namespace kamuro::host
