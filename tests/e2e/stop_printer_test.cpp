// The headless agent against printers and a print server that misbehave,
// as real processes on 127.0.0.1: a raw-TCP printer that takes part of a
// job and then resets or reads nothing more, one that refuses, and a print
// server that accepts and never answers. A stop while the agent waits on
// one of them ends it on its own within 5 s, its state files parse, and the
// job is settled at the next start.

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/exit_backstop.h"
#include "tests/e2e/stand.h"
#include "tests/support/print_peers.h"

namespace kamuro::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using shell::kBackstopLine;

// A printer on 127.0.0.1 that takes the first `takes` bytes of the first
// connection and then resets it, or holds it without reading on. With
// `listens` false the port refuses connections.
class MisbehavingPrinter {
public:
    MisbehavingPrinter(std::size_t takes, bool resets, bool listens = true)
    {
        m_fd = bindLoopback(m_port, 4096); // a small window: the sender blocks soon
        if (!listens) return;              // bound, never listening: connections are refused
        ::listen(m_fd, 4);
        m_thread = std::thread([this, takes, resets] { serve(takes, resets); });
    }
    ~MisbehavingPrinter()
    {
        m_done = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_connection >= 0) ::close(m_connection);
        ::close(m_fd);
    }
    int port() const { return m_port; }
    // Whether it has taken all it takes within `limit`.
    bool tookItsPart(std::chrono::milliseconds limit) const
    {
        const auto end = Clock::now() + limit;
        while (!m_tookItsPart && Clock::now() < end) std::this_thread::sleep_for(20ms);
        return m_tookItsPart;
    }

private:
    // The next connection that is no status question: the agent asks how the
    // printer is on a connection of its own first, and this printer answers
    // none (it closes them), as a printer that does not speak its language's
    // status does.
    int acceptJob()
    {
        while (true) {
            const int connection = ::accept(m_fd, nullptr, nullptr);
            char first[32];
            pollfd readable{connection, POLLIN, 0};
            const bool sent = ::poll(&readable, 1, 2000) > 0;
            const ssize_t n = sent ? ::recv(connection, first, sizeof first, MSG_PEEK) : 0;
            if (n > 0 && isStatusQuestion(std::string_view(first, static_cast<std::size_t>(n)))) {
                ::close(connection);
                continue;
            }
            return connection;
        }
    }
    static bool isStatusQuestion(std::string_view bytes)
    {
        return bytes.starts_with("\x1b!?") || bytes.starts_with("~HS") || bytes.starts_with("^XSET,IMMEDIATE,1");
    }

    void serve(std::size_t takes, bool resets)
    {
        pollfd entry{m_fd, POLLIN, 0};
        while (!m_done && ::poll(&entry, 1, 50) == 0) {
        }
        if (m_done) return;
        m_connection = acceptJob();
        char buffer[16384];
        std::size_t taken = 0;
        while (!m_done && taken < takes) {
            const ssize_t n = ::read(m_connection, buffer, std::min(sizeof buffer, takes - taken));
            if (n <= 0) break;
            taken += static_cast<std::size_t>(n);
        }
        m_tookItsPart = true;
        if (!resets) return; // holds the connection, unread, until destroyed
        const linger abort{1, 0};
        ::setsockopt(m_connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        ::close(m_connection);
        m_connection = -1;
    }

    int m_fd = -1;
    int m_port = 0;
    int m_connection = -1;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_tookItsPart{false};
    std::thread m_thread;
};

// A print server that takes every connection and answers nothing.
class SilentPrintServer {
public:
    SilentPrintServer()
    {
        m_fd = bindLoopback(m_port);
        ::listen(m_fd, 64); // connections wait in the queue, never accepted
    }
    ~SilentPrintServer() { ::close(m_fd); }
    std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    int m_fd = -1;
    int m_port = 0;
};

// Sets an environment variable of this process (the agent inherits it) for
// the life of the object.
class Variable {
public:
    Variable(std::string name, const std::string& value) : m_name(std::move(name))
    {
        if (const char* before = std::getenv(m_name.c_str())) m_previous = before;
        ::setenv(m_name.c_str(), value.c_str(), 1);
    }
    ~Variable()
    {
        if (m_previous)
            ::setenv(m_name.c_str(), m_previous->c_str(), 1);
        else
            ::unsetenv(m_name.c_str());
    }
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_previous;
};

// The agent run through a shell that keeps its standard error in a file,
// so a test can tell whether the exit backstop spoke.
class AgentWithStandardError {
public:
    explicit AgentWithStandardError(const Stand& stand)
        : m_log(stand.root() / "agent.stderr"), m_wrapper(stand.root() / "agent-with-stderr")
    {
        // The agent the stand would start (another build when KAMURO_E2E_AGENT names one).
        const char* other = std::getenv("KAMURO_E2E_AGENT");
        const std::string program = other && *other ? other : KAMURO_CEX;
        std::ofstream script(m_wrapper);
        script << "#!/bin/sh\nexec '" << program << "' \"$@\" 2>>'" << m_log.string() << "'\n";
        script.close();
        std::filesystem::permissions(m_wrapper, std::filesystem::perms::owner_all);
        m_program.emplace("KAMURO_E2E_AGENT", m_wrapper.string());
    }
    std::string standardError() const { return readFile(m_log); }

private:
    std::filesystem::path m_log;
    std::filesystem::path m_wrapper;
    std::optional<Variable> m_program;
};

Json layout(const std::string& code, double w, double h)
{
    return {{"w", w},
            {"h", h},
            {"prims", {{{"t", "text"}, {"x", 2}, {"y", 10}, {"s", "Деталь " + code}, {"size", 4}}}},
            {"codes", {{"bar", {{"x", 2}, {"y", 20}, {"w", 40}, {"h", 10}, {"module", 0.3}, {"data", code}}}}}};
}

// A job of `count` labels of 100 × 150 mm: at 300 dpi each is about 260 KB
// of TSPL bitmap, so 40 of them are far more than socket buffers hold.
Json bigLabelJob(const std::string& id, const std::string& target, int count)
{
    Json layouts = Json::array();
    for (int i = 0; i < count; ++i) layouts.push_back(layout("0012x" + std::to_string(i), 100, 150));
    return {{"id", id},         {"kind", "labels"},
            {"target", target}, {"title", "Заказ 12"},
            {"by", "e2e"},      {"payload", {{"layouts", layouts}, {"copies", 1}}}};
}

Json printerEntry(const std::string& id, const Json& conn)
{
    return {{"id", id}, {"name", "Принтер " + id}, {"conn", conn}, {"profile", {{"lang", "tspl"}, {"dpi", 300}}}};
}

Json tcpPrinter(const std::string& id, int port)
{
    return printerEntry(id, {{"kind", "tcp"}, {"target", "127.0.0.1:" + std::to_string(port)}});
}

void configure(Stand& stand, const Json& printers)
{
    stand.post("/admin/devices/" + stand.deviceId(), {{"config", {{"printers", printers}}}});
}

// Every state file the agent left parses as JSON.
void expectStateFilesParse(const Stand& stand)
{
    int files = 0;
    for (const auto& item : std::filesystem::directory_iterator(stand.folder("agent-data"))) {
        if (item.path().extension() != ".json") continue;
        ++files;
        SCOPED_TRACE(item.path().filename().string());
        EXPECT_FALSE(Json::parse(readFile(item.path()), nullptr, false).is_discarded());
    }
    EXPECT_GT(files, 0);
}

// The processes whose parent is `pid` (the agent's print steps).
std::vector<int> childrenOf(int pid)
{
    std::vector<int> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid …; the name may hold spaces and parentheses.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        int parent = 0;
        rest >> state >> parent;
        if (parent == pid) children.push_back(std::stoi(name));
    }
    return children;
}

// SIGTERM while the agent waits: it ends on its own, in time, as a stop
// should; the backstop did not have to end it.
void expectOrderlyStop(ChildProcess& agent, const AgentWithStandardError& output)
{
    const auto start = Clock::now();
    agent.signal(SIGTERM);
    const std::optional<int> status = agent.wait(10s);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ASSERT_TRUE(status.has_value()) << "the agent did not end within 10 s";
    EXPECT_EQ(*status, 0);
    EXPECT_LT(seconds, 5.0);
    EXPECT_TRUE(agent.sawLine("stopped")) << testing::PrintToString(agent.lines());
    EXPECT_EQ(output.standardError().find(kBackstopLine), std::string::npos) << output.standardError();
}

// A printer that took part of a job and broke off may have printed it:
// the portal hears "not done, uncertain". One that refused took nothing.
TEST(PrinterEndToEnd, APartlySentJobIsReportedUncertainAndARefusedOneIsNot)
{
    Stand stand;
    MisbehavingPrinter resets(289'000, true);
    MisbehavingPrinter refuses(0, false, false);
    ChildProcess& agent = stand.startAgent();
    ASSERT_TRUE(agent.waitForLine("connection: online"));
    configure(stand, Json::array({tcpPrinter("resets", resets.port()), tcpPrinter("refuses", refuses.port())}));
    struct Case {
        const char* id;
        const char* target;
        bool uncertain;
        const char* detailBegins;
    };
    const Case kCases[] = {
        {"P-reset", "resets", true, "Принтер оборвал соединение ("},
        {"P-refused", "refuses", false, "Принтер не принимает соединение (Connection refused (os error 111))"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.id);
        stand.addJob(bigLabelJob(c.id, c.target, 40));
        const Json result = stand.waitForResult(c.id, 60s);
        ASSERT_FALSE(result.is_null());
        EXPECT_EQ(result["result"]["ok"], false);
        EXPECT_EQ(result["result"].value("uncertain", false), c.uncertain) << result.dump();
        const std::string detail = result["result"]["detail"];
        EXPECT_EQ(detail.rfind(c.detailBegins, 0), 0u) << detail;
        EXPECT_EQ(detail.find("принтер получил часть задания") != std::string::npos, c.uncertain) << detail;
    }
}

TEST(PrinterEndToEnd, AStopWhileAPrinterReadsNothingEndsTheAgentAndTheJobIsSettledAtTheNextStart)
{
    Stand stand;
    const AgentWithStandardError output(stand);
    MisbehavingPrinter stalls(289'000, false);
    ChildProcess& agent = stand.startAgent();
    ASSERT_TRUE(agent.waitForLine("connection: online"));
    configure(stand, Json::array({tcpPrinter("stalls", stalls.port())}));
    stand.addJob(bigLabelJob("S-tcp", "stalls", 40));
    ASSERT_TRUE(agent.waitForLine("job S-tcp labels → Принтер stalls: working", 30s));
    ASSERT_TRUE(stalls.tookItsPart(30s));
    std::this_thread::sleep_for(1s); // the agent now waits on the printer
    expectOrderlyStop(agent, output);
    expectStateFilesParse(stand);
    const Json journal = Json::parse(readFile(stand.folder("agent-data") / "journal.json"));
    EXPECT_EQ(journal.at(0)["status"], "working") << "settled only at the next start";

    ChildProcess& again = stand.startAgent("");
    const Json result = stand.waitForResult("S-tcp", 30s);
    ASSERT_FALSE(result.is_null());
    EXPECT_EQ(result["result"]["ok"], false);
    EXPECT_EQ(result["result"].value("uncertain", false), true);
    EXPECT_TRUE(again.sawLine("job S-tcp labels → Принтер stalls: failed (uncertain)"))
        << testing::PrintToString(again.lines());
}

TEST(PrinterEndToEnd, AStopWhileThePrintServerNeverAnswersEndsTheAgentAndTheJobIsSettledAtTheNextStart)
{
    Stand stand;
    const AgentWithStandardError output(stand);
    SilentPrintServer server;
    std::optional<Variable> cups;
    cups.emplace("CUPS_SERVER", server.address());
    ChildProcess& agent = stand.startAgent();
    // The printer list before each poll waits for its deadline first.
    ASSERT_TRUE(agent.waitForLine("connection: online", 60s));
    configure(stand, Json::array({printerEntry("spool", {{"kind", "windows"}, {"target", "Zebra"}})}));
    stand.addJob(bigLabelJob("S-cups", "spool", 1));
    ASSERT_TRUE(agent.waitForLine("job S-cups labels → Принтер spool: working", 60s));
    std::this_thread::sleep_for(2s); // the agent now waits on the print server
    // ...in its print step, which the stop ends with it.
    const std::vector<int> steps = childrenOf(agent.pid());
    EXPECT_FALSE(steps.empty());
    expectOrderlyStop(agent, output);
    for (int step : steps) EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(step))) << step;
    expectStateFilesParse(stand);

    cups.reset(); // the next start talks to the machine's own print service
    ChildProcess& again = stand.startAgent("");
    const Json result = stand.waitForResult("S-cups", 60s);
    ASSERT_FALSE(result.is_null());
    EXPECT_EQ(result["result"]["ok"], false);
    EXPECT_EQ(result["result"].value("uncertain", false), true);
    EXPECT_TRUE(again.sawLine("job S-cups labels → Принтер spool: failed (uncertain)"));
}

} // namespace
} // namespace kamuro::test
