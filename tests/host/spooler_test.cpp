// The printer services against a real CUPS raw queue whose device is a
// loopback TCP listener: what is printed must arrive there byte for byte.
// The scheduler is started when none answers (this needs root and cupsd);
// otherwise the tests skip and say why.

#include "host/spooler.h"

#include "host/host_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kamuro::host {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kSchedulerStartLimit = 15s;
constexpr auto kDeliveryLimit = 60s;
constexpr const char* kCupsd = "/usr/sbin/cupsd";

struct CommandResult {
    int status = -1;
    std::string output;  // standard output and error together
};

CommandResult runCommand(const std::string& command)
{
    CommandResult result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 512> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append(buffer.data(), got);
    result.status = ::pclose(pipe);
    return result;
}

bool schedulerRuns()
{
    // lpstat exits with 0 either way; only its words tell.
    const CommandResult r = runCommand("lpstat -r");
    return r.output.find("scheduler is running") != std::string::npos;
}

// Empty when the scheduler answers (already, or after starting it), else why not.
std::string ensureScheduler()
{
    if (schedulerRuns())
        return {};
    if (::access(kCupsd, X_OK) != 0)
        return std::string("no CUPS scheduler runs and ") + kCupsd + " is missing";
    if (::geteuid() != 0)
        return "no CUPS scheduler runs and starting cupsd needs root";
    // With its default configuration cupsd puts itself in the background.
    const CommandResult started = runCommand(kCupsd);
    const auto deadline = Clock::now() + kSchedulerStartLimit;
    while (Clock::now() < deadline) {
        if (schedulerRuns())
            return {};
        std::this_thread::sleep_for(200ms);
    }
    return "cupsd did not start within 15 s: " + started.output;
}

// A listening socket on 127.0.0.1 with a port of the system's choice.
class LoopbackListener {
public:
    LoopbackListener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_fd, 8) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        m_port = ntohs(address.sin_port);
    }
    ~LoopbackListener()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    bool ok() const { return m_fd >= 0; }
    int port() const { return m_port; }

    // Accepts one connection and reads it to its end. None when nothing came
    // or the peer did not finish before the deadline.
    std::optional<std::string> receiveOne(Clock::duration limit) const
    {
        const auto deadline = Clock::now() + limit;
        if (!waitReadable(m_fd, deadline))
            return std::nullopt;
        const int peer = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0)
            return std::nullopt;
        std::string received;
        std::array<char, 4096> buffer{};
        bool ended = false;
        while (waitReadable(peer, deadline)) {
            const ssize_t got = ::recv(peer, buffer.data(), buffer.size(), 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                ended = got == 0;
                break;
            }
            received.append(buffer.data(), static_cast<std::size_t>(got));
        }
        ::close(peer);
        if (!ended)
            return std::nullopt;
        return received;
    }

    // Whether a connection waits to be accepted within `limit`.
    bool connectionWaits(Clock::duration limit) const
    {
        return waitReadable(m_fd, Clock::now() + limit);
    }

private:
    static bool waitReadable(int fd, Clock::time_point deadline)
    {
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            pollfd p{fd, POLLIN, 0};
            const int r = ::poll(&p, 1, static_cast<int>(left.count()));
            if (r > 0)
                return true;
            if (r < 0 && errno != EINTR)
                return false;
        }
    }

    int m_fd = -1;
    int m_port = 0;
};

// One raw queue per test process, pointing at the loopback listener.
class SpoolerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_skipReason = ensureScheduler();
        if (!s_skipReason.empty())
            return;
        s_listener = new LoopbackListener();
        if (!s_listener->ok()) {
            s_skipReason = std::string("no loopback listener: ") + std::strerror(errno);
            return;
        }
        s_queue = "kamuro-test-" + std::to_string(::getpid());
        const CommandResult added =
            runCommand("lpadmin -p " + s_queue + " -E -v socket://127.0.0.1:" +
                       std::to_string(s_listener->port()) + " -m raw");
        if (added.status != 0) {
            s_skipReason = "lpadmin could not create the raw queue: " + added.output;
            s_queue.clear();
        }
    }

    static void TearDownTestSuite()
    {
        if (!s_queue.empty())
            runCommand("lpadmin -x " + s_queue);
        s_queue.clear();
        delete s_listener;
        s_listener = nullptr;
    }

    void SetUp() override
    {
        if (!s_skipReason.empty())
            GTEST_SKIP() << "CUPS raw queue unavailable: " << s_skipReason;
    }

    static std::string failureOf(const std::string& printer, std::string_view bytes)
    {
        try {
            printRawService(printer, bytes, "kamuro test");
        } catch (const HostError& e) {
            return e.what();
        }
        return "(no failure)";
    }

    static inline std::string s_skipReason;
    static inline std::string s_queue;
    static inline LoopbackListener* s_listener = nullptr;
};

std::string binaryPayload()
{
    std::string bytes;
    for (int round = 0; round < 24; ++round) {
        for (int value = 0; value < 256; ++value)
            bytes.push_back(static_cast<char>((value + round * 7) & 0xFF));
        bytes += "^XA^FO10,10^FDКамуро^FS^XZ";
        bytes += std::string("\x1B@\x00\r\n", 5);
    }
    return bytes;
}

TEST_F(SpoolerTest, ListPrintersNamesTheQueue)
{
    const std::vector<std::string> names = listPrintersService();
    EXPECT_NE(std::find(names.begin(), names.end(), s_queue), names.end()) << s_queue;
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

TEST_F(SpoolerTest, PrintRawDeliversEveryByteUnchanged)
{
    const std::string payload = binaryPayload();
    ASSERT_GT(payload.size(), 6000u);
    ASSERT_NE(payload.find('\0'), std::string::npos);

    EXPECT_EQ(printRawService(s_queue, payload, "KAMURO raw test «этикетка»"), "RAW");

    const std::optional<std::string> received = s_listener->receiveOne(kDeliveryLimit);
    ASSERT_TRUE(received.has_value()) << "nothing arrived at 127.0.0.1:" << s_listener->port()
                                      << " within 60 s";
    EXPECT_EQ(received->size(), payload.size());
    EXPECT_TRUE(*received == payload) << "the received bytes differ from the sent ones";
}

TEST_F(SpoolerTest, PrintRawToUnknownPrinterNamesIt)
{
    const std::string text = failureOf("no-such-printer", "^XA^XZ");
    const std::string prefix = "принтер «no-such-printer» не найден: ";
    ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
    EXPECT_GT(text.size(), prefix.size()) << "CUPS's error text is missing";
}

TEST_F(SpoolerTest, PrintRawToEmptyNameIsNotTheDefaultPrinter)
{
    // $PRINTER names the test queue, so a look-up of the default printer
    // would find it: the empty name must still be refused, and no job may
    // reach the queue.
    const char* saved = std::getenv("PRINTER");
    const std::optional<std::string> previous =
        saved ? std::optional<std::string>(saved) : std::nullopt;
    ::setenv("PRINTER", s_queue.c_str(), 1);
    const std::string text = failureOf("", "^XA^XZ");
    if (previous)
        ::setenv("PRINTER", previous->c_str(), 1);
    else
        ::unsetenv("PRINTER");

    const std::string prefix = "принтер «» не найден: ";
    ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
    EXPECT_GT(text.size(), prefix.size());
    EXPECT_FALSE(s_listener->connectionWaits(3s)) << "a job reached the queue";
}

TEST_F(SpoolerTest, PrintRawOfNoBytesIsRefusedAndLeavesNoJob)
{
    // CUPS takes no document of zero bytes; the refusal carries its text and
    // the job made for it is cancelled rather than left waiting.
    const std::string text = failureOf(s_queue, {});
    const std::string prefix = "StartDocPrinter: ";
    ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
    EXPECT_GT(text.size(), prefix.size());
    EXPECT_EQ(runCommand("lpstat -o " + s_queue).output, "");
}

} // namespace
} // namespace kamuro::host
