// Replacing the program's file and starting it again, on Linux.

#include "host/installer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "host/os_error.h"
#include "tests/host/host_test_support.h"

namespace kamuro::host {
namespace {

using namespace kamuro::host::test;
namespace fs = std::filesystem;

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A user id that is not ours, for a file we may not replace.
uid_t otherUser() { return ::geteuid() == 0 ? 65534 : 0; }

TEST(Installer, CanReplaceOnlyOwnRegularFilesInWritableFolders)
{
    TempFolder folder;
    writeBytes(folder / "kamuro-cex", "old");
    fs::create_directory(folder / "a-folder");
    writeBytes(folder / "foreign", "root's");
    const bool chowned = ::chown((folder / "foreign").c_str(), otherUser(), ::getegid()) == 0;

    struct Case {
        const char* why;
        std::string exe;
        bool expected;
    };
    const Case kCases[] = {
        {"our file in our folder", folder / "kamuro-cex", true},
        {"no such file", folder / "missing", false},
        {"a folder, not a file", folder / "a-folder", false},
        {"a file in a folder that does not exist", folder / "none/kamuro-cex", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(canReplaceExecutable(c.exe), c.expected);
    }
    // Another user's file, as a package manager installs it.
    if (chowned)
        EXPECT_FALSE(canReplaceExecutable(folder / "foreign"));
    else
        EXPECT_FALSE(canReplaceExecutable("/bin/sh"));
}

TEST(Installer, ReplaceWritesTheNewBytesExecutableAndLeavesNoTemporary)
{
    TempFolder folder;
    const std::string exe = folder / "kamuro-cex";
    writeBytes(exe, "old program");
    ::chmod(exe.c_str(), 0700);

    replaceExecutable(exe, std::string("new\0program", 11));

    EXPECT_EQ(readBytes(exe), std::string("new\0program", 11));
    struct stat info {};
    ASSERT_EQ(::stat(exe.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"kamuro-cex"});
}

TEST(Installer, FailedReplaceKeepsTheOldFileAndRemovesTheTemporary)
{
    TempFolder folder;
    // A folder in the program's place: the rename over it fails.
    fs::create_directories(folder / "kamuro-cex/inside");

    struct Case {
        const char* why;
        std::string exe;
        std::string error;
    };
    const Case kCases[] = {
        {"rename over a folder", folder / "kamuro-cex", osErrorText(EISDIR)},
        {"folder missing", folder / "gone/kamuro-cex", osErrorText(ENOENT)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(errorOf([&] { replaceExecutable(c.exe, "new"); }), c.error);
        EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"kamuro-cex"});
        EXPECT_TRUE(fs::is_directory(folder / "kamuro-cex/inside"));
    }
}

TEST(Installer, RelaunchExecsTheProgramWithItsArguments)
{
    TempFolder folder;
    const std::string exe = folder / "kamuro-cex";
    const std::string marker = folder / "marker";
    replaceExecutable(exe, "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > \"" + marker + "\"\n");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        try {
            relaunch(exe, {"--hidden", "two words"});
        } catch (...) {
        }
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(readBytes(marker), exe + "|--hidden|two words|");
}

TEST(Installer, RelaunchOfAMissingProgramThrowsTheSystemText)
{
    TempFolder folder;
    EXPECT_EQ(errorOf([&] { relaunch(folder / "missing", {"--hidden"}); }), osErrorText(ENOENT));
}

} // namespace
} // namespace kamuro::host
