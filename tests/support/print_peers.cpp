#include "tests/support/print_peers.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kamuro::test {

namespace {

using namespace std::chrono_literals;
using Clock = SteadyClock;

constexpr auto kSchedulerStartLimit = 15s;
constexpr const char* kCupsd = "/usr/sbin/cupsd";

bool schedulerRuns()
{
    // lpstat exits with 0 either way; only its words tell.
    const CommandResult r = runCommand("lpstat -r");
    return r.output.find("scheduler is running") != std::string::npos;
}

bool waitReadable(int fd, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return false;
    }
}

} // namespace

CommandResult runCommand(const std::string& command)
{
    CommandResult result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    std::array<char, 512> buffer{};
    std::size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.output.append(buffer.data(), got);
    result.status = ::pclose(pipe);
    return result;
}

std::string ensureScheduler()
{
    if (schedulerRuns()) return {};
    if (::access(kCupsd, X_OK) != 0) return std::string("no CUPS scheduler runs and ") + kCupsd + " is missing";
    if (::geteuid() != 0) return "no CUPS scheduler runs and starting cupsd needs root";
    // With its default configuration cupsd puts itself in the background.
    const CommandResult started = runCommand(kCupsd);
    const auto deadline = Clock::now() + kSchedulerStartLimit;
    while (Clock::now() < deadline) {
        if (schedulerRuns()) return {};
        std::this_thread::sleep_for(200ms);
    }
    return "cupsd did not start within 15 s: " + started.output;
}

int bindLoopback(int& port, int receiveBuffer)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

LoopbackListener::LoopbackListener()
{
    m_fd = bindLoopback(m_port);
    if (m_fd >= 0 && ::listen(m_fd, 64) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

LoopbackListener::~LoopbackListener()
{
    if (m_fd >= 0) ::close(m_fd);
}

std::optional<std::string> LoopbackListener::receiveOne(Clock::duration limit) const
{
    const auto deadline = Clock::now() + limit;
    if (!waitReadable(m_fd, deadline)) return std::nullopt;
    const int peer = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) return std::nullopt;
    std::string received;
    std::array<char, 4096> buffer{};
    bool ended = false;
    while (waitReadable(peer, deadline)) {
        const ssize_t got = ::recv(peer, buffer.data(), buffer.size(), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ended = got == 0;
            break;
        }
        received.append(buffer.data(), static_cast<std::size_t>(got));
    }
    ::close(peer);
    if (!ended) return std::nullopt;
    return received;
}

bool LoopbackListener::connectionWaits(Clock::duration limit) const { return waitReadable(m_fd, Clock::now() + limit); }

RawQueue::RawQueue(std::string name, int port) : m_name(std::move(name))
{
    m_error = ensureScheduler();
    if (!m_error.empty()) return;
    const CommandResult added = runCommand("lpadmin -p " + m_name +
                                           " -E -v socket://127.0.0.1:" + std::to_string(port) + " -m raw");
    if (added.status != 0) m_error = "lpadmin could not create the raw queue: " + added.output;
}

RawQueue::~RawQueue()
{
    if (m_error.empty()) runCommand("lpadmin -x " + m_name);
}

} // namespace kamuro::test
