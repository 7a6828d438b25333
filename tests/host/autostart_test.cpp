// The start-at-logon entry on Linux: the desktop entry file in the XDG
// autostart folder, its Exec quoting, and the user's switched-off mark.

#include "host/autostart.h"

#include "host/host_error.h"
#include "host/os_error.h"
#include "tests/host/host_test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace fs = std::filesystem;
using namespace kamuro::host;

namespace {

using namespace kamuro::host::test;

const AutostartEntry kProgram{std::string(kAutostartName), "/usr/bin/kamuro-cex", {"--hidden"}};

std::string expectedFile(const std::string& execLine)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=KAMURO Цех\n"
           "Exec=" +
           execLine +
           "\n"
           "Icon=ru.kamuro.cex\n"
           "X-GNOME-Autostart-enabled=true\n"
           "Terminal=false\n";
}

TEST(Autostart, ExecArgumentQuoting)
{
    struct Case {
        const char* argument;
        const char* quoted;
        const char* why;
    };
    const Case kCases[] = {
        {"/usr/bin/kamuro-cex", "/usr/bin/kamuro-cex", "nothing reserved: as it is"},
        {"--hidden", "--hidden", "an option needs no quotes"},
        {"/opt/My App/cex", "\"/opt/My App/cex\"", "a space forces quotes"},
        {"/opt/say \"hi\"", "\"/opt/say \\\"hi\\\"\"", "quotes are escaped inside quotes"},
        {"/opt/$HOME/cex", "\"/opt/\\$HOME/cex\"", "$ is escaped, not expanded"},
        {"/opt/a`b", "\"/opt/a\\`b\"", "backtick escaped"},
        {"/opt/a\\b", "\"/opt/a\\\\b\"", "backslash escaped inside quotes"},
        {"/opt/it's", "\"/opt/it's\"", "a single quote is reserved but not escaped"},
        {"/opt/100%/cex", "/opt/100%%/cex", "a literal % is doubled"},
        {"/opt/50% off", "\"/opt/50%% off\"", "% doubled inside quotes too"},
        {"", "\"\"", "an empty argument stays an argument"},
        {"/opt/Цех/cex", "/opt/Цех/cex", "UTF-8 letters are not reserved"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(desktopExecArgument(c.argument), c.quoted);
    }
}

TEST(Autostart, EnableWritesTheExactDesktopEntry)
{
    struct Case {
        std::string executable;
        std::string execLine;
        const char* why;
    };
    const Case kCases[] = {
        {"/usr/bin/kamuro-cex", "/usr/bin/kamuro-cex --hidden", "plain path"},
        {"/opt/KAMURO Цех/kamuro-cex", "\"/opt/KAMURO Цех/kamuro-cex\" --hidden", "space and Cyrillic"},
        // The string escapes of the file come after the Exec quoting: a
        // quoted \$ is written \\$, a quoted \" is written \\".
        {"/opt/$x \"q\"/cex", "\"/opt/\\\\$x \\\\\"q\\\\\"/cex\" --hidden", "dollar and quotes"},
        {"/opt/a\\b c", "\"/opt/a\\\\\\\\b c\" --hidden", "a backslash becomes four"},
    };
    TempFolder config;
    ScopedEnvironment configHome("XDG_CONFIG_HOME", config.str());
    const fs::path file = config.path() / "autostart" / "ru.kamuro.cex.desktop";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        const AutostartEntry entry{std::string(kAutostartName), c.executable, {"--hidden"}};
        enableAutostart(entry);
        EXPECT_EQ(readBytes(file), expectedFile(c.execLine));
        EXPECT_TRUE(autostartEnabled(entry));
        // The temporary file of the replacement is gone.
        EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
    }
}

TEST(Autostart, SwitchedOffMarksAndEnableAgain)
{
    struct Case {
        std::string extraLines;
        bool enabled;
        const char* why;
    };
    const Case kCases[] = {
        {"", true, "the entry as written"},
        {"Hidden=true\n", false, "the XDG switched-off mark"},
        {"Hidden = true\n", false, "spaces around = are allowed"},
        {"X-GNOME-Autostart-enabled=false\n", false, "GNOME's switched-off mark"},
        {"Hidden=false\n", true, "Hidden=false is on"},
        {"[Desktop Action x]\nHidden=true\n", true, "a key of another group does not count"},
    };
    TempFolder config;
    ScopedEnvironment configHome("XDG_CONFIG_HOME", config.str());
    const fs::path file = config.path() / "autostart" / "ru.kamuro.cex.desktop";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        enableAutostart(kProgram);
        writeBytes(file, readBytes(file) + c.extraLines);
        EXPECT_EQ(autostartEnabled(kProgram), c.enabled);
        enableAutostart(kProgram);
        EXPECT_TRUE(autostartEnabled(kProgram)) << "enable switches the entry on again";
        EXPECT_EQ(readBytes(file), expectedFile("/usr/bin/kamuro-cex --hidden"));
    }
}

TEST(Autostart, DisableRemovesTheFileAndAbsentIsFine)
{
    TempFolder config;
    ScopedEnvironment configHome("XDG_CONFIG_HOME", config.str());
    const fs::path file = config.path() / "autostart" / "ru.kamuro.cex.desktop";
    EXPECT_FALSE(autostartEnabled(kProgram)) << "no folder yet";
    EXPECT_EQ(errorOf([] { disableAutostart(kProgram); }), "(no error)");
    enableAutostart(kProgram);
    ASSERT_TRUE(fs::exists(file));
    disableAutostart(kProgram);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(autostartEnabled(kProgram));
    EXPECT_EQ(errorOf([] { disableAutostart(kProgram); }), "(no error)");
}

TEST(Autostart, FolderFollowsXdgConfigHomeElseHome)
{
    struct Case {
        std::optional<std::string> configHome;
        bool underHome;
        const char* why;
    };
    TempFolder home;
    TempFolder config;
    const Case kCases[] = {
        {config.str(), false, "an absolute XDG_CONFIG_HOME"},
        {std::nullopt, true, "unset"},
        {"", true, "empty counts as unset"},
        {"relative/config", true, "a relative value is ignored"},
    };
    ScopedEnvironment homeVariable("HOME", home.str());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        ScopedEnvironment configHome("XDG_CONFIG_HOME", c.configHome);
        const fs::path expected = (c.underHome ? home.path() / ".config" : config.path()) / "autostart" /
                                  "ru.kamuro.cex.desktop";
        enableAutostart(kProgram);
        EXPECT_TRUE(fs::exists(expected)) << expected;
        disableAutostart(kProgram);
        EXPECT_FALSE(fs::exists(expected)) << expected;
    }
    EXPECT_EQ(autostartFolder(std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(autostartFolder(std::nullopt, "/"), "/.config/autostart");
}

TEST(Autostart, FolderThatCannotBeMadeFailsWithTheSystemText)
{
    TempFolder base;
    writeBytes(base.path() / "file", "not a folder");
    ScopedEnvironment configHome("XDG_CONFIG_HOME", base / "file");
    EXPECT_EQ(errorOf([] { enableAutostart(kProgram); }), osErrorText(ENOTDIR));
    EXPECT_EQ(osErrorText(ENOTDIR), "Not a directory (os error 20)");
    EXPECT_FALSE(autostartEnabled(kProgram)) << "nothing can be there";
}

TEST(Autostart, CurrentExecutableIsThisTestProgram)
{
    const fs::path path = currentExecutable();
    EXPECT_TRUE(path.is_absolute()) << path;
    EXPECT_EQ(path.filename(), "kamuro_host_tests");
    EXPECT_TRUE(fs::equivalent(path, "/proc/self/exe"));
}

} // namespace
