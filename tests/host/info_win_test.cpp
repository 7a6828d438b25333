// host_info and open_support on Windows; runs under Wine in the cross-build.

#include "host/info.h"

#include "host/host_error.h"
#include "host/os_error_win.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

namespace kamuro::host {
namespace {

// The environment variable for the duration of a test (null removes it),
// then as it was.
class ScopedEnvironment {
public:
    ScopedEnvironment(const wchar_t* name, const wchar_t* value) : m_name(name)
    {
        const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
        if (size != 0) {
            std::wstring old(size, L'\0');
            old.resize(::GetEnvironmentVariableW(name, old.data(), size));
            m_old = old;
        }
        ::SetEnvironmentVariableW(name, value);
    }
    ~ScopedEnvironment() { ::SetEnvironmentVariableW(m_name, m_old ? m_old->c_str() : nullptr); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const wchar_t* m_name;
    std::optional<std::wstring> m_old;
};

TEST(InfoWin, ComputerNameFromTheEnvironment)
{
    struct Case { const wchar_t* computerName; const wchar_t* hostName; std::string expected; };
    const Case cases[] = {
        {L"WORKSHOP-PC", L"other", "WORKSHOP-PC"},
        {L"ЦЕХ-1", nullptr, "ЦЕХ-1"},
        {nullptr, L"linux-box", "linux-box"},
        {L"bad\xD800name", L"fallback", "fallback"},  // unpaired surrogate: not Unicode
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
