// Windows error texts and command lines; runs under Wine in the cross-build.

#include "host/os_error.h"
#include "host/os_error_win.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace kamuro::host {
namespace {

bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(OsErrorWin, HresultFromWin32)
{
    struct Case {
        std::uint32_t code, hresult;
    };
    const Case cases[] = {
        {0, 0},
        {5, 0x80070005u},
        {1801, 0x80070709u},
        {10061, 0x8007274Du},
        {0x12345u, 0x80072345u},    // only the low 16 bits are kept
        {0x80070005u, 0x80070005u}, // an HRESULT already (negative) stays
        {0x8009000Bu, 0x8009000Bu},
    };
    for (const Case& c : cases) EXPECT_EQ(hresultFromWin32(c.code), c.hresult) << c.code;
}

TEST(OsErrorWin, OsErrorTextIsSystemMessageAndDecimalCode)
{
    struct Case {
        int code;
        std::string tail;
    };
    const Case cases[] = {
        {ERROR_FILE_NOT_FOUND, " (os error 2)"},
        {ERROR_ACCESS_DENIED, " (os error 5)"},
        {10061, " (os error 10061)"},
    };
    for (const Case& c : cases) {
        const std::string text = osErrorText(c.code);
        ASSERT_TRUE(endsWith(text, c.tail)) << text;
        const std::string message = text.substr(0, text.size() - c.tail.size());
        EXPECT_FALSE(message.empty()) << text;
        EXPECT_FALSE(std::isspace(static_cast<unsigned char>(message.back()))) << text;
        EXPECT_EQ(message.find('\n'), std::string::npos) << text;
    }
}

TEST(OsErrorWin, HresultTextEndsWithUpperCaseHexCode)
{
    const std::string text = hresultErrorText(ERROR_INVALID_PRINTER_NAME);
    ASSERT_TRUE(endsWith(text, " (0x80070709)")) << text;
    EXPECT_GT(text.size(), std::string(" (0x80070709)").size());
    EXPECT_TRUE(endsWith(hresultErrorText(ERROR_ACCESS_DENIED), " (0x80070005)"));
}

TEST(OsErrorWin, HresultWithoutSystemTextIsTheCodeAlone)
{
    // 0xFFFF is no Win32 error the system has a message for.
    EXPECT_EQ(hresultErrorText(0xFFFFu), "0x8007FFFF");
}

TEST(OsErrorWin, Utf8RoundTrip)
{
    const std::string texts[] = {"", "plain", "Цех «этикетки»", "emoji \xF0\x9F\x98\x80"};
    for (const std::string& text : texts) EXPECT_EQ(toUtf8(toWide(text)), text);
    EXPECT_EQ(toWide("Цех"), std::wstring(L"\u0426\u0435\u0445"));
}

// The system's own parser must give back program and argument unchanged.
std::vector<std::wstring> splitBySystem(const std::wstring& commandLine)
{
    int count = 0;
    wchar_t** argv = ::CommandLineToArgvW(commandLine.c_str(), &count);
    std::vector<std::wstring> parts(argv, argv + count);
    ::LocalFree(argv);
    return parts;
}

TEST(OsErrorWin, CommandLineQuoting)
{
    struct Case {
        std::wstring argument, commandLine;
    };
    const Case cases[] = {
        {L"C:\\labels\\a.pdf", L"explorer C:\\labels\\a.pdf"},
        {L"/select,C:\\labels\\a.pdf", L"explorer /select,C:\\labels\\a.pdf"},
        {L"C:\\my labels\\a.pdf", L"explorer \"C:\\my labels\\a.pdf\""},
        {L"C:\\my labels\\", L"explorer \"C:\\my labels\\\\\""},
        {L"say \"hi\"", L"explorer \"say \\\"hi\\\"\""},
        {L"a\\\"b", L"explorer \"a\\\\\\\"b\""},
        {L"", L"explorer \"\""},
        {L"https://wa.me/79990000000?text=%D0%A6", L"explorer https://wa.me/79990000000?text=%D0%A6"},
    };
    for (const Case& c : cases) {
        const std::wstring line = commandLineOf(L"explorer", c.argument);
        EXPECT_EQ(line, c.commandLine);
        const std::vector<std::wstring> parts = splitBySystem(line);
        ASSERT_EQ(parts.size(), 2u);
        EXPECT_EQ(parts[0], L"explorer");
        EXPECT_EQ(parts[1], c.argument);
    }
}

} // namespace
} // namespace kamuro::host
