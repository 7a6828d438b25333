// NativeHost over a recording set of host services: what each operation
// sends through the command layer, what comes back, and on which thread and
// in which order the commands run. One test runs the machine's own services.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <type_traits>

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/hosts/native_host.h"
#include "core/failure.h"
#include "host/host_error.h"
#include "host/native_services.h"
#include "tests/app/hosts/outcome.h"

namespace kamuro {
namespace {

using test::ending;
using test::outcome;
using test::show;

using namespace std::chrono_literals;

// One service call as the services saw it: the member's name, then its
// arguments as given (a port in decimal, an absent secret as "<none>").
using Call = std::vector<std::string>;

// Every byte value, with NULs at both ends.
std::string allBytes()
{
    std::string bytes(2, '\0');
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
    bytes.push_back('\0');
    return bytes;
}

// ---- The recording services ---------------------------------------------------

class RecordingServices : public host::HostServices {
public:
    // What the services answer; set before the operations start.
    host::HostInfo infoAnswer{"ЦЕХ-1", "Debian 12", "0.10.0", "/home/u/Documents"};
    std::vector<std::string> printerAnswer{"Xprinter XP-365B", "Zebra ZD421"};
    std::optional<std::string> fileAnswer = allBytes();
    std::string queryAnswer = std::string("\x02"
                                          "030,0,0\x03\r\n",
                                          11);
    host::SpoolerStatus statusAnswer{"processing", {"media-jam", "door-open"}, true, "stopped"};
    std::optional<std::string> hostError;    // every member throws HostError with this text
    std::optional<std::string> otherError;   // every member throws std::runtime_error with this text
    std::chrono::milliseconds hold{0};       // how long each call stays busy
    std::function<void(const Call&)> onCall; // runs inside the call, on its thread

    struct Entry {
        Call call;
        std::thread::id thread;
    };

    std::vector<Entry> entries() const
    {
        std::lock_guard lock(m_mutex);
        return m_entries;
    }

    std::vector<Call> calls() const
    {
        std::vector<Call> calls;
        for (const Entry& entry : entries()) calls.push_back(entry.call);
        return calls;
    }

    // The most calls that were ever busy at the same time.
    int mostAtOnce() const { return m_mostAtOnce; }

    host::HostInfo info() override { return serve({"info"}, infoAnswer); }
    std::vector<std::string> listPrinters() override { return serve({"listPrinters"}, printerAnswer); }
    host::SpooledDocument printRaw(const std::string& printer, const std::string& bytes,
                                   const std::string& title) override
    {
        return serve({"printRaw", printer, bytes, title}, host::SpooledDocument{"XPS_PASS", "42"});
    }
    host::SpoolerStatus printerStatus(const std::string& printer, const std::optional<std::string>& jobId) override
    {
        return serve({"printerStatus", printer, jobId.value_or("(none)")}, statusAnswer);
    }
    void tcpSend(const std::string& host, int port, const std::string& bytes) override
    {
        serve({"tcpSend", host, std::to_string(port), bytes}, 0);
    }
    std::string tcpQuery(const std::string& host, int port, const std::string& query,
                         const host::AnswerEnd& end) override
    {
        const std::string rule = std::to_string(end.byte) + "/" + std::to_string(end.count) + "/" +
                                 std::to_string(end.length) + "/" + std::to_string(end.maxBytes);
        return serve({"tcpQuery", host, std::to_string(port), query, rule}, queryAnswer);
    }
    std::string writeFile(const std::string& dir, const std::string& name, const std::string& bytes) override
    {
        return serve({"writeFile", dir, name, bytes}, dir + "/" + name);
    }
    std::optional<std::string> readFile(const std::string& dir, const std::string& name) override
    {
        return serve({"readFile", dir, name}, fileAnswer);
    }
    std::optional<std::string> fileDigest(const std::string& dir, const std::string& name) override
    {
        return serve({"fileDigest", dir, name}, std::optional<std::string>(std::string(64, 'a')));
    }
    host::DirCheck checkDir(const std::string& dir) override
    {
        return serve({"checkDir", dir}, host::DirCheck{true, false, "Permission denied (os error 13)"});
    }
    std::optional<std::string> stateRead(const std::string& name) override
    {
        return serve({"stateRead", name}, std::optional<std::string>("{\"paired\":true}"));
    }
    void stateWrite(const std::string& name, const std::string& text) override { serve({"stateWrite", name, text}, 0); }
    std::optional<std::string> secretGet() override
    {
        return serve({"secretGet"}, std::optional<std::string>("секрет"));
    }
    void secretSet(const std::optional<std::string>& value) override
    {
        serve({"secretSet", value.value_or("<none>")}, 0);
    }
    void openPath(const std::string& path) override { serve({"openPath", path}, 0); }
    void reveal(const std::string& path) override { serve({"reveal", path}, 0); }
    void openSupport(const std::string& wa, const std::string& text) override { serve({"openSupport", wa, text}, 0); }

private:
    template <typename T>
    T serve(Call call, T answer)
    {
        const int atOnce = ++m_busy;
        int most = m_mostAtOnce;
        while (atOnce > most && !m_mostAtOnce.compare_exchange_weak(most, atOnce)) {
        }
        {
            std::lock_guard lock(m_mutex);
            m_entries.push_back({call, std::this_thread::get_id()});
        }
        if (onCall) onCall(call);
        std::this_thread::sleep_for(hold);
        --m_busy;
        if (hostError) throw host::HostError(*hostError);
        if (otherError) throw std::runtime_error(*otherError);
        return answer;
    }

    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    std::atomic<int> m_busy{0};
    std::atomic<int> m_mostAtOnce{0};
};

// A one-way latch between two service calls; waiting gives up after a while
// so that a broken host cannot hang the test run.
class Latch {
public:
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_opened.notify_all();
    }

    // True when the latch was opened; false when the wait gave up.
    bool wait()
    {
        std::unique_lock lock(m_mutex);
        return m_opened.wait_for(lock, 20s, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

// ---- Commands and answers ----------------------------------------------------

TEST(NativeHost, IsNative)
{
    RecordingServices services;
    EXPECT_TRUE(NativeHost(services).native());
}

TEST(NativeHost, EachOperationCallsItsServiceWithItsArgumentsAndDecodesTheAnswer)
{
    struct Case {
        const char* operation;
        QCoro::Task<std::string> (*run)(HostApi&);
        Call call;
        std::string result;
    };
    const std::string bytes = allBytes();
    const Case kCases[] = {
        {"info", [](HostApi& h) { return outcome(h.info()); }, {"info"}, "ЦЕХ-1|Debian 12|0.10.0|/home/u/Documents"},
        {"printers",
         [](HostApi& h) { return outcome(h.printers()); },
         {"listPrinters"},
         "Xprinter XP-365B|Zebra ZD421"},
        {"printRaw",
         [](HostApi& h) { return outcome(h.printRaw("Xprinter XP-365B", allBytes(), "Деталь №1")); },
         {"printRaw", "Xprinter XP-365B", bytes, "Деталь №1"},
         "XPS_PASS job=42"},
        {"printerStatus",
         [](HostApi& h) { return outcome(h.printerStatus("Zebra ZD421", "42")); },
         {"printerStatus", "Zebra ZD421", "42"},
         "processing [media-jam|door-open] accepting=1 job=some:stopped"},
        {"printerStatus without a job",
         [](HostApi& h) { return outcome(h.printerStatus("Склад «А»", std::nullopt)); },
         {"printerStatus", "Склад «А»", "(none)"},
         "processing [media-jam|door-open] accepting=1 job=some:stopped"},
        {"tcpSend",
         [](HostApi& h) { return outcome(h.tcpSend("192.168.0.7", 9100, allBytes())); },
         {"tcpSend", "192.168.0.7", "9100", bytes},
         "done"},
        {"tcpSend port 0",
         [](HostApi& h) { return outcome(h.tcpSend("::1", 0, "")); },
         {"tcpSend", "::1", "0", ""},
         "done"},
        {"tcpQuery by byte count",
         [](HostApi& h) {
             return outcome(h.tcpQuery("192.168.0.7", 9100, "~HS", AnswerEnd{3, 3, 0, 256}));
         },
         {"tcpQuery", "192.168.0.7", "9100", "~HS", "3/3/0/256"},
         std::string("\x02"
                     "030,0,0\x03\r\n",
                     11)},
        {"tcpQuery by length",
         [](HostApi& h) {
             return outcome(h.tcpQuery("192.168.0.7", 9100, allBytes(), AnswerEnd{-1, 0, 1}));
         },
         {"tcpQuery", "192.168.0.7", "9100", bytes, "-1/0/1/4096"},
         std::string("\x02"
                     "030,0,0\x03\r\n",
                     11)},
        {"writeFile",
         [](HostApi& h) { return outcome(h.writeFile("/srv/Станок 1", "a.nc", allBytes())); },
         {"writeFile", "/srv/Станок 1", "a.nc", bytes},
         "/srv/Станок 1/a.nc"},
        {"writeFile empty",
         [](HostApi& h) { return outcome(h.writeFile("/srv/cnc", "e.nc", "")); },
         {"writeFile", "/srv/cnc", "e.nc", ""},
         "/srv/cnc/e.nc"},
        {"readFile",
         [](HostApi& h) { return outcome(h.readFile("/srv/cnc", "a.nc")); },
         {"readFile", "/srv/cnc", "a.nc"},
         "some:" + bytes},
        {"fileDigest",
         [](HostApi& h) { return outcome(h.fileDigest("/srv/cnc", "a.nc")); },
         {"fileDigest", "/srv/cnc", "a.nc"},
         "some:" + std::string(64, 'a')},
        {"checkDir",
         [](HostApi& h) { return outcome(h.checkDir("/srv/cnc")); },
         {"checkDir", "/srv/cnc"},
         "exists=1 writable=0 error=some:Permission denied (os error 13)"},
        {"read",
         [](HostApi& h) { return outcome(h.read("engine")); },
         {"stateRead", "engine"},
         "some:{\"paired\":true}"},
        {"write",
         [](HostApi& h) { return outcome(h.write("engine", "{\"a\":\"ä\"}")); },
         {"stateWrite", "engine", "{\"a\":\"ä\"}"},
         "done"},
        {"secretGet", [](HostApi& h) { return outcome(h.secretGet()); }, {"secretGet"}, "some:секрет"},
        {"secretSet text", [](HostApi& h) { return outcome(h.secretSet("новый")); }, {"secretSet", "новый"}, "done"},
        {"secretSet none",
         [](HostApi& h) { return outcome(h.secretSet(std::nullopt)); },
         {"secretSet", "<none>"},
         "done"},
        {"open",
         [](HostApi& h) { return outcome(h.open("/srv/labels/a.pdf")); },
         {"openPath", "/srv/labels/a.pdf"},
         "done"},
        {"reveal",
         [](HostApi& h) { return outcome(h.reveal("/srv/labels/a.pdf")); },
         {"reveal", "/srv/labels/a.pdf"},
         "done"},
        {"support",
         [](HostApi& h) { return outcome(h.support("79990001122", "Здравствуйте!")); },
         {"openSupport", "79990001122", "Здравствуйте!"},
         "done"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.operation);
        RecordingServices services;
        NativeHost host(services);
        EXPECT_EQ(QCoro::waitFor(c.run(host)), c.result);
        EXPECT_EQ(services.calls(), std::vector<Call>{c.call});
    }
}

TEST(NativeHost, ReadFileTellsNoFileFromAnEmptyFile)
{
    struct Case {
        std::optional<std::string> stored;
    };
    const Case kCases[] = {{std::nullopt}, {""}, {std::string(1, '\0')}, {allBytes()}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(show(c.stored));
        RecordingServices services;
        services.fileAnswer = c.stored;
        NativeHost host(services);
        EXPECT_EQ(QCoro::waitFor(host.readFile("/srv/cnc", "a.nc")), c.stored);
    }
}

// ---- Failures ----------------------------------------------------------------

TEST(NativeHost, ServiceFailuresArriveAsFailureWithTheirText)
{
    struct Case {
        const char* operation;
        QCoro::Task<std::string> (*run)(HostApi&);
    };
    const Case kCases[] = {
        {"info", [](HostApi& h) { return outcome(h.info()); }},
        {"printRaw", [](HostApi& h) { return outcome(h.printRaw("Zebra", "^XA^XZ", "t")); }},
        {"printerStatus", [](HostApi& h) { return outcome(h.printerStatus("Zebra", "3")); }},
        {"tcpSend", [](HostApi& h) { return outcome(h.tcpSend("10.0.0.9", 9100, "x")); }},
        {"tcpQuery",
         [](HostApi& h) {
             return outcome(h.tcpQuery("10.0.0.9", 9100, "x", AnswerEnd{-1, 0, 1}));
         }},
        {"writeFile", [](HostApi& h) { return outcome(h.writeFile("/srv", "a.nc", "x")); }},
        {"readFile", [](HostApi& h) { return outcome(h.readFile("/srv", "a.nc")); }},
        {"write", [](HostApi& h) { return outcome(h.write("engine", "{}")); }},
        {"secretSet", [](HostApi& h) { return outcome(h.secretSet(std::nullopt)); }},
    };
    const std::string text = "принтер «Zebra» недоступен (os error 5)";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.operation);
        RecordingServices hostErrorServices;
        hostErrorServices.hostError = text;
        NativeHost hostErrorHost(hostErrorServices);
        EXPECT_EQ(QCoro::waitFor(c.run(hostErrorHost)), "Failure: " + text);

        RecordingServices otherErrorServices;
        otherErrorServices.otherError = "vector::_M_range_check";
        NativeHost otherErrorHost(otherErrorServices);
        EXPECT_EQ(QCoro::waitFor(c.run(otherErrorHost)), "Failure: vector::_M_range_check");
    }
}

TEST(NativeHost, CommandLayerRefusalsArriveAsFailureWithoutCallingTheService)
{
    struct Case {
        int port;
        std::string text;
    };
    const Case kCases[] = {
        {70000, "invalid args `port` for command `tcp_send`: expected a whole number from 0 to 65535, found 70000"},
        {-1, "invalid args `port` for command `tcp_send`: expected a whole number from 0 to 65535, found -1"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.port);
        RecordingServices services;
        NativeHost host(services);
        EXPECT_EQ(QCoro::waitFor(outcome(host.tcpSend("10.0.0.9", c.port, "x"))), "Failure: " + c.text);
        EXPECT_TRUE(services.calls().empty());
    }
}

// ---- Threads and order ---------------------------------------------------------

TEST(NativeHost, CommandsRunOneAtATimeInArrivalOrderOnOneHostThread)
{
    RecordingServices services;
    services.hold = 2ms; // keeps each call busy long enough for an overlap to show
    NativeHost host(services);

    std::vector<QCoro::Task<std::string>> tasks;
    std::vector<Call> expected;
    for (int round = 0; round < 3; ++round) {
        const std::string n = std::to_string(round);
        tasks.push_back(outcome(host.write("state" + n, n)));
        expected.push_back({"stateWrite", "state" + n, n});
        tasks.push_back(outcome(host.printRaw("P" + n, n, "t")));
        expected.push_back({"printRaw", "P" + n, n, "t"});
        tasks.push_back(outcome(host.read("state" + n)));
        expected.push_back({"stateRead", "state" + n});
        tasks.push_back(outcome(host.checkDir("/d" + n)));
        expected.push_back({"checkDir", "/d" + n});
        tasks.push_back(outcome(host.info()));
        expected.push_back({"info"});
        tasks.push_back(outcome(host.writeFile("/d" + n, "f.nc", n)));
        expected.push_back({"writeFile", "/d" + n, "f.nc", n});
        tasks.push_back(outcome(host.secretSet(n)));
        expected.push_back({"secretSet", n});
    }
    for (QCoro::Task<std::string>& task : tasks) EXPECT_EQ(QCoro::waitFor(task).rfind("Failure", 0), std::string::npos);

    EXPECT_EQ(services.calls(), expected);
    EXPECT_EQ(services.mostAtOnce(), 1);
    const auto entries = services.entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_NE(entries.front().thread, std::this_thread::get_id());
    for (const auto& entry : entries) EXPECT_EQ(entry.thread, entries.front().thread);
}

TEST(NativeHost, TcpSendTcpQueryAndFileDigestOverlapACommandThatIsStillRunning)
{
    // A slow printer or a file hashed on a slow share never holds up the
    // host thread's queue, nor the other way round.
    struct Case {
        const char* service;
        std::function<QCoro::Task<std::string>(HostApi&)> call;
        std::string answer;
    };
    const Case kCases[] = {
        {"tcpSend", [](HostApi& h) { return outcome(h.tcpSend("10.0.0.9", 9100, "^XA^XZ")); }, "done"},
        {"tcpQuery",
         [](HostApi& h) {
             return outcome(h.tcpQuery("10.0.0.9", 9100, "~HS", AnswerEnd{3, 3}));
         },
         std::string("\x02"
                     "030,0,0\x03\r\n",
                     11)},
        {"fileDigest", [](HostApi& h) { return outcome(h.fileDigest("/srv/cnc", "a.nc")); },
         "some:" + std::string(64, 'a')},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.service);
        RecordingServices services;
        Latch otherRan;
        std::atomic<bool> printSawOther{false};
        services.onCall = [&](const Call& call) {
            if (call.front() == "printRaw") printSawOther = otherRan.wait();
            if (call.front() == c.service) otherRan.open();
        };
        NativeHost host(services);

        auto print = outcome(host.printRaw("Xprinter XP-365B", "^XA^XZ", "t"));
        auto other = c.call(host);
        EXPECT_EQ(QCoro::waitFor(other), c.answer);
        EXPECT_EQ(QCoro::waitFor(print), "XPS_PASS job=42");

        EXPECT_TRUE(printSawOther);
        const auto entries = services.entries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_NE(entries[0].thread, entries[1].thread);
    }
}

TEST(NativeHost, DestructionWaitsForQueuedCommands)
{
    RecordingServices services;
    services.hold = 2ms;
    std::vector<QCoro::Task<std::string>> tasks;
    {
        NativeHost host(services);
        tasks.push_back(outcome(host.write("engine", "{}")));
        tasks.push_back(outcome(host.tcpSend("10.0.0.9", 9100, "x")));
        tasks.push_back(outcome(host.secretSet(std::nullopt)));
    }
    EXPECT_EQ(services.calls().size(), 3u);
    for (QCoro::Task<std::string>& task : tasks) EXPECT_EQ(QCoro::waitFor(task), "done");
}

// ---- The machine's own services ----------------------------------------------

TEST(NativeHost, RunsTheMachinesServices)
{
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const std::string root = temporary.path().toStdString();
    const std::string folder = root + "/cnc";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    host::NativeServices services(root + "/data");
    NativeHost host(services);
    // The file service names a written file with the system's separator.
#ifdef _WIN32
    const std::string inFolder = folder + "\\";
#else
    const std::string inFolder = folder + "/";
#endif

    struct Case {
        const char* step;
        QCoro::Task<std::string> run;
        std::string result;
    };
    Case kCases[] = {
        {"read never written", outcome(host.read("engine")), "none"},
        {"write", outcome(host.write("engine", "{\"paired\":\"да\"}")), "done"},
        {"read back", outcome(host.read("engine")), "some:{\"paired\":\"да\"}"},
        {"write file", outcome(host.writeFile(folder, "a.nc", allBytes())), inFolder + "a.nc"},
        {"read file", outcome(host.readFile(folder, "a.nc")), "some:" + allBytes()},
        {"write empty file", outcome(host.writeFile(folder, "e.nc", "")), inFolder + "e.nc"},
        {"read empty file", outcome(host.readFile(folder, "e.nc")), "some:"},
        {"read missing file", outcome(host.readFile(folder, "b.nc")), "none"},
        {"write into no folder", outcome(host.writeFile(root + "/nope", "a.nc", "x")),
         "Failure: no folder: " + root + "/nope"},
        {"check folder", outcome(host.checkDir(folder)), "exists=1 writable=1 error=none"},
    };
    for (Case& c : kCases) {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(QCoro::waitFor(c.run), c.result);
    }

    QFile written(QString::fromStdString(folder + "/a.nc"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().toStdString(), allBytes());
}

} // namespace
} // namespace kamuro
