// host_info and open_support on Windows; runs under Wine in the cross-build.

#include "host/info.h"

#include "host/host_error.h"
#include "host/os_error_win.h"
#include "tests/host/host_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

namespace kamuro::host {
namespace {

using namespace kamuro::host::test;

TEST(InfoWin, ComputerNameFromTheEnvironment)
{
    struct Case {
        const wchar_t* computerName;
        const wchar_t* hostName;
        std::string expected;
    };
    const Case cases[] = {
        {L"WORKSHOP-PC", L"other", "WORKSHOP-PC"},
        {L"ЦЕХ-1", nullptr, "ЦЕХ-1"},
        {nullptr, L"linux-box", "linux-box"},
        {L"bad\xD800name", L"fallback", "fallback"}, // unpaired surrogate: not Unicode
        {nullptr, nullptr, "?"},
    };
    for (const Case& c : cases) {
        ScopedEnvironment computer(L"COMPUTERNAME", c.computerName);
        ScopedEnvironment host(L"HOSTNAME", c.hostName);
        EXPECT_EQ(hostInfoService().host, c.expected) << c.expected;
    }
}

TEST(InfoWin, OsVersionAndDocumentsFolder)
{
    const HostInfo info = hostInfoService();
    EXPECT_EQ(info.os, "windows x86_64");
    EXPECT_EQ(info.version, "0.10.0");
    ASSERT_FALSE(info.docs.empty());
    const std::filesystem::path docs(toWide(info.docs));
    EXPECT_TRUE(docs.is_absolute()) << info.docs;
    EXPECT_TRUE(std::filesystem::is_directory(docs)) << info.docs;
}

TEST(InfoWin, OpenSupportRefusesABadNumberBeforeStartingAnything)
{
    const std::string numbers[] = {"123456789", "1234567890123456", "", "+7 (abc)"};
    for (const std::string& wa : numbers) {
        try {
            openSupportService(wa, "Вопрос");
            ADD_FAILURE() << "accepted " << wa;
        } catch (const HostError& error) {
            EXPECT_STREQ(error.what(), "no support number") << wa;
        }
    }
}

} // namespace
} // namespace kamuro::host
