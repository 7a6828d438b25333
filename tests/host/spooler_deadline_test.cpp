// A print server that accepts connections and never answers, on 127.0.0.1:
// every printer command ends with its Russian failure within its deadline,
// and the stop request ends one well before the exit backstop.

#include "host/spooler.h"

#include "host/host_error.h"
#include "host/stop_request.h"
#include "tests/support/print_peers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kamuro::host {
namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;
using std::chrono::milliseconds;

// Takes every connection and reads what comes, answering nothing, until
// destroyed.
class SilentServer {
public:
    SilentServer()
    {
        int port = 0;
        m_fd = test::bindLoopback(port);
        if (m_fd < 0 || ::listen(m_fd, 16) != 0) return;
        m_port = port;
        m_thread = std::thread([this] { serve(); });
    }
    ~SilentServer()
    {
        m_done = true;
        if (m_thread.joinable()) m_thread.join();
        for (int fd : m_connections) ::close(fd);
        ::close(m_fd);
    }
    int port() const { return m_port; }
    int connections() const { return m_count; }

private:
    void serve()
    {
        while (!m_done) {
            std::vector<pollfd> entries{{m_fd, POLLIN, 0}};
            for (int fd : m_connections) entries.push_back({fd, POLLIN, 0});
            if (::poll(entries.data(), entries.size(), 50) <= 0) continue;
            if (entries[0].revents & POLLIN) {
                const int fd = ::accept(m_fd, nullptr, nullptr);
                if (fd >= 0) {
                    m_connections.push_back(fd);
                    ++m_count;
                }
            }
            char buffer[65536];
            for (std::size_t i = 1; i < entries.size(); ++i) {
                if ((entries[i].revents & (POLLIN | POLLHUP)) && ::read(entries[i].fd, buffer, sizeof buffer) <= 0) {
                    ::close(entries[i].fd);
                    std::erase(m_connections, entries[i].fd);
                }
            }
        }
    }

    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_done{false};
    std::atomic<int> m_count{0};
    std::vector<int> m_connections;
    std::thread m_thread;
};

// Points CUPS at `server` for the print steps started meanwhile (each reads
// the variable as it starts) and back again at the end.
class CupsServerVariable {
public:
    explicit CupsServerVariable(const std::string& server)
    {
        if (const char* before = std::getenv("CUPS_SERVER")) m_previous = before;
        ::setenv("CUPS_SERVER", server.c_str(), 1);
    }
    ~CupsServerVariable()
    {
        if (m_previous)
            ::setenv("CUPS_SERVER", m_previous->c_str(), 1);
        else
            ::unsetenv("CUPS_SERVER");
    }

private:
    std::optional<std::string> m_previous;
};

struct Ending {
    std::string error;
    FailureKind kind = FailureKind::Failed;
    double seconds = 0;
};

// Runs `command` on a thread of its own, as the host thread does.
Ending endingOf(std::function<void()> command)
{
    return std::async(std::launch::async,
                      [command] {
                          Ending ending;
                          const auto start = Clock::now();
                          try {
                              command();
                              ending.error = "(no failure)";
                          } catch (const HostError& failure) {
                              ending.error = failure.what();
                              ending.kind = failure.kind();
                          }
                          ending.seconds = Seconds(Clock::now() - start).count();
                          return ending;
                      })
        .get();
}

TEST(SpoolerDeadline, AServerThatNeverAnswersFailsEachCommandAtItsDeadline)
{
    SilentServer server;
    ASSERT_GT(server.port(), 0);
    const std::string address = "127.0.0.1:" + std::to_string(server.port());
    const CupsServerVariable pointed(address);
    struct Case {
        const char* name;
        std::function<void()> command;
        const char* seconds; // as the text names them
        double atLeast, below;
    };
    const std::string job(100 * 1024, 'Z'); // 100 KiB: two steps of the allowance
    const Case kCases[] = {
        {"the printer list", [] { listPrintersService(milliseconds(1500)); }, "2", 1.4, 4.0},
        {"a document", [&] { printRawService("Zebra", job, "Заказ 12", milliseconds(1000)); }, "3", 2.9, 6.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Ending ending = endingOf(c.command);
        EXPECT_EQ(ending.error,
                  std::string("служба печати (CUPS) не ответила за ") + c.seconds + " с (" + address + ")");
        EXPECT_EQ(ending.kind, FailureKind::Failed);
        EXPECT_GE(ending.seconds, c.atLeast);
        EXPECT_LT(ending.seconds, c.below);
    }
    EXPECT_GE(server.connections(), 2);
}

TEST(SpoolerDeadline, TheStopRequestEndsAWaitOnTheServer)
{
    SilentServer server;
    ASSERT_GT(server.port(), 0);
    const CupsServerVariable pointed("127.0.0.1:" + std::to_string(server.port()));
    const std::function<void()> kCommands[] = {
        [] { listPrintersService(); },
        [] { printRawService("Zebra", "^XA^XZ", "Заказ 12"); },
    };
    for (const auto& command : kCommands) {
        auto stopper = std::async(std::launch::async, [] {
            std::this_thread::sleep_for(milliseconds(1000));
            requestStop();
            return Clock::now();
        });
        const Ending ending = endingOf(command);
        const double afterStop = Seconds(Clock::now() - stopper.get()).count();
        clearStopRequest();
        EXPECT_EQ(ending.error, kStopped);
        EXPECT_EQ(ending.kind, FailureKind::Stopped);
        EXPECT_GE(ending.seconds, 0.9);
        // The step is killed at the next look at the request; the backstop
        // is 4 s away.
        EXPECT_LT(afterStop, 1.0);
        // ...and reaped: this process has no child left, running or not.
        int status = 0;
        EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD);
    }
}

TEST(SpoolerDeadline, FixedValues)
{
    EXPECT_EQ(kPrintServiceListLimit, std::chrono::seconds(10));
    EXPECT_EQ(kPrintServiceJobLimit, std::chrono::seconds(30));
}

} // namespace
} // namespace kamuro::host
