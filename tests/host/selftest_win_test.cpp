// The "--selftest" mode with the Windows services and user-scope data
// protection; runs under Wine in the cross-build.

#include "host/selftest.h"

#include "host/files.h"
#include "host/native_services.h"
#include "host/store.h"
#include "tests/host/host_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace kamuro::host {
namespace {

using namespace kamuro::host::test;

namespace fs = std::filesystem;

std::vector<std::string> splitCrLf(std::string text)
{
    std::vector<std::string> lines;
    for (std::size_t end; (end = text.find("\r\n")) != std::string::npos; text.erase(0, end + 2))
        lines.push_back(text.substr(0, end));
    lines.push_back(text);
    return lines;
}

class SelfTestWin : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_root = fs::temp_directory_path() / ("kamuro-selftest-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root);
    }
    void TearDown() override { fs::remove_all(m_root); }

    std::string root() const { return utf8Of(m_root); }

    fs::path m_root;
};

TEST_F(SelfTestWin, DataProtectionLine)
{
    NativeServices services(utf8Of(m_root / "data"));
    const SelfTestReport report = runSelfTest(services, root(), nativeProtection());

    ASSERT_EQ(report.lines.size(), 6u);
    std::smatch size;
    ASSERT_TRUE(std::regex_match(report.lines[0], size, std::regex(R"(dpapi: ok \((\d+) bytes\))"))) << report.lines[0];
    EXPECT_GT(std::stoul(size[1].str()), 15u);
}

TEST_F(SelfTestWin, FolderGetsTheProbeFileAndTheReport)
{
    NativeServices services(utf8Of(m_root / "data"));
    std::ostringstream out;

    const int exitCode = selfTestMain(services, root(), out);

    const std::string text = readBytes(m_root / "kamuro-selftest.txt");
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(out.str(), text + "\n");
    EXPECT_EQ(readBytes(m_root / "0001x001x1.txt"), "selftest");

    const std::vector<std::string> lines = splitCrLf(text);
    ASSERT_EQ(lines.size(), 6u) << text;
    EXPECT_EQ(lines[1], "file: ok " + joinPath(root(), "0001x001x1.txt", PathStyle::Windows));
    EXPECT_EQ(lines[2], "bad name refused: true");
    EXPECT_EQ(lines[3].rfind("printers: [", 0), 0u) << lines[3]; // whatever the spooler knows here
    EXPECT_EQ(lines[4].rfind("print to nothing refused: принтер «KAMURO no such printer» не найден: ", 0), 0u)
        << lines[4];
    EXPECT_EQ(lines[5], "bad: 0");
}

TEST_F(SelfTestWin, MissingFolderCountsOneFailureAndWritesNoReport)
{
    const std::string missing = utf8Of(m_root / "missing");
    NativeServices services(utf8Of(m_root / "data"));
    std::ostringstream out;

    EXPECT_EQ(selfTestMain(services, missing, out), 1);

    std::string text = out.str();
    ASSERT_EQ(text.back(), '\n');
    text.pop_back();
    const std::vector<std::string> lines = splitCrLf(text);
    ASSERT_EQ(lines.size(), 6u) << text;
    EXPECT_EQ(lines[1], "file: no folder: " + missing);
    EXPECT_EQ(lines[5], "bad: 1");
    EXPECT_FALSE(fs::exists(m_root / "missing"));
}

} // namespace
} // namespace kamuro::host
