// The diagnostic run: its exact lines against a scripted set of services and
// a scripted data protection, then the whole "--selftest" mode against this
// machine's own services in real folders.

#include "host/selftest.h"

#include "host/files.h"
#include "host/host_error.h"
#include "host/native_services.h"
#include "host/store.h"
#include "tests/host/host_test_support.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace kamuro::host {
namespace {

using namespace kamuro::host::test;

namespace fs = std::filesystem;

struct WriteCall {
    std::string dir, name, bytes;
};

struct PrintCall {
    std::string printer, bytes, title;
};

// Services that answer as scripted and remember what the run asked of them.
// None of the scripted errors means the call succeeds.
class ScriptedServices : public HostServices {
public:
    std::optional<std::string> fileError; // for every name but the bad one
    bool badNameAccepted = false;
    std::vector<std::string> printers;
    std::optional<std::string> printersError;
    std::optional<std::string> printError;

    std::vector<WriteCall> writes;
    std::vector<PrintCall> prints;

    std::string writeFile(const std::string& dir, const std::string& name, const std::string& bytes) override
    {
        writes.push_back({dir, name, bytes});
        if (name == "..\\x.txt" && !badNameAccepted) throw HostError("bad file name: " + name);
        if (fileError) throw HostError(*fileError);
        return dir + "/" + name;
    }
    std::vector<std::string> listPrinters() override
    {
        if (printersError) throw HostError(*printersError);
        return printers;
    }
    SpooledDocument printRaw(const std::string& printer, const std::string& bytes, const std::string& title) override
    {
        prints.push_back({printer, bytes, title});
        if (printError) throw HostError(*printError);
        return {"RAW", "1"};
    }

    // The run uses none of these.
    HostInfo info() override { throw unused(); }
    SpoolerStatus printerStatus(const std::string&, const std::optional<std::string>&) override { throw unused(); }
    void tcpSend(const std::string&, int, const std::string&) override { throw unused(); }
    std::string tcpQuery(const std::string&, int, const std::string&, const AnswerEnd&) override { throw unused(); }
    std::optional<std::string> readFile(const std::string&, const std::string&) override { throw unused(); }
    std::optional<std::string> fileDigest(const std::string&, const std::string&) override { throw unused(); }
    DirCheck checkDir(const std::string&) override { throw unused(); }
    std::optional<std::string> stateRead(const std::string&) override { throw unused(); }
    void stateWrite(const std::string&, const std::string&) override { throw unused(); }
    std::optional<std::string> secretGet() override { throw unused(); }
    void secretSet(const std::optional<std::string>&) override { throw unused(); }
    void openPath(const std::string&) override { throw unused(); }
    void reveal(const std::string&) override { throw unused(); }
    void openSupport(const std::string&, const std::string&) override { throw unused(); }

private:
    static std::logic_error unused() { return std::logic_error("not a self-test service"); }
};

// A stand-in protection: the blob is the bytes between two markers, so it is
// 4 bytes longer than its input.
std::string wrap(std::string_view bytes) { return "<<" + std::string(bytes) + ">>"; }
std::string unwrap(std::string_view blob) { return std::string(blob.substr(2, blob.size() - 4)); }

const std::string kProtectError = "Key not valid for use in specified state. (0x8009000B)";

ProtectFunctions workingProtection() { return {wrap, unwrap}; }

ProtectFunctions failingProtect()
{
    return {[](std::string_view) -> std::string { throw HostError(kProtectError); }, unwrap};
}

ProtectFunctions failingUnprotect()
{
    return {wrap, [](std::string_view) -> std::string { throw HostError(kProtectError); }};
}

ProtectFunctions wrongBytesBack()
{
    return {wrap, [](std::string_view) { return std::string("kamuro-selftesT"); }};
}

// "Protection" that hands the input back unchanged both ways.
ProtectFunctions noProtection()
{
    return {[](std::string_view bytes) { return std::string(bytes); },
            [](std::string_view blob) { return std::string(blob); }};
}

std::string joinedCrLf(const std::vector<std::string>& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i == 0 ? "" : "\r\n") + lines[i];
    return text;
}

std::vector<std::string> splitCrLf(std::string text)
{
    std::vector<std::string> lines;
    for (std::size_t end; (end = text.find("\r\n")) != std::string::npos; text.erase(0, end + 2))
        lines.push_back(text.substr(0, end));
    lines.push_back(text);
    return lines;
}

// --- the lines, against scripted services ------------------------------------

TEST(SelfTestLines, WholeRunWhenEverythingWorks)
{
    ScriptedServices services;
    services.printers = {"Zebra GK420t", "TSC TE200"};
    services.printError = "принтер «KAMURO no such printer» не найден: The printer name is invalid. (os error 1801)";

    const SelfTestReport report = runSelfTest(services, "/labels", workingProtection());

    const std::vector<std::string> expected = {
        "dpapi: ok (19 bytes)",
        "file: ok /labels/0001x001x1.txt",
        "bad name refused: true",
        "printers: [\"Zebra GK420t\", \"TSC TE200\"]",
        "print to nothing refused: принтер «KAMURO no such printer» не найден: The printer name is invalid. (os error "
        "1801)",
        "bad: 0",
    };
    EXPECT_EQ(report.lines, expected);
    EXPECT_EQ(report.failures, 0);
}

TEST(SelfTestLines, WhatTheServicesAreAsked)
{
    ScriptedServices services;
    runSelfTest(services, "/labels", workingProtection());

    ASSERT_EQ(services.writes.size(), 2u);
    EXPECT_EQ(services.writes[0].dir, "/labels");
    EXPECT_EQ(services.writes[0].name, "0001x001x1.txt");
    EXPECT_EQ(services.writes[0].bytes, "selftest");
    EXPECT_EQ(services.writes[1].dir, "/labels");
    EXPECT_EQ(services.writes[1].name, "..\\x.txt");
    EXPECT_EQ(services.writes[1].bytes, "");
    ASSERT_EQ(services.prints.size(), 1u);
    EXPECT_EQ(services.prints[0].printer, "KAMURO no such printer");
    EXPECT_EQ(services.prints[0].bytes, "^XA^XZ");
    EXPECT_EQ(services.prints[0].title, "selftest");
}

TEST(SelfTestLines, DataProtectionTable)
{
    struct Case {
        const char* what;
        ProtectFunctions protect;
        std::string line;
        int failures;
    };
    const Case kCases[] = {
        {"works", workingProtection(), "dpapi: ok (19 bytes)", 0},
        {"protect fails", failingProtect(), "dpapi: " + kProtectError, 1},
        {"unprotect fails", failingUnprotect(), "dpapi: " + kProtectError, 1},
        {"other bytes come back", wrongBytesBack(), "dpapi: WRONG", 1},
        {"blob equals the input", noProtection(), "dpapi: WRONG", 1},
        {"no functions", ProtectFunctions{}, "dpapi: bad_function_call", 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ScriptedServices services;
        const SelfTestReport report = runSelfTest(services, "/labels", c.protect);
        ASSERT_EQ(report.lines.size(), 6u);
        EXPECT_EQ(report.lines[0], c.line);
        EXPECT_EQ(report.failures, c.failures);
        EXPECT_EQ(report.lines[5], "bad: " + std::to_string(c.failures));
    }
}

TEST(SelfTestLines, FileTable)
{
    struct Case {
        std::optional<std::string> fileError;
        bool badNameAccepted;
        std::string fileLine, badNameLine;
        int failures;
    };
    const Case kCases[] = {
        {std::nullopt, false, "file: ok /labels/0001x001x1.txt", "bad name refused: true", 0},
        {std::nullopt, true, "file: ok /labels/0001x001x1.txt", "bad name refused: false", 0},
        {"no folder: /labels", false, "file: no folder: /labels", "bad name refused: true", 1},
        {"Permission denied (os error 13)", true, "file: Permission denied (os error 13)", "bad name refused: true", 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.fileLine + " / " + c.badNameLine);
        ScriptedServices services;
        services.fileError = c.fileError;
        services.badNameAccepted = c.badNameAccepted;
        const SelfTestReport report = runSelfTest(services, "/labels", workingProtection());
        ASSERT_EQ(report.lines.size(), 6u);
        EXPECT_EQ(report.lines[1], c.fileLine);
        EXPECT_EQ(report.lines[2], c.badNameLine);
        EXPECT_EQ(report.failures, c.failures);
    }
}

TEST(SelfTestLines, PrintersTable)
{
    struct Case {
        std::vector<std::string> printers;
        std::optional<std::string> error;
        std::string line;
    };
    const Case kCases[] = {
        {{}, std::nullopt, "printers: []"},
        {{"a"}, std::nullopt, "printers: [\"a\"]"},
        {{"a", "b"}, std::nullopt, "printers: [\"a\", \"b\"]"},
        {{"\\\\srv\\Zebra", "Label \"big\""},
         std::nullopt,
         "printers: [\"\\\\\\\\srv\\\\Zebra\", \"Label \\\"big\\\"\"]"},
        {{"Цех №1"}, std::nullopt, "printers: [\"Цех №1\"]"},
        {{}, "Bad file descriptor", "printers: Bad file descriptor"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        ScriptedServices services;
        services.printers = c.printers;
        services.printersError = c.error;
        const SelfTestReport report = runSelfTest(services, "/labels", workingProtection());
        ASSERT_EQ(report.lines.size(), 6u);
        EXPECT_EQ(report.lines[3], c.line);
        EXPECT_EQ(report.failures, 0); // the printer list is never counted
    }
}

TEST(SelfTestLines, PrintToNothingTable)
{
    struct Case {
        std::optional<std::string> error;
        std::string line;
    };
    const Case kCases[] = {
        {"StartDocPrinter: denied", "print to nothing refused: StartDocPrinter: denied"},
        {std::nullopt, "print to nothing: ok?"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.line);
        ScriptedServices services;
        services.printError = c.error;
        const SelfTestReport report = runSelfTest(services, "/labels", workingProtection());
        ASSERT_EQ(report.lines.size(), 6u);
        EXPECT_EQ(report.lines[4], c.line);
        EXPECT_EQ(report.failures, 0); // the spooler's answer is never counted
    }
}

TEST(SelfTestLines, BothFailuresCount)
{
    ScriptedServices services;
    services.fileError = "no folder: /labels";
    const SelfTestReport report = runSelfTest(services, "/labels", failingProtect());
    EXPECT_EQ(report.failures, 2);
    EXPECT_EQ(report.lines.back(), "bad: 2");
}

TEST(SelfTestMain, PrintsTheTextAndStoresItThroughTheFileService)
{
    struct Case {
        ProtectFunctions protect;
        std::string dpapiLine, badLine;
        int exitCode;
    };
    const Case kCases[] = {
        {workingProtection(), "dpapi: ok (19 bytes)", "bad: 0", 0},
        {failingProtect(), "dpapi: " + kProtectError, "bad: 1", 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.dpapiLine);
        ScriptedServices services;
        std::ostringstream out;
        const int exitCode = selfTestMain(services, std::string("/labels"), out, c.protect);

        const std::string text = joinedCrLf({c.dpapiLine, "file: ok /labels/0001x001x1.txt", "bad name refused: true",
                                             "printers: []", "print to nothing: ok?", c.badLine});
        EXPECT_EQ(exitCode, c.exitCode);
        EXPECT_EQ(out.str(), text + "\n");
        ASSERT_EQ(services.writes.size(), 3u); // the probe file, the bad name, the report
        EXPECT_EQ(services.writes[2].dir, "/labels");
        EXPECT_EQ(services.writes[2].name, "kamuro-selftest.txt");
        EXPECT_EQ(services.writes[2].bytes, text);
    }
}

TEST(SelfTestMain, ReportThatCannotBeWrittenChangesNothing)
{
    ScriptedServices services;
    services.fileError = "no folder: /gone";
    std::ostringstream out;
    EXPECT_EQ(selfTestMain(services, std::string("/gone"), out, workingProtection()), 1);
    EXPECT_EQ(out.str(), joinedCrLf({"dpapi: ok (19 bytes)", "file: no folder: /gone", "bad name refused: true",
                                     "printers: []", "print to nothing: ok?", "bad: 1"}) +
                             "\n");
}

// --- this machine's services --------------------------------------------------

TEST(SelfTestProtection, RoundTripAndTamperedBlob)
{
    const std::string blob = protectBytes("kamuro-selftest");
    EXPECT_EQ(blob.size(), 24u + 16u + 15u); // nonce, authentication tag, the bytes
    EXPECT_EQ(blob.find("kamuro-selftest"), std::string::npos);
    EXPECT_EQ(unprotectBytes(blob), "kamuro-selftest");
    EXPECT_NE(protectBytes("kamuro-selftest"), blob); // a fresh nonce each time

    std::string tampered = blob;
    tampered.back() = static_cast<char>(tampered.back() ^ 1);
    EXPECT_EQ(errorOf([&] { unprotectBytes(tampered); }), "cannot unseal protected bytes: Bad message (os error 74)");
    EXPECT_EQ(errorOf([] { unprotectBytes("short"); }), "cannot unseal protected bytes: Bad message (os error 74)");
}

TEST(SelfTestNative, FolderGetsTheProbeFileAndTheReport)
{
    TempFolder folder("kamuro-selftest");
    NativeServices services(folder / "data");
    std::ostringstream out;

    const int exitCode = selfTestMain(services, folder.str(), out);

    const std::string text = readBytes(folder.path() / "kamuro-selftest.txt");
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(out.str(), text + "\n");
    EXPECT_EQ(readBytes(folder.path() / "0001x001x1.txt"), "selftest");
    EXPECT_FALSE(fs::exists(folder.path() / "..\\x.txt"));

    const std::vector<std::string> lines = splitCrLf(text);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "dpapi: ok (55 bytes)");
    EXPECT_EQ(lines[1], "file: ok " + (folder / "0001x001x1.txt"));
    EXPECT_EQ(lines[2], "bad name refused: true");
    EXPECT_EQ(lines[3].rfind("printers: ", 0), 0u) << lines[3]; // whatever CUPS knows here
    EXPECT_EQ(lines[4].rfind("print to nothing refused: принтер «KAMURO no such printer» не найден: ", 0), 0u)
        << lines[4];
    EXPECT_EQ(lines[5], "bad: 0");
}

TEST(SelfTestNative, MissingFolderCountsOneFailureAndWritesNoReport)
{
    TempFolder parent("kamuro-selftest");
    const std::string missing = parent / "missing";
    NativeServices services(parent / "data");
    std::ostringstream out;

    const int exitCode = selfTestMain(services, missing, out);

    EXPECT_EQ(exitCode, 1);
    std::string text = out.str();
    ASSERT_EQ(text.back(), '\n');
    text.pop_back();
    const std::vector<std::string> lines = splitCrLf(text);
    ASSERT_EQ(lines.size(), 6u) << text;
    EXPECT_EQ(lines[0], "dpapi: ok (55 bytes)");
    EXPECT_EQ(lines[1], "file: no folder: " + missing);
    EXPECT_EQ(lines[2], "bad name refused: true");
    EXPECT_EQ(lines[5], "bad: 1");
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_FALSE(fs::exists(parent.path() / "data")); // the run never touches the data folder
}

// TMPDIR names the temporary folder for the duration of a test.
class ScopedTmpDir {
public:
    explicit ScopedTmpDir(const std::string& dir)
    {
        if (const char* old = ::getenv("TMPDIR")) m_old = old;
        ::setenv("TMPDIR", dir.c_str(), 1);
    }
    ~ScopedTmpDir() { m_old ? ::setenv("TMPDIR", m_old->c_str(), 1) : ::unsetenv("TMPDIR"); }
    ScopedTmpDir(const ScopedTmpDir&) = delete;
    ScopedTmpDir& operator=(const ScopedTmpDir&) = delete;

private:
    std::optional<std::string> m_old;
};

TEST(SelfTestNative, NoFolderMeansTheTemporaryFolder)
{
    TempFolder temporary("kamuro-selftest");
    ScopedTmpDir tmpDir(temporary.str());
    NativeServices services(temporary / "data");
    std::ostringstream out;

    EXPECT_EQ(selfTestMain(services, std::nullopt, out), 0);

    EXPECT_EQ(readBytes(temporary.path() / "0001x001x1.txt"), "selftest");
    EXPECT_EQ(readBytes(temporary.path() / "kamuro-selftest.txt") + "\n", out.str());
}

} // namespace
} // namespace kamuro::host
