// Starting the setup program through the Windows shell; runs under Wine in
// the cross-build with a stand-in setup program built beside this test.

#include "host/installer.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/os_error_win.h"
#include "tests/host/host_test_support.h"

namespace kamuro::host {
namespace {

using namespace kamuro::host::test;
namespace fs = std::filesystem;

fs::path folderOfThisTest()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return fs::path(path).parent_path();
}

fs::path temporaryFolder()
{
    wchar_t path[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, path);
    return fs::path(path);
}

// Waits for the stand-in's log; the bound only keeps a broken run from
// waiting forever, nothing is measured.
std::string waitForLog(const fs::path& log)
{
    for (int i = 0; i < 1200 && !fs::exists(log); ++i) ::Sleep(50);
    return readBytes(log);
}

TEST(InstallerWin, ParametersArePassiveRelaunchAndTheQuotedArguments)
{
    struct Case {
        std::vector<std::string> arguments;
        std::wstring expected;
    };
    const Case kCases[] = {
        {{}, L"/P /R /ARGS"},
        {{"--hidden"}, L"/P /R /ARGS \"--hidden\""},
        {{"--server", "http://127.0.0.1:8080/a b/"}, L"/P /R /ARGS \"--server\" \"http://127.0.0.1:8080/a b/\""},
        {{"say \"hi\"", "C:\\dir\\", ""}, L"/P /R /ARGS \"say \\\"hi\\\"\" \"C:\\dir\\\\\" \"\""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.arguments.size());
        EXPECT_EQ(installerParameters(c.arguments), c.expected);
    }
}

TEST(InstallerWin, WriteInstallerUsesANewFolderUnderTheTemporaryFolder)
{
    const std::string bytes("MZ\0setup", 8);
    const fs::path first = pathOf(writeInstaller(bytes, "kamuro-cex-setup.exe"));
    const fs::path second = pathOf(writeInstaller(bytes, "kamuro-cex-setup.exe"));

    EXPECT_EQ(readBytes(first), bytes);
    EXPECT_EQ(first.filename(), "kamuro-cex-setup.exe");
    EXPECT_NE(first.parent_path(), second.parent_path());
    // GetTempPathW ends with "\": its parent_path() is the folder itself.
    EXPECT_EQ(first.parent_path().parent_path(), temporaryFolder().parent_path());
    fs::remove_all(first.parent_path());
    fs::remove_all(second.parent_path());
}

TEST(InstallerWin, StartedInstallerGetsTheSwitchesAndTheProgramsArguments)
{
    struct Case {
        std::vector<std::string> arguments;
        std::string logged; // one argument per line, as the stand-in parsed them
    };
    const Case kCases[] = {
        {{"--hidden"}, "/P\n/R\n/ARGS\n--hidden\n"},
        {{}, "/P\n/R\n/ARGS\n"},
        {{"--server", "http://127.0.0.1/a b/", "Цех \"1\""},
         "/P\n/R\n/ARGS\n--server\nhttp://127.0.0.1/a b/\nЦех \"1\"\n"},
    };
    const std::string standIn = readBytes(folderOfThisTest() / "kamuro_stand_in_installer.exe");
    ASSERT_FALSE(standIn.empty());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.logged);
        const fs::path installer = pathOf(writeInstaller(standIn, "kamuro-cex-setup.exe"));
        const fs::path log = installer.parent_path() / "arguments.txt"; // the stand-in writes it there

        ASSERT_EQ(errorOf([&] { startInstaller(utf8Of(installer), c.arguments); }), "(no error)");

        EXPECT_EQ(waitForLog(log), c.logged);
        fs::remove_all(installer.parent_path());
    }
}

TEST(InstallerWin, ShellFailuresAreNamed)
{
    const fs::path folder = pathOf(writeInstaller("not a program", "update.xyz")).parent_path();
    struct Case {
        const char* why;
        fs::path path;
        std::string error;
    };
    const Case kCases[] = {
        {"no such file", folder / "missing-setup.exe", "ShellExecuteW failed with code 2"},
        {"no program for the extension", folder / "update.xyz", "no application is associated with the installer"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(errorOf([&] { startInstaller(utf8Of(c.path), {"--hidden"}); }), c.error);
    }
    fs::remove_all(folder);
}

} // namespace
} // namespace kamuro::host
