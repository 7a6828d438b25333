// Printer services on Windows (winspool); runs under Wine in the cross-build,
// where no printer is installed.

#include "host/spooler.h"

#include "host/host_error.h"
#include "host/os_error.h"
#include "host/os_error_win.h"
#include "tests/host/host_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <winspool.h>

#include <functional>
#include <optional>
#include <string>

namespace kamuro::host {
namespace {

using namespace kamuro::host::test;

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(SpoolerWin, ListPrintersAnswersTheSpoolersNames)
{
    std::vector<std::string> names;
    ASSERT_NO_THROW(names = listPrintersService());
    // The same spooler asked directly: as many names as it has records.
    DWORD needed = 0;
    DWORD count = 0;
    ::EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed, &count);
    if (needed == 0) {
        EXPECT_TRUE(names.empty());
        return;
    }
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(::EnumPrintersW(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, buffer.data(), needed,
                                &needed, &count));
    ASSERT_EQ(names.size(), count);
    const auto* printers = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) EXPECT_EQ(names[i], toUtf8(printers[i].pPrinterName));
}

TEST(SpoolerWin, PrintRawToUnknownPrinterNamesItWithTheSystemText)
{
    struct Case {
        std::string printer;
    };
    const Case cases[] = {{"no-such-printer"}, {"Этикетки Цех 3"}, {" no-such-printer "}};
    for (const Case& c : cases) {
        const std::string error = errorOf([&] { (void)printRawService(c.printer, "^XA^XZ", "label"); });
        const std::string head = "принтер «" + c.printer + "» не найден: ";
        EXPECT_EQ(error.rfind(head, 0), 0u) << error;
        EXPECT_TRUE(endsWith(error, " (0x80070709)")) << error;
        EXPECT_EQ(error, head + hresultErrorText(ERROR_INVALID_PRINTER_NAME));
    }
}

// Wine's spooler has no printer: what can be seen there is that a status is
// looked up as a document is, and that a bad job id is refused before.
TEST(SpoolerWin, PrinterStatusOfAnUnknownPrinterNamesItWithTheSystemText)
{
    struct Case {
        std::string printer;
        std::optional<std::string> job;
        std::string error;
    };
    const std::string nul = std::string("Microsoft Print to PDF", 22) + '\0' + "x";
    const Case cases[] = {
        {"no-such-printer", std::nullopt,
         "принтер «no-such-printer» не найден: " + hresultErrorText(ERROR_INVALID_PRINTER_NAME)},
        {"Этикетки Цех 3", "5", "принтер «Этикетки Цех 3» не найден: " + hresultErrorText(ERROR_INVALID_PRINTER_NAME)},
        {nul, std::nullopt, invalidNameText()},
        {"no-such-printer", "0", "задание «0» не найдено: номер задания — целое число от 1 до 2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer);
        EXPECT_EQ(errorOf([&] { (void)printerStatusService(c.printer, c.job); }), c.error);
    }
}

TEST(SpoolerWin, PrintRawToANameHoldingANulIsNotLookedUp)
{
    // OpenPrinterW would read the name only up to the NUL.
    const std::string printer = std::string("Microsoft Print to PDF", 22) + '\0' + "x";
    EXPECT_EQ(errorOf([&] { (void)printRawService(printer, "^XA^XZ", "label"); }), invalidNameText());
    EXPECT_EQ(invalidNameText(), osErrorText(ERROR_INVALID_NAME));
}

} // namespace
} // namespace kamuro::host
