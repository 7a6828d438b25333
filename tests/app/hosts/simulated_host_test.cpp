// SimulatedHost: its fixed answers, the folder texts that fake failures, the
// record a developer inspects, and the storage file that keeps state texts
// and the secret from one run to the next.

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <type_traits>

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include "app/hosts/simulated_host.h"
#include "core/failure.h"
#include "tests/app/hosts/outcome.h"

namespace kamuro {
namespace {

using test::ending;
using test::outcome;
using test::show;

using Json = nlohmann::ordered_json;

// A storage file in a folder of its own, removed after the test.
class SimulatedHostTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    QString storagePath() const { return m_folder.filePath("simulated-storage.json"); }

    Json storedJson() const
    {
        QFile file(storagePath());
        if (!file.open(QIODevice::ReadOnly)) return "unreadable";
        const QByteArray bytes = file.readAll();
        return Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    }

    void writeStorage(const std::string& text) const
    {
        QFile file(storagePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), static_cast<qint64>(text.size()));
    }

    QStringList folderEntries() const { return QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden); }

    QTemporaryDir m_folder;
};

// ---- Fixed answers ------------------------------------------------------------

TEST_F(SimulatedHostTest, AnswersFixedInfoAndPrinters)
{
    SimulatedHost host(storagePath());
    EXPECT_FALSE(host.native());
    EXPECT_EQ(QCoro::waitFor(host.info()), (HostInfo{"БРАУЗЕР", "browser", "0.9.0-dev", "C:\\Users\\Цех\\Documents"}));
    EXPECT_EQ(QCoro::waitFor(host.printers()),
              (std::vector<std::string>{"Xprinter XP-365B", "Microsoft Print to PDF"}));
    EXPECT_EQ(ending(host.writeFile("C:\\labels", "a.pdf", "%PDF-1.7\n")), "C:\\labels\\a.pdf");
    EXPECT_EQ(ending(host.open("C:\\labels\\a.pdf")), "done");
    EXPECT_EQ(ending(host.reveal("C:\\labels\\a.pdf")), "done");
}

TEST_F(SimulatedHostTest, PrintsOnlyToItsTwoPrinters)
{
    struct Case {
        std::string printer;
        std::string result;
    };
    const Case kCases[] = {
        {"Xprinter XP-365B", "RAW job=1"},
        {"Microsoft Print to PDF", "RAW job=2"},
        {"Zebra ZD421", "Failure: принтер «Zebra ZD421» не найден"},
        {"xprinter xp-365b", "Failure: принтер «xprinter xp-365b» не найден"},
        {"", "Failure: принтер «» не найден"},
    };
    SimulatedHost host(storagePath());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.printer);
        EXPECT_EQ(ending(host.printRaw(c.printer, "^XA^XZ", "t")), c.result);
    }
    EXPECT_EQ(host.record()["printed"].size(), 2u);
}

TEST_F(SimulatedHostTest, ItsPrintersAreIdleWithNothingWrongAndKeepNoJobs)
{
    struct Case {
        std::string printer;
        std::optional<std::string> job;
        std::string result;
    };
    const Case kCases[] = {
        {"Xprinter XP-365B", std::nullopt, "idle [] accepting=1 job=none"},
        {"Microsoft Print to PDF", "12", "idle [] accepting=1 job=none"},
        {"Zebra ZD421", std::nullopt, "Failure: принтер «Zebra ZD421» не найден"},
    };
    SimulatedHost host(storagePath());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.printer);
        EXPECT_EQ(ending(host.printerStatus(c.printer, c.job)), c.result);
    }
}

// ---- Folders and files ----------------------------------------------------------

TEST_F(SimulatedHostTest, WritesFilesUnderTheJoinedPathUnlessTheFolderTextRefuses)
{
    struct Case {
        std::string dir;
        std::string result;
    };
    const Case kCases[] = {
        {"D:\\cnc\\", "D:\\cnc\\a.nc"},
        {"D:\\cnc", "D:\\cnc\\a.nc"},
        {"D:\\cnc\\/\\//", "D:\\cnc\\a.nc"},
        {"/home/u/cnc/", "/home/u/cnc\\a.nc"},
        {"\\", "\\a.nc"},
        {"X:\\ReadOnly", "X:\\ReadOnly\\a.nc"},
        {"", "Failure: no folder: "},
        {"D:\\НЕТ ПАПКИ\\", "Failure: no folder: D:\\НЕТ ПАПКИ\\"},
        {"D:\\Станок-нет", "Failure: no folder: D:\\Станок-нет"},
        {"X:\\MiSSing", "Failure: no folder: X:\\MiSSing"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.dir);
        SimulatedHost host(storagePath());
        EXPECT_EQ(ending(host.writeFile(c.dir, "a.nc", "G0 X1\n")), c.result);
        const bool written = c.result.rfind("Failure", 0) == std::string::npos;
        EXPECT_EQ(QCoro::waitFor(host.readFile(c.dir, "a.nc")),
                  written ? std::optional<std::string>("G0 X1\n") : std::nullopt);
    }
}

TEST_F(SimulatedHostTest, ReadFileTellsNoFileFromAnEmptyFile)
{
    SimulatedHost host(storagePath());
    EXPECT_EQ(QCoro::waitFor(host.readFile("D:\\cnc", "e.nc")), std::nullopt);
    EXPECT_EQ(ending(host.writeFile("D:\\cnc", "e.nc", "")), "D:\\cnc\\e.nc");
    EXPECT_EQ(QCoro::waitFor(host.readFile("D:\\cnc\\", "e.nc")), std::optional<std::string>(""));
    const std::string bytes("\0\xff\x80z", 4);
    EXPECT_EQ(ending(host.writeFile("D:\\cnc", "e.nc", bytes)), "D:\\cnc\\e.nc");
    EXPECT_EQ(QCoro::waitFor(host.readFile("D:\\cnc", "e.nc")), bytes);
}

TEST_F(SimulatedHostTest, ChecksFolderTextsCaseInsensitively)
{
    struct Case {
        std::string dir;
        bool exists;
        bool writable;
    };
    const Case kCases[] = {
        {"", false, false},
        {"D:\\cnc", true, true},
        {"X:\\readonly", true, false},
        {"X:\\READONLY\\", true, false},
        {"X:\\Missing", false, false},
        {"X:\\missing-readonly", false, false},
        {"X:\\нет", false, false},
        {"X:\\НеТ", false, false},
        {"X:\\Нетбук", false, false},
    };
    SimulatedHost host(storagePath());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.dir);
        EXPECT_EQ(QCoro::waitFor(host.checkDir(c.dir)), (DirCheck{c.exists, c.writable, std::nullopt}));
    }
}

// ---- The record -------------------------------------------------------------

TEST_F(SimulatedHostTest, RecordsPrintsFilesSendsAndTheSupportRequest)
{
    SimulatedHost host(storagePath());
    EXPECT_EQ(host.record().dump(), R"({"printed":[],"files":{},"sent":[]})");

    EXPECT_EQ(ending(host.printRaw("Xprinter XP-365B", std::string("\0\xff", 2), "Деталь")), "RAW job=1");
    EXPECT_EQ(ending(host.printRaw("Zebra", "x", "lost")), "Failure: принтер «Zebra» не найден");
    EXPECT_EQ(ending(host.tcpSend("10.0.0.5", 9100, "abc")), "done");
    EXPECT_EQ(ending(host.writeFile("D:\\cnc\\", "a.nc", "old")), "D:\\cnc\\a.nc");
    EXPECT_EQ(ending(host.writeFile("D:\\нет", "a.nc", "lost")), "Failure: no folder: D:\\нет");
    EXPECT_EQ(ending(host.writeFile("D:\\cnc", "b.nc", "")), "D:\\cnc\\b.nc");
    EXPECT_EQ(ending(host.writeFile("D:\\cnc", "a.nc", "new")), "D:\\cnc\\a.nc");
    EXPECT_EQ(host.record().dump(), R"({"printed":[{"printer":"Xprinter XP-365B","data":"AP8=","title":"Деталь"}],)"
                                    R"("files":{"D:\\cnc\\a.nc":"bmV3","D:\\cnc\\b.nc":""},)"
                                    R"("sent":[{"host":"10.0.0.5","port":9100,"data":"YWJj"}]})");

    EXPECT_EQ(ending(host.support("79990001122", "Здравствуйте")), "done");
    EXPECT_EQ(ending(host.support("79990001122", "Ещё раз")), "done");
    EXPECT_EQ(host.record()["support"].dump(), R"({"wa":"79990001122","text":"Ещё раз"})");
    EXPECT_EQ(host.record().back().dump(), host.record()["support"].dump()); // support comes last
}

// ---- Storage ------------------------------------------------------------------

TEST_F(SimulatedHostTest, StateAndSecretOutliveTheObjectButTheRecordDoesNot)
{
    {
        SimulatedHost first(storagePath());
        EXPECT_EQ(ending(first.write("engine", R"({"paired":"да"})")), "done");
        EXPECT_EQ(ending(first.secretSet("s3cr3t")), "done");
        EXPECT_EQ(ending(first.tcpSend("10.0.0.5", 9100, "abc")), "done");
    }
    SimulatedHost second(storagePath());
    EXPECT_EQ(ending(second.read("engine")), R"(some:{"paired":"да"})");
    EXPECT_EQ(ending(second.read("journal")), "none");
    EXPECT_EQ(ending(second.secretGet()), "some:s3cr3t");
    EXPECT_EQ(second.record().dump(), R"({"printed":[],"files":{},"sent":[]})");

    EXPECT_EQ(ending(second.secretSet(std::nullopt)), "done");
    EXPECT_EQ(ending(second.secretGet()), "none");
    SimulatedHost third(storagePath());
    EXPECT_EQ(ending(third.secretGet()), "none");
    EXPECT_EQ(ending(third.read("engine")), R"(some:{"paired":"да"})");
}

TEST_F(SimulatedHostTest, StorageFileIsOneJsonObjectUnderPrefixedKeys)
{
    SimulatedHost host(storagePath());
    EXPECT_EQ(ending(host.write("engine", "{}")), "done");
    EXPECT_EQ(ending(host.write("journal", "[1]")), "done");
    EXPECT_EQ(ending(host.secretSet("s3cr3t")), "done");
    EXPECT_EQ(ending(host.write("engine", "{\"a\":1}")), "done");
    EXPECT_EQ(storedJson(),
              (Json{{"kamuro-cex:engine", "{\"a\":1}"}, {"kamuro-cex:journal", "[1]"}, {"kamuro-cex:key", "s3cr3t"}}));
    EXPECT_EQ(folderEntries(), QStringList{"simulated-storage.json"}); // no temporary file left behind

    EXPECT_EQ(ending(host.secretSet(std::nullopt)), "done");
    EXPECT_EQ(storedJson(), (Json{{"kamuro-cex:engine", "{\"a\":1}"}, {"kamuro-cex:journal", "[1]"}}));
}

TEST_F(SimulatedHostTest, UnusableStorageFileReadsAsEmpty)
{
    struct Case {
        const char* content;
        std::string engine;
    };
    const Case kCases[] = {
        {R"({"kamuro-cex:engine":"{}"})", "some:{}"},
        {"", "none"},
        {"not json", "none"},
        {R"({"kamuro-cex:engine":"{}")", "none"},
        {R"(["kamuro-cex:engine"])", "none"},
        {R"({"kamuro-cex:engine":5})", "none"},
        {R"({"engine":"{}"})", "none"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.content);
        writeStorage(c.content);
        SimulatedHost host(storagePath());
        EXPECT_EQ(ending(host.read("engine")), c.engine);
    }
}

TEST_F(SimulatedHostTest, MissingStorageFileReadsAsEmptyAndIsCreatedOnFirstWrite)
{
    SimulatedHost host(storagePath());
    EXPECT_EQ(ending(host.read("engine")), "none");
    EXPECT_EQ(ending(host.secretGet()), "none");
    EXPECT_FALSE(QFile::exists(storagePath()));
    EXPECT_EQ(ending(host.write("engine", "{}")), "done");
    EXPECT_EQ(storedJson(), (Json{{"kamuro-cex:engine", "{}"}}));
}

TEST_F(SimulatedHostTest, FailedSaveFailsTheWriteAndKeepsTheOldValue)
{
    writeStorage("a file where the storage's folder should be");
    const QString storage = storagePath() + "/simulated-storage.json";
    SimulatedHost host(storage);
    const std::string result = ending(host.write("engine", "{}"));
    EXPECT_EQ(result.rfind("Failure: cannot save " + storage.toStdString() + ": ", 0), 0u) << result;
    EXPECT_EQ(ending(host.read("engine")), "none");
}

} // namespace
} // namespace kamuro
