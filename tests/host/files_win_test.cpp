// File services on Windows; runs under Wine in the cross-build.

#include "host/association_win.h"
#include "host/files.h"
#include "host/host_error.h"
#include "host/os_error.h"
#include "host/os_error_win.h"
#include "tests/host/host_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace kamuro::host {
namespace {

using namespace kamuro::host::test;

namespace fs = std::filesystem;

class FilesWin : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("kamuro-files-" + std::to_string(::GetCurrentProcessId()) + "-" +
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
    struct Case {
        std::string name, bytes;
    };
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
    // A folder at the temporary name or at the name is refused, not
    // written into or replaced.
    fs::create_directory(m_dir / ".t.nc.kamuro-part");
    EXPECT_EQ(errorOf([&] { writeFileService(dir(), "t.nc", "x"); }), "not a file: " + dir() + "\\.t.nc.kamuro-part");
    EXPECT_EQ(errorOf([&] { writeFileService(dir(), "sub.pdf", "x"); }), "not a file: " + dir() + "\\sub.pdf");
    EXPECT_TRUE(fs::is_directory(m_dir / "sub.pdf"));
    EXPECT_FALSE(fs::exists(m_dir / ".sub.pdf.kamuro-part"));
}

// Digests by the standard's own examples (FIPS 180-2: "abc", the empty
// message) and of a file above read_file's limit, which read_file refuses.
TEST_F(FilesWin, FileDigestReadsAnyFileInPieces)
{
    writeFileService(dir(), "abc.nc", "abc");
    writeFileService(dir(), "empty.nc", "");
    EXPECT_EQ(fileDigestService(dir(), "abc.nc"),
              std::optional<std::string>("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(fileDigestService(dir() + "\\", "empty.nc"),
              std::optional<std::string>("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    {
        std::ofstream(m_dir / "big.nc", std::ios::binary) << std::string(kMaxReadFileBytes + 1, '\0');
    }
    EXPECT_EQ(errorOf([&] { readFileService(dir(), "big.nc"); }), "too big: " + dir() + "\\big.nc");
    const std::optional<std::string> big = fileDigestService(dir(), "big.nc");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->size(), 64u);
    // Beyond the largest file the agent writes: named by its size, unread.
    fs::resize_file(m_dir / "big.nc", kMaxDigestBytes + 1);
    EXPECT_EQ(fileDigestService(dir(), "big.nc"), "size:" + std::to_string(kMaxDigestBytes + 1));
    fs::create_directory(m_dir / "sub.nc");
    EXPECT_EQ(errorOf([&] { fileDigestService(dir(), "sub.nc"); }), "not a file: " + dir() + "\\sub.nc");
    EXPECT_EQ(fileDigestService(dir(), "none.nc"), std::nullopt);
}

TEST_F(FilesWin, DeviceNamesNeverReachTheFileSystem)
{
    for (const char* name : {"NUL", "con.txt", "COM1.nc", "lpt3"}) {
        EXPECT_EQ(errorOf([&] { writeFileService(dir(), name, "x"); }), std::string("bad file name: ") + name);
        EXPECT_EQ(errorOf([&] { readFileService(dir(), name); }), std::string("bad file name: ") + name);
    }
    EXPECT_TRUE(fs::is_empty(m_dir));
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

// Wine 8 cannot make a symbolic link or a mount point (CreateSymbolicLinkW
// answers success and makes nothing), so the classification of reparse
// points is checked here as a table; the services call it on the tag the
// system reports for the path.
TEST(FilesWinLinks, OnlySymbolicLinksAndMountPointsAreLinks)
{
    static_assert(kReparseTagSymlink == static_cast<std::uint32_t>(IO_REPARSE_TAG_SYMLINK));
    static_assert(kReparseTagMountPoint == static_cast<std::uint32_t>(IO_REPARSE_TAG_MOUNT_POINT));
    struct Case {
        const char* what;
        std::uint32_t tag;
        bool link;
    };
    const Case kCases[] = {
        {"symbolic link", IO_REPARSE_TAG_SYMLINK, true},
        {"mount point (junction)", IO_REPARSE_TAG_MOUNT_POINT, true},
        {"cloud file (OneDrive Documents)", IO_REPARSE_TAG_CLOUD, false},
        {"cloud file, another provider", IO_REPARSE_TAG_CLOUD_6, false},
        {"OneDrive", IO_REPARSE_TAG_ONEDRIVE, false},
        {"deduplicated file", IO_REPARSE_TAG_DEDUP, false},
        {"app execution alias", IO_REPARSE_TAG_APPEXECLINK, false},
        {"hierarchical storage", IO_REPARSE_TAG_HSM, false},
        {"no tag", 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isLinkReparseTag(c.tag), c.link);
    }
}

TEST(FilesWinOpener, ExplorerIsTheOneInTheWindowsFolder)
{
    wchar_t folder[MAX_PATH] = {};
    const UINT length = ::GetWindowsDirectoryW(folder, MAX_PATH);
    ASSERT_GT(length, 0u);
    const std::string expected = toUtf8(std::wstring(folder, length)) + "\\explorer.exe";
    EXPECT_EQ(explorerProgram(), expected);
    EXPECT_TRUE(fs::is_regular_file(pathOf(expected))) << expected;
}

// The started processes whose parent is this test, by their image path.
std::vector<std::pair<DWORD, std::wstring>> childProcesses()
{
    std::vector<std::pair<DWORD, std::wstring>> children;
    HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return children;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
        if (entry.th32ParentProcessID != ::GetCurrentProcessId()) continue;
        std::wstring image(MAX_PATH, L'\0');
        DWORD size = MAX_PATH;
        HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (process && ::QueryFullProcessImageNameW(process, 0, image.data(), &size))
            image.resize(size);
        else
            image = entry.szExeFile;
        if (process) ::CloseHandle(process);
        children.emplace_back(entry.th32ProcessID, image);
    }
    ::CloseHandle(snapshot);
    return children;
}

void endProcess(DWORD id)
{
    if (HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id)) {
        ::TerminateProcess(process, 0);
        ::WaitForSingleObject(process, 5000);
        ::CloseHandle(process);
    }
}

// An "explorer.exe" in the current folder comes first in the search order
// for a bare name; the opener must be the Windows folder's all the same.
TEST_F(FilesWin, OpenerIsStartedByItsFullPathNotFromTheCurrentFolder)
{
    writeFileService(dir(), "explorer.exe", "not a program");
    writeFileService(dir(), "label.pdf", "%PDF-1.4");
    wchar_t previous[MAX_PATH] = {};
    ::GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(::SetCurrentDirectoryW(m_dir.wstring().c_str()));
    const std::string error = errorOf([&] { openPathService(dir() + "\\label.pdf"); });
    ::SetCurrentDirectoryW(previous);

    // The decoy cannot start: the opener started is the system's explorer
    // (Wine reports its built-in image under system32).
    EXPECT_EQ(error, "(no error)");
    std::vector<fs::path> started;
    for (const auto& [id, image] : childProcesses()) {
        started.emplace_back(image);
        endProcess(id); // Wine's explorer waits for a display that never comes
    }
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(::lstrcmpiW(started[0].filename().c_str(), L"explorer.exe"), 0) << utf8Of(started[0]);
    EXPECT_NE(::lstrcmpiW(started[0].parent_path().c_str(), m_dir.c_str()), 0) << utf8Of(started[0]);
}

// A PDF is handed to explorer only when a program opens such files (Wine
// has one for ".pdf" and ".txt"); otherwise the system says why.
TEST(FileAssociation, TellsWhenNoProgramOpensAKindOfFile)
{
    EXPECT_EQ(noProgramFor(L".pdf"), std::nullopt);
    EXPECT_EQ(noProgramFor(L".txt"), std::nullopt);
    const std::optional<std::string> none = noProgramFor(L".kamuro-nothing-opens-this");
    ASSERT_TRUE(none.has_value());
    EXPECT_NE(none->find("(0x80070483)"), std::string::npos) << *none;
}

} // namespace
} // namespace kamuro::host
