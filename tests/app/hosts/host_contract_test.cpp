// What the engine relies on from any HostApi, run against each one: the
// machine's own (NativeHost over a temporary folder and a loopback network
// printer), the simulated one of the demos, and the engine tests' fake. The
// suite speaks HostApi only; each Subject sets up the world the calls meet
// (a folder that exists, one that does not, a printer) and tells what reached
// a printer. Where one of them cannot make a call at all, the test says so.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QCoro/QCoroTask>
#include <QDir>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include "app/hosts/native_host.h"
#include "app/hosts/simulated_host.h"
#include "core/base64.h"
#include "host/native_services.h"
#include "tests/app/hosts/outcome.h"
#include "tests/engine/engine_fixture.h"

namespace kamuro {
namespace {

using test::ending;

// SHA-256 of "abc" (FIPS 180-2, appendix B.1), of no bytes and of the bytes
// 00 01 7F 80 FF (both by sha256sum).
constexpr const char* kDigestOfAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
constexpr const char* kDigestOfNothing = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
constexpr const char* kDigestOfBytes = "0150a92bb1212cd00516b65fde0704614760000963874fcbb11eaa734ee87809";

constexpr const char* kUnknownPrinter = "Нет такого принтера";

// One implementation with the world its calls meet.
class Subject {
public:
    virtual ~Subject() = default;
    virtual HostApi& host() = 0;
    // Ends the host and starts a new one over the same storage, as the next
    // run of the program does.
    virtual void restart() = 0;
    // A folder that exists and takes files, and one that does not exist.
    virtual std::string folder() const = 0;
    virtual std::string missingFolder() const = 0;

    // A spooler printer that takes raw documents; empty when there is none
    // here, and `noPrinter` says why.
    virtual std::string printer() const = 0;
    virtual std::string noPrinter() const { return {}; }
    // The bytes of the last raw document the spooler took.
    virtual std::optional<std::string> printedDocument() = 0;

    // A network printer that takes connections, and the bytes it got from
    // the one send made to it.
    virtual std::pair<std::string, int> networkPrinter() = 0;
    virtual std::optional<std::string> receivedOverNetwork() = 0;
    // An address that refuses connections; `noRefusal` says why there is none.
    virtual std::pair<std::string, int> refusingAddress() { return {}; }
    virtual std::string noRefusal() const { return {}; }

    // A network printer that answers `question` with `answer` (and then
    // holds the connection); `noAnsweringPrinter` says why there is none.
    // The printer of networkPrinter() takes connections and answers nothing.
    virtual std::pair<std::string, int> answeringPrinter(const std::string& question, const std::string& answer) = 0;
    virtual std::string noAnsweringPrinter() const { return {}; }

    // Why the desktop opener is not called here, when it is not.
    virtual std::string noOpener() const { return {}; }
};

// ---- The machine's own host ---------------------------------------------------

// A printer's raw port on 127.0.0.1. The system completes the connection and
// takes a small document into its buffers before the test accepts it.
class LoopbackPrinter {
public:
    LoopbackPrinter() { m_server.listen(QHostAddress::LocalHost); }
    int port() const { return m_server.serverPort(); }

    // What the one connection carried to its end; none when nothing came.
    std::optional<std::string> received()
    {
        // Bounds for a broken host, so that it cannot hang the run.
        constexpr int kWaitMs = 10'000;
        if (!m_server.hasPendingConnections() && !m_server.waitForNewConnection(kWaitMs)) return std::nullopt;
        QTcpSocket* socket = m_server.nextPendingConnection();
        QByteArray bytes;
        for (;;) {
            bytes += socket->readAll();
            if (socket->state() != QAbstractSocket::ConnectedState || !socket->waitForReadyRead(kWaitMs)) break;
        }
        bytes += socket->readAll();
        return bytes.toStdString();
    }

private:
    QTcpServer m_server;
};

// A printer's raw port on 127.0.0.1 that answers a question: once the
// question has arrived on a connection, the answer goes back on it and the
// connection stays open. It runs on the event loop the awaiting test turns.
class AnsweringPrinter {
public:
    AnsweringPrinter(std::string question, std::string answer)
        : m_question(std::move(question)), m_answer(std::move(answer))
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] { take(m_server.nextPendingConnection()); });
    }
    int port() const { return m_server.serverPort(); }

private:
    void take(QTcpSocket* socket)
    {
        auto heard = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, [this, socket, heard] {
            *heard += socket->readAll();
            if (heard->toStdString() == m_question) socket->write(m_answer.data(), qint64(m_answer.size()));
        });
    }

    std::string m_question, m_answer;
    QTcpServer m_server;
};

// A port on 127.0.0.1 that nothing listens on: bound by the system, then let go.
int closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    const int port = server.serverPort();
    server.close();
    return port;
}

class NativeSubject : public Subject {
public:
    NativeSubject() : m_root(m_temporary.path().toStdString())
    {
        QDir().mkpath(QString::fromStdString(folder()));
        restart();
    }
    HostApi& host() override { return *m_host; }
    void restart() override
    {
        m_host.reset(); // stopped before the services it runs
        m_services = std::make_unique<host::NativeServices>(m_root + "/data");
        m_host = std::make_unique<NativeHost>(*m_services);
    }
    std::string folder() const override { return m_root + "/cnc"; }
    std::string missingFolder() const override { return m_root + "/нет станка"; }
    std::string printer() const override { return {}; }
    std::string noPrinter() const override
    {
        return "the machine's spooler needs a print queue; the spooler tests print through a CUPS raw queue";
    }
    std::optional<std::string> printedDocument() override { return std::nullopt; }
    std::pair<std::string, int> networkPrinter() override { return {"127.0.0.1", m_printer.port()}; }
    std::optional<std::string> receivedOverNetwork() override { return m_printer.received(); }
    std::pair<std::string, int> refusingAddress() override { return {"127.0.0.1", closedPort()}; }
    std::pair<std::string, int> answeringPrinter(const std::string& question, const std::string& answer) override
    {
        m_answering = std::make_unique<AnsweringPrinter>(question, answer);
        return {"127.0.0.1", m_answering->port()};
    }
    std::string noOpener() const override
    {
        return "the machine's opener would hand the path to the desktop's own programs";
    }

private:
    QTemporaryDir m_temporary;
    std::string m_root;
    std::unique_ptr<host::NativeServices> m_services;
    std::unique_ptr<NativeHost> m_host; // after the services it runs: ended before them
    LoopbackPrinter m_printer;
    std::unique_ptr<AnsweringPrinter> m_answering;
};

// ---- The simulated host ---------------------------------------------------------

class SimulatedSubject : public Subject {
public:
    SimulatedSubject() { restart(); }
    HostApi& host() override { return *m_host; }
    void restart() override
    {
        m_host.reset();
        m_host = std::make_unique<SimulatedHost>(QDir(m_temporary.path()).filePath("storage.json"));
    }
    // The simulated host judges a folder by its text: "нет" means missing.
    std::string folder() const override { return "D:\\cnc"; }
    std::string missingFolder() const override { return "D:\\нет станка"; }
    std::string printer() const override { return "Xprinter XP-365B"; }
    std::optional<std::string> printedDocument() override { return lastData(m_host->record()["printed"]); }
    std::pair<std::string, int> networkPrinter() override { return {"10.0.0.5", 9100}; }
    std::optional<std::string> receivedOverNetwork() override { return lastData(m_host->record()["sent"]); }
    std::string noRefusal() const override { return "the simulated host keeps every send in memory"; }
    std::pair<std::string, int> answeringPrinter(const std::string&, const std::string&) override { return {}; }
    std::string noAnsweringPrinter() const override { return "the simulated network printers answer no question"; }

private:
    static std::optional<std::string> lastData(const nlohmann::ordered_json& list)
    {
        if (list.empty()) return std::nullopt;
        return base64Decode(list.back()["data"].get<std::string>());
    }

    QTemporaryDir m_temporary;
    std::unique_ptr<SimulatedHost> m_host;
};

// ---- The engine tests' fake -------------------------------------------------------

class FakeSubject : public Subject {
public:
    FakeSubject() { m_host.missingFolders.insert(missingFolder()); }
    HostApi& host() override { return m_host; }
    // The fake is its own storage: the engine tests restart an engine over
    // the same object.
    void restart() override {}
    std::string folder() const override { return "D:\\cnc"; }
    std::string missingFolder() const override { return "D:\\Станок 2"; }
    std::string printer() const override { return m_host.printerNames.front(); }
    std::optional<std::string> printedDocument() override
    {
        if (m_host.printed.empty()) return std::nullopt;
        return m_host.printed.back().bytes;
    }
    std::pair<std::string, int> networkPrinter() override { return {"10.0.0.5", 9100}; }
    std::optional<std::string> receivedOverNetwork() override
    {
        if (m_host.sent.empty()) return std::nullopt;
        return m_host.sent.back().bytes;
    }
    std::string noRefusal() const override
    {
        return "the fake reaches every address; its sends fail only when a test asks";
    }
    std::pair<std::string, int> answeringPrinter(const std::string& question, const std::string& answer) override
    {
        m_host.answers[{"10.0.0.7", 9100}][question] = answer;
        return {"10.0.0.7", 9100};
    }

private:
    test::FakeHost m_host;
};

// The fake answers what an engine test scripts for a printer and keeps
// every query, so that a test can count them.
TEST(FakeHost, AnswersTheScriptedPrinterStatusAndKeepsTheQueries)
{
    test::FakeHost host;
    host.printerNames = {"Xprinter", "Zebra"};
    host.printerStatuses["Zebra"] = {"stopped", {"paused", "media-empty-error"}, false, "held"};
    EXPECT_EQ(ending(host.printerStatus("Zebra", "4")), "stopped [paused|media-empty-error] accepting=0 job=some:held");
    EXPECT_EQ(ending(host.printerStatus("Xprinter", std::nullopt)), "idle [] accepting=1 job=none");
    host.failures["printerStatus"] = "служба печати не отвечает";
    EXPECT_EQ(ending(host.printerStatus("Zebra", std::nullopt)), "Failure: служба печати не отвечает");
    using Query = std::pair<std::string, std::optional<std::string>>;
    EXPECT_EQ(host.statusQueries,
              (std::vector<Query>{{"Zebra", "4"}, {"Xprinter", std::nullopt}, {"Zebra", std::nullopt}}));
}

// ---- The suite ---------------------------------------------------------------------

struct Implementation {
    const char* name;
    std::function<std::unique_ptr<Subject>()> make;
};

void PrintTo(const Implementation& implementation, std::ostream* out) { *out << implementation.name; }

class HostContract : public ::testing::TestWithParam<Implementation> {
protected:
    void SetUp() override { m_subject = GetParam().make(); }

    Subject& subject() { return *m_subject; }
    HostApi& host() { return m_subject->host(); }

private:
    std::unique_ptr<Subject> m_subject;
};

// How a call ended, and whether it resumed its awaiting coroutine on the
// thread that made the call: the engine's state is touched from one thread
// only. Called as the call is made, so the wait is already this frame's.
template <typename T>
QCoro::Task<std::string> resumedOnTheCallersThread(QCoro::Task<T> call)
{
    QThread* const caller = QThread::currentThread();
    QCoro::Task<std::string> shown = test::outcome(std::move(call));
    const std::string ended = co_await shown;
    const std::string where = QThread::currentThread() == caller ? "here, " : "on another thread, ";
    co_return where + ended;
}

// Whether `path` is `folder` and `name` joined by one separator of either kind.
bool isJoined(const std::string& path, const std::string& folder, const std::string& name)
{
    return path == folder + "/" + name || path == folder + "\\" + name;
}

TEST_P(HostContract, EveryCallResumesTheCallerOnItsThread)
{
    const auto [address, port] = subject().networkPrinter();
    const std::string folder = subject().folder();
    struct Case {
        const char* call;
        QCoro::Task<std::string> run;
    };
    Case kCases[] = {
        {"info", resumedOnTheCallersThread(host().info())},
        {"printers", resumedOnTheCallersThread(host().printers())},
        {"printRaw", resumedOnTheCallersThread(host().printRaw(kUnknownPrinter, "^XA^XZ", "t"))},
        {"printerStatus", resumedOnTheCallersThread(host().printerStatus(kUnknownPrinter, std::nullopt))},
        {"tcpSend", resumedOnTheCallersThread(host().tcpSend(address, port, "^XA^XZ"))},
        {"tcpQuery", resumedOnTheCallersThread(host().tcpQuery(address, port, "~HS", AnswerEnd{3, 3}))},
        {"writeFile", resumedOnTheCallersThread(host().writeFile(folder, "a.nc", "G0"))},
        {"fileDigest", resumedOnTheCallersThread(host().fileDigest(folder, "a.nc"))},
        {"checkDir", resumedOnTheCallersThread(host().checkDir(folder))},
        {"write", resumedOnTheCallersThread(host().write("written", "{}"))},
        {"read", resumedOnTheCallersThread(host().read("written"))},
        {"secretSet", resumedOnTheCallersThread(host().secretSet(std::optional<std::string>("k")))},
        {"secretGet", resumedOnTheCallersThread(host().secretGet())},
    };
    for (Case& c : kCases) {
        SCOPED_TRACE(c.call);
        const std::string resumed = QCoro::waitFor(std::move(c.run));
        EXPECT_EQ(resumed.rfind("here, ", 0), 0u) << resumed;
    }
}

TEST_P(HostContract, WritesStartedInTurnAreStoredInTurn)
{
    // A write the engine does not await (a detached save) and the next
    // write of the same text name: the later one is what stays.
    QCoro::Task<std::string> first = test::outcome(host().write("prints", R"({"L1":"AA=="})"));
    QCoro::Task<std::string> second = test::outcome(host().write("prints", R"({"L2":"BB=="})"));
    EXPECT_EQ(QCoro::waitFor(std::move(second)), "done");
    EXPECT_EQ(QCoro::waitFor(std::move(first)), "done");
    EXPECT_EQ(ending(host().read("prints")), R"(some:{"L2":"BB=="})");
}

TEST_P(HostContract, InfoNamesTheComputerTheSystemTheVersionAndTheDocumentsFolder)
{
    // The documents folder is where a PDF printer without a folder saves.
    const HostInfo info = QCoro::waitFor(host().info());
    EXPECT_FALSE(info.host.empty());
    EXPECT_FALSE(info.os.empty());
    EXPECT_FALSE(info.version.empty());
    EXPECT_FALSE(info.docs.empty());
}

TEST_P(HostContract, PrintersAreNamesOrAFailureWithItsText)
{
    // The engine keeps its previous list when the spooler does not answer.
    const std::string listed = ending(host().printers());
    if (listed.rfind("Failure: ", 0) == 0) {
        EXPECT_GT(listed.size(), std::string("Failure: ").size());
        return;
    }
    const std::vector<std::string> names = QCoro::waitFor(host().printers());
    const std::set<std::string> distinct(names.begin(), names.end());
    EXPECT_EQ(distinct.size(), names.size());
    EXPECT_EQ(distinct.count(""), 0u);
}

TEST_P(HostContract, PrintRawRefusesAnUnknownPrinter)
{
    // A plain failure with the spooler's text: the job failed, nothing printed.
    const std::string refused = ending(host().printRaw(kUnknownPrinter, "^XA^XZ", "Заказ 12"));
    EXPECT_EQ(refused.rfind("Failure: ", 0), 0u) << refused;
    EXPECT_GT(refused.size(), std::string("Failure: ").size());
}

TEST_P(HostContract, PrinterStatusRefusesAnUnknownPrinterAsPrintRawDoes)
{
    struct Case {
        std::optional<std::string> job;
    };
    const Case kCases[] = {{std::nullopt}, {"7"}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.job.value_or("no job"));
        const std::string refused = ending(host().printerStatus(kUnknownPrinter, c.job));
        EXPECT_EQ(refused.rfind("Failure: ", 0), 0u) << refused;
        EXPECT_GT(refused.size(), std::string("Failure: ").size());
    }
}

TEST_P(HostContract, PrinterStatusOfAPrinterIsInIppWords)
{
    if (subject().printer().empty()) GTEST_SKIP() << subject().noPrinter();
    const SpoolerStatus status = QCoro::waitFor(host().printerStatus(subject().printer(), std::nullopt));
    const std::set<std::string> states{"idle", "processing", "stopped"};
    EXPECT_EQ(states.count(status.state), 1u) << status.state;
    for (const std::string& reason : status.reasons) {
        EXPECT_FALSE(reason.empty());
        EXPECT_NE(reason, "none");
    }
    EXPECT_EQ(status.jobState, std::nullopt);
}

// The job's number is one the print service can be asked of afterwards.
TEST_P(HostContract, PrintRawHandsTheDocumentToAPrinterAndNamesItsDataTypeAndJob)
{
    if (subject().printer().empty()) GTEST_SKIP() << subject().noPrinter();
    const std::string document("^XA\0\xff^XZ", 8);
    const std::string shown = ending(host().printRaw(subject().printer(), document, "Заказ 12"));
    const std::size_t job = shown.find(" job=");
    ASSERT_NE(job, std::string::npos) << shown;
    const std::string dataType = shown.substr(0, job);
    EXPECT_TRUE(dataType == "RAW" || dataType == "XPS_PASS") << dataType;
    EXPECT_EQ(subject().printedDocument(), document);
    const std::string status = ending(host().printerStatus(subject().printer(), shown.substr(job + 5)));
    EXPECT_EQ(status.find("Failure"), std::string::npos) << status;
}

TEST_P(HostContract, TcpSendCompletesOnceThePrinterHasEveryByte)
{
    const auto [address, port] = subject().networkPrinter();
    const std::string document("SIZE 58 mm,40 mm\r\n\0\xffPRINT 1\r\n", 30);
    EXPECT_EQ(ending(host().tcpSend(address, port, document)), "done");
    EXPECT_EQ(subject().receivedOverNetwork(), document);
}

TEST_P(HostContract, TcpSendToAnAddressThatRefusesIsAPlainFailure)
{
    // Not PartlySent: the printer took nothing, so the job failed for sure.
    if (!subject().noRefusal().empty()) GTEST_SKIP() << subject().noRefusal();
    const auto [address, port] = subject().refusingAddress();
    const std::string refused = ending(host().tcpSend(address, port, "^XA^XZ"));
    EXPECT_EQ(refused.rfind("Failure: ", 0), 0u) << refused;
    EXPECT_GT(refused.size(), std::string("Failure: ").size());
}

TEST_P(HostContract, TcpQueryCompletesWithTheAnswerUpToItsEnd)
{
    // What follows the end is not the answer's: ZPL's CR LF after the third ETX.
    if (!subject().noAnsweringPrinter().empty()) GTEST_SKIP() << subject().noAnsweringPrinter();
    const std::string whole = "\x02"
                              "030,0,0\x03\r\n\x02"
                              "001,0\x03\r\n\x02"
                              "1234,0\x03\r\n";
    struct Case {
        const char* what;
        std::string question;
        AnswerEnd end;
        std::string answer;
    };
    const Case kCases[] = {
        {"by the third ETX", "~HS", {0x03, 3}, whole.substr(0, whole.size() - 2)},
        {"by the third LF", "~HS", {'\n', 3}, whole},
        {"by its length", std::string("\x1b!?"), {-1, 0, 2}, whole.substr(0, 2)},
        {"longer than allowed", "~HS", {0x03, 3, 0, 16}, "Failure: answer too long"},
        {"without its end", "~HS", {0x03, 4}, "NotAnswering: not answering: the answer stopped after 30 bytes"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const auto [address, port] = subject().answeringPrinter(c.question, whole);
        EXPECT_EQ(ending(host().tcpQuery(address, port, c.question, c.end)), c.answer);
    }
}

TEST_P(HostContract, TcpQueryToASilentPrinterIsNotAnswering)
{
    // A printer that takes the connection (or the bytes of a job) and keeps
    // silent is there but not answering: not the same as one that refuses.
    const auto [address, port] = subject().networkPrinter();
    EXPECT_EQ(ending(host().tcpQuery(address, port, "~HS", AnswerEnd{3, 3})), "NotAnswering: not answering");
}

TEST_P(HostContract, TcpQueryToAnAddressThatRefusesIsAPlainFailure)
{
    if (!subject().noRefusal().empty()) GTEST_SKIP() << subject().noRefusal();
    const auto [address, port] = subject().refusingAddress();
    const std::string refused = ending(host().tcpQuery(address, port, "~HS", AnswerEnd{3, 3}));
    EXPECT_EQ(refused.rfind("Failure: ", 0), 0u) << refused;
    EXPECT_GT(refused.size(), std::string("Failure: ").size());
}

TEST_P(HostContract, FilesReadBackAsWrittenWithTheirDigest)
{
    // The engine tells its own file from a foreign one by the digest, and a
    // file it may replace is written over in place.
    struct Step {
        const char* what;
        const char* name;
        std::optional<std::string> write; // none: only read
        std::string read;                 // readFile shown
        std::string digest;               // fileDigest shown
    };
    const Step kSteps[] = {
        {"never written", "a.nc", std::nullopt, "none", "none"},
        {"written", "a.nc", "abc", "some:abc", std::string("some:") + kDigestOfAbc},
        {"written over, empty", "a.nc", "", "some:", std::string("some:") + kDigestOfNothing},
        {"another name is apart", "b.nc", std::nullopt, "none", "none"},
        {"every byte value", "Деталь 1.nc", std::string("\0\x01\x7f\x80\xff", 5),
         "some:" + std::string("\0\x01\x7f\x80\xff", 5), std::string("some:") + kDigestOfBytes},
    };
    const std::string folder = subject().folder();
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.what);
        if (step.write) {
            const std::string path = QCoro::waitFor(host().writeFile(folder, step.name, *step.write));
            EXPECT_TRUE(isJoined(path, folder, step.name)) << path;
        }
        EXPECT_EQ(ending(host().readFile(folder, step.name)), step.read);
        EXPECT_EQ(ending(host().fileDigest(folder, step.name)), step.digest);
    }
}

TEST_P(HostContract, AFolderEndingInASeparatorIsTheSameFolder)
{
    // A machine's folder typed with a separator at its end names the same
    // folder, and the path shown for a file in it has one separator.
    const std::string folder = subject().folder();
    const std::string path = QCoro::waitFor(host().writeFile(folder + "/", "a.nc", "G0 X1\n"));
    EXPECT_TRUE(isJoined(path, folder, "a.nc")) << path;
    EXPECT_EQ(ending(host().readFile(folder, "a.nc")), "some:G0 X1\n");
    EXPECT_EQ(ending(host().readFile(folder + "/", "a.nc")), "some:G0 X1\n");
}

TEST_P(HostContract, AMissingFolderTakesNoFileAndHoldsNone)
{
    // The machine's folder gone (a network drive not connected): the job
    // fails with the host's text, and the folder check says so beforehand.
    const std::string missing = subject().missingFolder();
    struct Case {
        const char* call;
        std::string shown;
        std::string expected;
    };
    const Case kCases[] = {
        {"writeFile", ending(host().writeFile(missing, "a.nc", "G0 X1\n")), "Failure: no folder: " + missing},
        {"readFile", ending(host().readFile(missing, "a.nc")), "none"},
        {"fileDigest", ending(host().fileDigest(missing, "a.nc")), "none"},
        {"checkDir missing", ending(host().checkDir(missing)), "exists=0 writable=0 error=none"},
        {"checkDir present", ending(host().checkDir(subject().folder())), "exists=1 writable=1 error=none"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(c.shown, c.expected);
    }
}

TEST_P(HostContract, StateTextsAreKeptByName)
{
    struct Step {
        const char* what;
        const char* name;
        std::optional<std::string> write;
        std::string read;
    };
    const Step kSteps[] = {
        {"never written", "journal", std::nullopt, "none"},
        {"written", "journal", R"([{"id":"L1","detail":"Этикетка №1"}])",
         R"(some:[{"id":"L1","detail":"Этикетка №1"}])"},
        {"written over", "journal", "[]", "some:[]"},
        {"another name is apart", "link", std::nullopt, "none"},
        {"written empty", "link", "", "some:"},
        {"the first is unchanged", "journal", std::nullopt, "some:[]"},
    };
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.what);
        if (step.write) {
            EXPECT_EQ(ending(host().write(step.name, *step.write)), "done");
        }
        EXPECT_EQ(ending(host().read(step.name)), step.read);
    }
}

TEST_P(HostContract, TheSecretIsSetReplacedAndDeleted)
{
    struct Step {
        const char* what;
        std::optional<std::optional<std::string>> set; // none: only read
        std::string read;
    };
    const Step kSteps[] = {
        {"never set", std::nullopt, "none"},
        {"set", std::optional<std::string>("d1.ключ"), "some:d1.ключ"},
        {"replaced", std::optional<std::string>("d1.другой"), "some:d1.другой"},
        {"deleted", std::optional<std::string>(), "none"},
        {"deleted again", std::optional<std::string>(), "none"},
    };
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.what);
        if (step.set) {
            EXPECT_EQ(ending(host().secretSet(*step.set)), "done");
        }
        EXPECT_EQ(ending(host().secretGet()), step.read);
    }
}

TEST_P(HostContract, StateTextsAndTheSecretOutliveTheHost)
{
    // The next start finds the pairing, the journal and the credential.
    EXPECT_EQ(ending(host().write("link", R"({"deviceId":"d1"})")), "done");
    EXPECT_EQ(ending(host().secretSet(std::optional<std::string>("d1.ключ"))), "done");
    subject().restart();
    EXPECT_EQ(ending(host().read("link")), R"(some:{"deviceId":"d1"})");
    EXPECT_EQ(ending(host().secretGet()), "some:d1.ключ");
}

TEST_P(HostContract, OpenRefusesWhatIsNotASavedPdf)
{
    // The engine's PDF is saved either way; a refusal only changes its text.
    const std::string folder = subject().folder();
    const std::string programPath = QCoro::waitFor(host().writeFile(folder, "a.nc", "G0 X1\n"));
    struct Case {
        const char* what;
        std::string path;
    };
    const Case kCases[] = {
        {"a file that is not a PDF", programPath},
        {"a PDF never saved", programPath.substr(0, programPath.size() - 4) + "b.pdf"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ending(host().open(c.path)), "Failure: only a PDF the app saved");
    }
}

TEST_P(HostContract, TheOpenerTakesASavedPdfItsFolderAndTheSupportChat)
{
    if (!subject().noOpener().empty()) GTEST_SKIP() << subject().noOpener();
    const std::string path = QCoro::waitFor(host().writeFile(subject().folder(), "labels-L1.pdf", "%PDF-1.7\n"));
    EXPECT_EQ(ending(host().open(path)), "done");
    EXPECT_EQ(ending(host().reveal(path)), "done");
    EXPECT_EQ(ending(host().support("79990001122", "Здравствуйте! Задание L1 не напечаталось.")), "done");
}

const Implementation kImplementations[] = {
    {"Native", []() -> std::unique_ptr<Subject> { return std::make_unique<NativeSubject>(); }},
    {"Simulated", []() -> std::unique_ptr<Subject> { return std::make_unique<SimulatedSubject>(); }},
    {"Fake", []() -> std::unique_ptr<Subject> { return std::make_unique<FakeSubject>(); }},
};

INSTANTIATE_TEST_SUITE_P(Every, HostContract, ::testing::ValuesIn(kImplementations),
                         [](const ::testing::TestParamInfo<Implementation>& info) { return info.param.name; });

} // namespace
} // namespace kamuro
