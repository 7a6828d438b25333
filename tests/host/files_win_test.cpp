// File services on Windows; runs under Wine in the cross-build.

#include "host/files.h"
#include "host/host_error.h"
#include "host/os_error.h"
#include "tests/host/host_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace kamuro::host {
namespace {

using namespace kamuro::host::test;

namespace fs = std::filesystem;

class FilesWin : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() /
                ("kamuro-files-" + std::to_string(::GetCurrentProcessId()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string dir() const { return utf8Of(m_dir); }

    fs::path m_dir;
};

TEST_F(FilesWin, WriteThenReadGivesTheBytes)
{
    struct Case { std::string name, bytes; };
    const Case cases[] = {
        {"label.zpl", "^XA^FDhello^FS^XZ"},
        {"empty.bin", ""},
        {"этикетка №1.pdf", std::string("%PDF\0\r\n\xFF", 8)},
        {"big.bin", std::string(200'000, 'x')},
    };
    for (const Case& c : cases) {
        const std::string path = writeFileService(dir(), c.name, c.bytes);
        EXPECT_EQ(path, dir() + "\\" + c.name);
        // Another reader (the C++ library) sees the same bytes under that name.
        std::ifstream in(pathOf(path), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.bytes) << c.name;
        EXPECT_EQ(readFileService(dir(), c.name), std::optional<std::string>(c.bytes)) << c.name;
        EXPECT_FALSE(fs::exists(pathOf(dir() + "\\" + temporaryFileName(c.name)))) << c.name;
    }
}

TEST_F(FilesWin, WriteReplacesAnExistingFile)
{
    writeFileService(dir(), "a.txt", "first, and longer");
    writeFileService(dir(), "a.txt", "second");
    EXPECT_EQ(readFileService(dir(), "a.txt"), std::optional<std::string>("second"));
}

TEST_F(FilesWin, FolderTextIsTrimmedAndSlashEndAccepted)
{
    EXPECT_EQ(writeFileService("  " + dir() + "\n", "t.txt", "1"), dir() + "\\t.txt");
    EXPECT_EQ(writeFileService(dir() + "\\", "u.txt", "2"), dir() + "\\u.txt");
    EXPECT_EQ(readFileService(dir() + "/", "u.txt"), std::optional<std::string>("2"));
}

TEST_F(FilesWin, FailureTexts)
{
    const std::string missing = dir() + "\\missing";
    fs::create_directory(m_dir / "sub.pdf");
    EXPECT_EQ(errorOf([&] { writeFileService(missing, "a.txt", "x"); }), "no folder: " + missing);
    EXPECT_EQ(errorOf([&] { writeFileService(dir(), "a/b", "x"); }), "bad file name: a/b");
    EXPECT_EQ(errorOf([&] { readFileService(dir(), ".hidden"); }), "bad file name: .hidden");
    EXPECT_EQ(errorOf([&] { readFileService(dir(), "sub.pdf"); }), "not a file: " + dir() + "\\sub.pdf");
    EXPECT_EQ(readFileService(dir(), "none.txt"), std::nullopt);
    EXPECT_EQ(readFileService(missing, "none.txt"), std::nullopt);
}

// A path holding a NUL names nothing, whatever the part before the NUL
// names: x.exe\0.pdf must not reach explorer as x.exe.
TEST_F(FilesWin, PathsHoldingANulNameNothing)
{
    writeFileService(dir(), "run.exe", "MZ");
    writeFileService(dir(), "real.nc", "real");
    const std::string nul(1, '\0');
    EXPECT_EQ(errorOf([&] { openPathService(dir() + "\\run.exe" + nul + ".pdf"); }), "only a PDF the app saved");
    EXPECT_EQ(errorOf([&] { revealService(dir() + "\\run.exe" + nul + "\\a.pdf"); }), invalidNameText());
    EXPECT_EQ(errorOf([&] { writeFileService(dir() + nul + "\\x", "a.nc", "x"); }), invalidNameText());
    EXPECT_EQ(readFileService(dir() + "\\real.nc" + nul, "a.nc"), std::nullopt);
    const DirCheck check = checkDirService(dir() + nul + "\\missing");
    EXPECT_FALSE(check.exists);
    EXPECT_FALSE(check.writable);
    EXPECT_EQ(check.error, std::nullopt);
    EXPECT_FALSE(fs::exists(m_dir / "a.nc"));
    EXPECT_FALSE(fs::exists(m_dir / std::string(kProbeFileName)));
}

TEST_F(FilesWin, CheckDir)
{
    const DirCheck here = checkDirService(dir());
    EXPECT_TRUE(here.exists);
    EXPECT_TRUE(here.writable);
    EXPECT_EQ(here.error, std::nullopt);
    EXPECT_FALSE(fs::exists(m_dir / std::string(kProbeFileName)));

    const DirCheck missing = checkDirService(dir() + "\\missing");
    EXPECT_FALSE(missing.exists);
    EXPECT_FALSE(missing.writable);
    EXPECT_EQ(missing.error, std::nullopt);
}

TEST_F(FilesWin, OpenPathRefusesAllButAnExistingPdfFile)
{
    writeFileService(dir(), "notes.txt", "x");
    fs::create_directory(m_dir / "folder.pdf");
    const std::string refused[] = {
        dir() + "\\notes.txt",
        dir() + "\\folder.pdf",
        dir() + "\\missing.pdf",
    };
    for (const std::string& path : refused)
        EXPECT_EQ(errorOf([&] { openPathService(path); }), "only a PDF the app saved") << path;
}

} // namespace
} // namespace kamuro::host
