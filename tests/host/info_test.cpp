#include "host/host_error.h"
#include "host/info.h"
#include "host/os_error.h"
#include "tests/host/host_test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kamuro::host;

namespace {

using namespace kamuro::host::test;

// ---- Helpers ---------------------------------------------------------------

void writeText(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

std::optional<std::string> thrownText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const HostError& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

std::optional<std::string> systemName()
{
    char buffer[257] = {};
    if (::gethostname(buffer, 256) != 0) return std::nullopt;
    return std::string(buffer);
}

// ---- Support link ----------------------------------------------------------

TEST(InfoSupportLink, BuildsTheLinkOrRefusesTheNumber)
{
    struct Case {
        const char* what;
        std::string wa, text;
        std::optional<std::string> link; // none: "no support number"
    };
    const Case cases[] = {
        {"plus, code, brackets, dashes, spaces", "+7 (999) 123-45-67", "Hi", "https://wa.me/79991234567?text=Hi"},
        {"ten digits", "0123456789", "x", "https://wa.me/0123456789?text=x"},
        {"fifteen digits among letters", "a1b2c3d4e5f6g7h8i9j0k1l2m3n4o5p", "", "https://wa.me/123456789012345?text="},
        {"nine digits", "123-456-789", "x", std::nullopt},
        {"sixteen digits", "1234567890123456", "x", std::nullopt},
        {"no digits", "support", "x", std::nullopt},
        {"empty number", "", "x", std::nullopt},
        {"non-ASCII digits are dropped", "٧٩٩٩1234567890", "", "https://wa.me/1234567890?text="},
        {"empty message", "79990000000", "", "https://wa.me/79990000000?text="},
        {"space and Cyrillic", "79990000000", "В ц", "https://wa.me/79990000000?text=%D0%92%20%D1%86"},
        {"the support button's message", "79990000000",
         "Вопрос по программе KAMURO: KAMURO Цех. версия 0.10.0, компьютер ПК-1. ",
         "https://wa.me/79990000000?text="
         "%D0%92%D0%BE%D0%BF%D1%80%D0%BE%D1%81%20%D0%BF%D0%BE%20%D0%BF%D1%80%D0%BE%D0%B3%D1%80%D0%B0%D0%BC"
         "%D0%BC%D0%B5%20KAMURO%3A%20KAMURO%20%D0%A6%D0%B5%D1%85.%20%D0%B2%D0%B5%D1%80%D1%81%D0%B8%D1%8F"
         "%200.10.0%2C%20%D0%BA%D0%BE%D0%BC%D0%BF%D1%8C%D1%8E%D1%82%D0%B5%D1%80%20%D0%9F%D0%9A-1.%20"},
        {"kept and reserved characters", "79990000000", "a-b_c.d~e !\"#$%&'()*+,/:;<=>?@[\\]^`{|}",
         "https://wa.me/79990000000?text=a-b_c.d~e%20%21%22%23%24%25%26%27%28%29%2A%2B%2C%2F%3A%3B%3C%3D%3E"
         "%3F%40%5B%5C%5D%5E%60%7B%7C%7D"},
        {"four-byte character, control characters", "79990000000", "😀é\t\n",
         "https://wa.me/79990000000?text=%F0%9F%98%80%C3%A9%09%0A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.link) {
            EXPECT_EQ(supportLink(c.wa, c.text), *c.link);
        } else {
            EXPECT_EQ(thrownText([&] { supportLink(c.wa, c.text); }), "no support number");
        }
    }
}

TEST(InfoSupportLink, CutsTheMessageTo300Characters)
{
    const std::string prefix = "https://wa.me/79990000000?text=";
    struct Case {
        const char* what;
        std::string text;
        std::string encoded;
    };
    const Case cases[] = {
        {"300 letters stay", repeat("a", 300), repeat("a", 300)},
        {"301 letters lose the last", repeat("a", 300) + "b", repeat("a", 300)},
        {"300 Cyrillic letters give 600 bytes", repeat("В", 300), repeat("%D0%92", 300)},
        {"301 Cyrillic letters are cut", repeat("В", 300) + "Ж", repeat("%D0%92", 300)},
        {"four-byte characters count once", repeat("😀", 299) + "ab", repeat("%F0%9F%98%80", 299) + "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string link = supportLink("79990000000", c.text);
        EXPECT_EQ(link, prefix + c.encoded);
    }
    EXPECT_EQ(supportLink("79990000000", repeat("В", 300)).size(), prefix.size() + 1800);
}

TEST(InfoSupportLink, KeepsOnlyTheDigits)
{
    struct Case {
        std::string wa, digits;
    };
    const Case cases[] = {
        {"", ""},
        {"+7 (999) 123-45-67", "79991234567"},
        {"abc", ""},
        {"0-0 9", "009"},
        {"\xEF\xBC\x91"
         "1",
         "1"}, // a full-width one is not a digit "0" to "9"
    };
    for (const Case& c : cases) EXPECT_EQ(supportDigits(c.wa), c.digits) << c.wa;
}

// ---- Portable pieces of host_info ------------------------------------------

TEST(InfoText, OsAndVersion)
{
    EXPECT_EQ(programVersion(), "0.10.0");
#if defined(__linux__) && defined(__x86_64__)
    EXPECT_EQ(osText(), "linux x86_64");
#elif defined(_WIN32) && (defined(__x86_64__) || defined(_M_X64))
    EXPECT_EQ(osText(), "windows x86_64");
#endif
    const std::string os = osText();
    const auto space = os.find(' ');
    ASSERT_NE(space, std::string::npos);
    EXPECT_EQ(os.find(' ', space + 1), std::string::npos);
    EXPECT_GT(space, 0u);
    EXPECT_LT(space + 1, os.size());
}

TEST(InfoText, Utf8Validity)
{
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"Цех", true},
        {"😀", true},
        {"\xFF", false},
        {"\xD0", false},             // cut short
        {"\xC0\xAF", false},         // overlong "/"
        {"\xE0\x80\xAF", false},     // overlong "/"
        {"\xED\xA0\x80", false},     // a surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"a\x80", false},            // a lone continuation byte
    };
    for (const Case& c : cases) EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

TEST(InfoComputerName, ChoosesTheFirstUsableName)
{
    using Name = std::optional<std::string>;
    struct Case {
        const char* what;
        Name computerName, hostName, system;
        std::string host;
    };
    const Case cases[] = {
        {"COMPUTERNAME first", "ПК-1", "box", "sys", "ПК-1"},
        {"HOSTNAME next", std::nullopt, "box", "sys", "box"},
        {"system name then", std::nullopt, std::nullopt, "sys", "sys"},
        {"nothing", std::nullopt, std::nullopt, std::nullopt, "?"},
        {"an empty system name is no name", std::nullopt, std::nullopt, "", "?"},
        {"COMPUTERNAME that is not text", "\xFF", "box", "sys", "box"},
        {"HOSTNAME that is not text", std::nullopt, "\xC3", "sys", "sys"},
        {"system name that is not text", std::nullopt, std::nullopt, "\xFF", "?"},
        {"a set variable counts even when empty", "", "box", "sys", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(chooseComputerName(c.computerName, c.hostName, c.system), c.host);
    }
}

TEST(InfoDocuments, ReadsUserDirsFile)
{
    struct Case {
        const char* what;
        std::string file;
        std::optional<std::string> folder;
    };
    const Case cases[] = {
        {"relative to home", "XDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n", "/home/u/Документы"},
        {"absolute", "XDG_DOCUMENTS_DIR=\"/data/docs\"\n", "/data/docs"},
        {"among others with comments",
         "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n",
         "/home/u/Docs"},
        {"blanks around", "  XDG_DOCUMENTS_DIR = \"$HOME/Docs\"\r\n", "/home/u/Docs"},
        {"backslash escapes", "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"", "/home/u/My \"Docs\""},
        {"trailing slash dropped", "XDG_DOCUMENTS_DIR=\"$HOME/Docs/\"", "/home/u/Docs"},
        {"the last line wins", "XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"\n", "/home/u/B"},
        {"home itself switches it off", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", std::nullopt},
        {"home alone switches it off", "XDG_DOCUMENTS_DIR=\"$HOME\"\n", std::nullopt},
        {"a relative path is refused", "XDG_DOCUMENTS_DIR=\"Docs\"\n", std::nullopt},
        {"another variable is refused", "XDG_DOCUMENTS_DIR=\"$HOMEDIR/Docs\"\n", std::nullopt},
        {"no quotes", "XDG_DOCUMENTS_DIR=$HOME/Docs\n", std::nullopt},
        {"commented out", "#XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", std::nullopt},
        {"another key", "XDG_DOCUMENTS_DIRS=\"$HOME/Docs\"\n", std::nullopt},
        {"empty file", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(documentsFolderFromUserDirs(c.file, "/home/u"), c.folder);
    }
    EXPECT_EQ(documentsFolderFromUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Docs\"", "/home/u/"), "/home/u/Docs");
    EXPECT_EQ(documentsFolderFromUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Docs\"", "/"), "/Docs");
    EXPECT_EQ(documentsFolderFromUserDirs("XDG_DOCUMENTS_DIR=\"$HOME/Docs\"", ""), std::nullopt);
}

// ---- host_info on this machine ---------------------------------------------

TEST(InfoService, ComputerNameFromTheEnvironment)
{
    using Value = std::optional<std::string>;
    const std::optional<std::string> system = systemName();
    const std::string systemOrUnknown = system && !system->empty() && isValidUtf8(*system) ? *system : std::string("?");
    struct Case {
        const char* what;
        Value computerName, hostName;
        std::string host;
    };
    const Case cases[] = {
        {"COMPUTERNAME set", "ЦЕХ-7", "box", "ЦЕХ-7"},
        {"COMPUTERNAME removed, HOSTNAME set", std::nullopt, "box-2", "box-2"},
        {"COMPUTERNAME not text", "\xFF\xFE", "box-3", "box-3"},
        {"both removed", std::nullopt, std::nullopt, systemOrUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnvironment computerName("COMPUTERNAME", c.computerName);
        ScopedEnvironment hostName("HOSTNAME", c.hostName);
        const HostInfo info = hostInfoService();
        EXPECT_EQ(info.host, c.host);
        EXPECT_EQ(info.os, osText());
        EXPECT_EQ(info.version, "0.10.0");
    }
}

TEST(InfoService, DocumentsFolder)
{
    TempFolder home;
    TempFolder otherConfig;
    const std::string userDirs = home / ".config/user-dirs.dirs";
    const std::string otherUserDirs = otherConfig / "user-dirs.dirs";
    struct Case {
        const char* what;
        std::optional<std::string> documentsVariable, configHome;
        std::optional<std::string> userDirsText, otherUserDirsText;
        std::string docs;
    };
    const Case cases[] = {
        {"nothing configured", std::nullopt, std::nullopt, std::nullopt, std::nullopt, home / "Documents"},
        {"XDG_DOCUMENTS_DIR in the environment", "/srv/labels", std::nullopt, "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n",
         std::nullopt, "/srv/labels"},
        {"a relative XDG_DOCUMENTS_DIR is ignored", "labels", std::nullopt, std::nullopt, std::nullopt,
         home / "Documents"},
        {"user-dirs.dirs relative to home", std::nullopt, std::nullopt, "XDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n",
         std::nullopt, home / "Документы"},
        {"user-dirs.dirs absolute", std::nullopt, std::nullopt, "XDG_DOCUMENTS_DIR=\"/mnt/docs\"\n", std::nullopt,
         "/mnt/docs"},
        {"user-dirs.dirs without the folder", std::nullopt, std::nullopt, "XDG_MUSIC_DIR=\"$HOME/Music\"\n",
         std::nullopt, home / "Documents"},
        {"XDG_CONFIG_HOME names the file", std::nullopt, otherConfig.str(), "XDG_DOCUMENTS_DIR=\"$HOME/A\"\n",
         "XDG_DOCUMENTS_DIR=\"$HOME/B\"\n", home / "B"},
        {"a relative XDG_CONFIG_HOME is ignored", std::nullopt, "relative", "XDG_DOCUMENTS_DIR=\"$HOME/A\"\n",
         "XDG_DOCUMENTS_DIR=\"$HOME/B\"\n", home / "A"},
    };
    ScopedEnvironment homeVariable("HOME", home.str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(userDirs);
        fs::remove(otherUserDirs);
        if (c.userDirsText) writeText(userDirs, *c.userDirsText);
        if (c.otherUserDirsText) writeText(otherUserDirs, *c.otherUserDirsText);
        ScopedEnvironment documents("XDG_DOCUMENTS_DIR", c.documentsVariable);
        ScopedEnvironment configHome("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(hostInfoService().docs, c.docs);
    }
}

// ---- open_support on this machine ------------------------------------------

// A stand-in xdg-open, first on PATH, that writes how many arguments it got
// and its first argument to a file.
class StandInOpener {
public:
    StandInOpener()
    {
        const std::string script = m_folder / "xdg-open";
        writeText(script, "#!/bin/sh\nprintf '%s\\n%s' \"$#\" \"$1\" > '" + recordPart() + "'\nmv '" + recordPart() +
                              "' '" + record() + "'\n");
        ::chmod(script.c_str(), 0755);
    }

    std::string folder() const { return m_folder.str(); }
    std::string record() const { return m_folder / "record"; }

    // What the stand-in wrote, once it has; none after ten seconds.
    std::optional<std::string> waitForRecord() const
    {
        for (int i = 0; i < 1000; ++i) {
            if (fs::exists(record())) return readText(record());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }

private:
    std::string recordPart() const { return m_folder / "record.part"; }

    TempFolder m_folder;
};

TEST(InfoOpenSupport, HandsTheLinkToTheOpener)
{
    struct Case {
        std::string wa, text;
    };
    const Case cases[] = {
        {"+7 (999) 123-45-67", "Вопрос по программе KAMURO: KAMURO Цех. "},
        {"79990000000", ""},
        {"79990000000", "it's \"quoted\" $HOME; `x` * ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        StandInOpener opener;
        ScopedEnvironment path("PATH", opener.folder() + ":/usr/bin:/bin");
        openSupportService(c.wa, c.text);
        EXPECT_EQ(opener.waitForRecord(), "1\n" + supportLink(c.wa, c.text));
    }
}

TEST(InfoOpenSupport, RefusesABadNumberWithoutStartingTheOpener)
{
    StandInOpener opener;
    ScopedEnvironment path("PATH", opener.folder() + ":/usr/bin:/bin");
    EXPECT_EQ(thrownText([] { openSupportService("123456789", "x"); }), "no support number");
    EXPECT_EQ(thrownText([] { openSupportService("1234567890123456", "x"); }), "no support number");
    // A good call afterwards is the first the stand-in records.
    openSupportService("1234567890", "ok");
    EXPECT_EQ(opener.waitForRecord(), "1\nhttps://wa.me/1234567890?text=ok");
}

TEST(InfoOpenSupport, ReportsAnOpenerThatCannotStart)
{
    TempFolder empty;
    ScopedEnvironment path("PATH", empty.str());
    EXPECT_EQ(thrownText([] { openSupportService("79990000000", "x"); }), osErrorText(ENOENT));
}

} // namespace
