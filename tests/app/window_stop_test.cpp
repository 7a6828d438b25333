// The window program paired to portal-sim and stopped while a printer holds
// a job unread: the session's end (SIGTERM, the same quit as the tray's
// "Выйти") ends it at once — the window program leaves without tearing down,
// so no host thread holds it — and the next start settles the job the stop
// cut off.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/exit_backstop.h"
#include "tests/app/x_session.h"
#include "tests/e2e/stand.h"
#include "tests/support/print_peers.h"

namespace kamuro::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using shell::kBackstopLine;

template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 30s)
{
    const auto end = Clock::now() + limit;
    while (!condition()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

// A printer whose connection the system takes and nobody reads: a small
// receive buffer fills and the sender waits.
class UnreadPrinter {
public:
    UnreadPrinter() : m_fd(bindLoopback(m_port, 4096)) { ::listen(m_fd, 4); }
    ~UnreadPrinter() { ::close(m_fd); }
    int port() const { return m_port; }
    bool connected(std::chrono::milliseconds limit) const
    {
        pollfd entry{m_fd, POLLIN, 0};
        return ::poll(&entry, 1, int(limit.count())) == 1;
    }

private:
    int m_port = 0;
    int m_fd = -1;
};

// Forty labels of 100 × 150 mm at 300 dpi: megabytes of TSPL bitmap.
Json bigLabelJob(const std::string& id)
{
    Json layouts = Json::array();
    for (int i = 0; i < 40; ++i) {
        layouts.push_back(
            {{"w", 100},
             {"h", 150},
             {"prims", {{{"t", "text"}, {"x", 2}, {"y", 10}, {"s", "Деталь " + std::to_string(i)}, {"size", 4}}}}});
    }
    return {{"id", id},           {"kind", "labels"},
            {"target", "unread"}, {"title", "Заказ 12"},
            {"by", "e2e"},        {"payload", {{"layouts", layouts}, {"copies", 1}}}};
}

class WindowStop : public ::testing::Test {
protected:
    std::unique_ptr<ChildProcess> startWindow(const XSession& x, const std::vector<std::string>& arguments)
    {
        return std::make_unique<ChildProcess>(
            KAMURO_CEX, arguments,
            std::map<std::string, std::string>{
                {"DISPLAY", x.display()},
                {"QT_QPA_PLATFORM", "xcb"},
                {"KAMURO_DATA_DIR", m_stand.folder("window-data").string()},
                {"XDG_CONFIG_HOME", m_stand.folder("config").string()},
                {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (m_stand.root() / "no-bus").string()},
            },
            ChildOutput::BothStreams);
    }

    // Paired, a printer that reads nothing configured, a big job sent to it,
    // and the program waiting on that printer.
    std::unique_ptr<ChildProcess> windowWaitingOnThePrinter(const XSession& x)
    {
        m_stand.post("/admin/codes", {{"code", "123456"}});
        auto window = startWindow(x, {"--hidden", "--server", m_stand.serverUrl(), "--pair", "123456"});
        EXPECT_TRUE(eventually([&] {
            try {
                return !m_stand.deviceId().empty();
            } catch (const std::exception&) {
                return false;
            }
        })) << "never paired";
        const Json printer = {{"id", "unread"},
                              {"name", "Принтер"},
                              {"conn", {{"kind", "tcp"}, {"target", "127.0.0.1:" + std::to_string(m_printer.port())}}},
                              {"profile", {{"lang", "tspl"}, {"dpi", 300}}}};
        m_stand.post("/admin/devices/" + m_stand.deviceId(), {{"config", {{"printers", Json::array({printer})}}}});
        m_stand.addJob(bigLabelJob("W1"));
        EXPECT_TRUE(m_printer.connected(30s)) << "the job never reached the printer";
        return window;
    }

    Stand m_stand;
    UnreadPrinter m_printer;
};

void expectEndedOnItsOwn(ChildProcess& window)
{
    const auto start = Clock::now();
    const std::optional<int> status = window.wait(10s);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ASSERT_TRUE(status.has_value()) << "still running 10 s after the stop";
    EXPECT_EQ(*status, 0);
    EXPECT_LT(seconds, 5.0);
    EXPECT_FALSE(window.sawLine(kBackstopLine)) << "the backstop ended it, not the stop";
}

TEST_F(WindowStop, TheSessionsEndWhileAPrinterReadsNothingEndsTheProgram)
{
    XSession x(true);
    if (!x.ok()) GTEST_SKIP() << "Xvfb or trayer missing (scripts/install-deps installs them)";
    auto window = windowWaitingOnThePrinter(x);
    std::this_thread::sleep_for(500ms); // well inside the send, before any deadline
    window->signal(SIGTERM);
    expectEndedOnItsOwn(*window);

    // The next start settles the job the stop cut off, and tells the portal.
    auto next = startWindow(x, {"--hidden"});
    const Json answer = m_stand.waitForResult("W1", 30s);
    ASSERT_FALSE(answer.is_null());
    const Json result = answer.value("result", Json::object());
    EXPECT_EQ(result.value("ok", true), false);
    EXPECT_EQ(result.value("uncertain", false), true);
    next->signal(SIGTERM);
    next->wait(10s);
}

} // namespace
} // namespace kamuro::test
