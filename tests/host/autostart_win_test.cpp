// The start-at-logon entry on Windows, against the registry of the Wine
// prefix: the Run value, its StartupApproved mark and the user's
// switched-off mark.

#include "host/autostart.h"

#include "host/os_error_win.h"
#include "host/registry_win.h"
#include "tests/host/host_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>

namespace kamuro::host {
namespace {

using namespace kamuro::host::test;

constexpr const wchar_t* kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kApprovedKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

const AutostartEntry kProgram{
    std::string(kAutostartName), "C:\\Program Files\\KAMURO Цех\\kamuro-cex.exe", {"--hidden"}};

// CTest runs the tests of this file side by side in one Wine prefix: each
// test has an entry name of its own.
AutostartEntry namedEntry(const std::string& name)
{
    return AutostartEntry{name, kProgram.executable, kProgram.arguments};
}

std::optional<std::wstring> runValue(const std::string& name)
{
    const auto data = readUserValue(kRunKey, toWide(name), RRF_RT_REG_SZ);
    if (!data) return std::nullopt;
    return std::wstring(reinterpret_cast<const wchar_t*>(data->data()));
}

std::optional<std::vector<BYTE>> approval(const std::string& name)
{
    return readUserValue(kApprovedKey, toWide(name), RRF_RT_ANY);
}

std::vector<BYTE> mark(BYTE first)
{
    std::vector<BYTE> bytes(12, 0);
    bytes.front() = first;
    return bytes;
}

TEST(AutostartWin, EnableWritesTheRunCommandAndTheAllowedMark)
{
    struct Case {
        AutostartEntry entry;
        std::wstring command;
        const char* why;
    };
    const Case kCases[] = {
        {kProgram, L"\"C:\\Program Files\\KAMURO \u0426\u0435\u0445\\kamuro-cex.exe\" --hidden",
         "the program's own entry, Cyrillic name and path"},
        {{"KAMURO test 1", "C:\\cex.exe", {"--hidden", "two words"}},
         L"\"C:\\cex.exe\" --hidden \"two words\"",
         "the executable always quoted, an argument only when it must be"},
        {{"KAMURO test 2", "C:\\cex.exe", {}}, L"\"C:\\cex.exe\"", "no arguments"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        enableAutostart(c.entry);
        EXPECT_EQ(runValue(c.entry.name), c.command);
        EXPECT_EQ(approval(c.entry.name), mark(0x02));
        EXPECT_TRUE(autostartEnabled(c.entry));
        disableAutostart(c.entry);
        EXPECT_EQ(runValue(c.entry.name), std::nullopt);
        EXPECT_EQ(approval(c.entry.name), std::nullopt);
        EXPECT_FALSE(autostartEnabled(c.entry));
    }
}

TEST(AutostartWin, TheUsersSwitchedOffMarkAndEnableAgain)
{
    struct Case {
        std::optional<std::vector<BYTE>> approval;
        bool enabled;
        const char* why;
    };
    const Case kCases[] = {
        {std::nullopt, true, "no mark: on"},
        {mark(0x02), true, "allowed"},
        {mark(0x06), true, "allowed, another even form"},
        {mark(0x03), false, "switched off by the user"},
        {mark(0x07), false, "switched off, another odd form"},
    };
    const AutostartEntry entry = namedEntry("KAMURO Цех выключенный");
    const std::wstring name = toWide(entry.name);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        enableAutostart(entry);
        if (c.approval)
            writeUserValue(kApprovedKey, name, REG_BINARY, *c.approval);
        else
            deleteUserValue(kApprovedKey, name);
        EXPECT_EQ(autostartEnabled(entry), c.enabled);
        enableAutostart(entry);
        EXPECT_TRUE(autostartEnabled(entry)) << "enable switches the entry on again";
        EXPECT_EQ(approval(entry.name), mark(0x02));
    }
    disableAutostart(entry);
}

TEST(AutostartWin, AMarkWithoutTheRunValueIsOffAndDisableOfNothingIsFine)
{
    const AutostartEntry entry = namedEntry("KAMURO Цех без Run");
    writeUserValue(kApprovedKey, toWide(entry.name), REG_BINARY, mark(0x02));
    EXPECT_FALSE(autostartEnabled(entry));
    EXPECT_EQ(errorOf([&entry] { disableAutostart(entry); }), "(no error)");
    EXPECT_EQ(approval(entry.name), std::nullopt);
    EXPECT_EQ(errorOf([&entry] { disableAutostart(entry); }), "(no error)");
}

TEST(AutostartWin, CurrentExecutableIsThisTestProgram)
{
    const std::filesystem::path path(toWide(currentExecutable()));
    EXPECT_TRUE(path.is_absolute()) << path;
    EXPECT_EQ(path.filename(), L"kamuro_host_tests.exe");
}

} // namespace
} // namespace kamuro::host
