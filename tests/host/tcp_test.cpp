// Raw TCP output against real loopback peers on 127.0.0.1 only: a reader that
// takes everything, a bound port nobody listens on, a listener whose accept
// queue is full, readers that stop reading or read too slowly, and peers
// that reset.

#include "host/tcp.h"

#include "host/host_error.h"
#include "host/os_error.h"
#include "host/socket.h"
#include "host/stop_request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kamuro::host {
namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = other.m_fd;
            other.m_fd = -1;
        }
        return *this;
    }
    void reset()
    {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }
    int get() const { return m_fd; }

private:
    int m_fd;
};

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A TCP socket bound to 127.0.0.1 on a free port; listening when `backlog` >= 0.
struct LoopbackPort {
    Fd fd;
    int port = 0;
};

LoopbackPort bindLoopback(int backlog, int receiveBuffer = 0)
{
    LoopbackPort result{Fd(::socket(AF_INET, SOCK_STREAM, 0)), 0};
    if (result.fd.get() < 0) throw std::runtime_error("socket: " + osErrorText(errno));
    if (receiveBuffer > 0) // set before listen so accepted sockets inherit it
        ::setsockopt(result.fd.get(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address = loopback(0);
    if (::bind(result.fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("bind: " + osErrorText(errno));
    socklen_t length = sizeof address;
    ::getsockname(result.fd.get(), reinterpret_cast<sockaddr*>(&address), &length);
    result.port = ntohs(address.sin_port);
    if (backlog >= 0 && ::listen(result.fd.get(), backlog) != 0)
        throw std::runtime_error("listen: " + osErrorText(errno));
    return result;
}

// Accepts one connection within `limit`; an invalid Fd when none came.
Fd acceptWithin(int listener, std::chrono::milliseconds limit)
{
    pollfd entry{listener, POLLIN, 0};
    if (::poll(&entry, 1, static_cast<int>(limit.count())) != 1) return Fd();
    return Fd(::accept(listener, nullptr, nullptr));
}

std::string readToEnd(int fd)
{
    std::string received;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return received;
        received.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string patternedBytes(std::size_t size)
{
    std::string bytes(size, '\0');
    std::uint32_t state = 0x2545F491u;
    for (char& c : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = static_cast<char>(state & 0xFF);
    }
    return bytes;
}

struct Outcome {
    std::string error; // empty on success
    double seconds = 0;
};

Outcome timedSend(const std::string& host, int port, std::string_view bytes, const TcpLimits& limits = {})
{
    Outcome outcome;
    const auto start = Clock::now();
    try {
        tcpSendService(host, port, bytes, limits);
    } catch (const HostError& e) {
        outcome.error = e.what();
    }
    outcome.seconds = Seconds(Clock::now() - start).count();
    return outcome;
}

TEST(TcpSend, EveryByteArrivesInOrderAndTheConnectionEnds)
{
    struct Case {
        const char* name;
        std::size_t size;
    };
    const Case kCases[] = {
        {"empty", 0},
        {"one byte", 1},
        {"several megabytes", 6 * 1024 * 1024 + 7},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LoopbackPort listener = bindLoopback(4);
        auto received = std::async(std::launch::async, [fd = listener.fd.get()] {
            Fd peer = acceptWithin(fd, std::chrono::seconds(10));
            return peer.get() < 0 ? std::string("<no connection>") : readToEnd(peer.get());
        });
        const std::string bytes = patternedBytes(c.size);
        const Outcome outcome = timedSend("127.0.0.1", listener.port, bytes);
        EXPECT_EQ(outcome.error, "");
        const std::string got = received.get(); // ends only when the sender closed
        EXPECT_EQ(got.size(), bytes.size());
        EXPECT_TRUE(got == bytes);
    }
}

TEST(TcpSend, PortWithoutListenerAnswersTheRefusalAtOnce)
{
    // Bound but not listening: the port stays ours and refuses connections.
    const LoopbackPort closed = bindLoopback(-1);
    const Outcome outcome = timedSend("127.0.0.1", closed.port, "label");
    EXPECT_EQ(outcome.error, osErrorText(ECONNREFUSED));
#ifdef __linux__
    EXPECT_EQ(outcome.error, "Connection refused (os error 111)");
#endif
    EXPECT_LT(outcome.seconds, 1.0);
}

TEST(TcpSend, HostNameHoldingANulIsNeverContacted)
{
    // The resolver would read "127.0.0.1" and connect to the listener.
    const LoopbackPort closed = bindLoopback(-1);
    const Outcome outcome = timedSend(std::string("127.0.0.1\0.printer", 18), closed.port, "label");
    EXPECT_EQ(outcome.error, "Invalid argument (os error 22)");
}

TEST(TcpSend, HostNameIsResolvedByTheSystem)
{
    // Only where the hosts table maps "localhost" to 127.0.0.1 first, so that
    // nothing but the loopback address is ever contacted.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo("localhost", "9", &hints, &found) != 0 || !found)
        GTEST_SKIP() << "the resolver does not know localhost";
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
    const bool firstIsLoopbackV4 = found->ai_family == AF_INET &&
                                   reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr ==
                                       htonl(INADDR_LOOPBACK);
    if (!firstIsLoopbackV4) GTEST_SKIP() << "localhost does not resolve to 127.0.0.1 first here";

    LoopbackPort listener = bindLoopback(4);
    auto received = std::async(std::launch::async, [fd = listener.fd.get()] {
        Fd peer = acceptWithin(fd, std::chrono::seconds(10));
        return peer.get() < 0 ? std::string("<no connection>") : readToEnd(peer.get());
    });
    const Outcome outcome = timedSend("localhost", listener.port, "^XA^XZ");
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(received.get(), "^XA^XZ");
}

TEST(TcpSend, PeerThatResetsGivesAnErrorAndNoSigpipe)
{
    // The sender is blocked in send (the reader's buffer is tiny and it never
    // reads) when the peer aborts; without MSG_NOSIGNAL SIGPIPE would end
    // this process here.
    LoopbackPort listener = bindLoopback(4, 4096);
    auto resetter = std::async(std::launch::async, [fd = listener.fd.get()] {
        Fd peer = acceptWithin(fd, std::chrono::seconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const linger abort{1, 0};
        ::setsockopt(peer.get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        return peer.get() >= 0; // the reset happens as `peer` closes
    });
    const Outcome outcome = timedSend("127.0.0.1", listener.port, patternedBytes(32 * 1024 * 1024));
    EXPECT_TRUE(resetter.get());
    EXPECT_TRUE(outcome.error == osErrorText(ECONNRESET) || outcome.error == osErrorText(EPIPE)) << outcome.error;
    EXPECT_LT(outcome.seconds, 10.0);
}

TEST(TcpResolverText, ResolverCodesBecomeSystemErrorTexts)
{
    struct Case {
        int code;
        int savedErrno;
        std::string expected;
    };
    const Case kCases[] = {
        {EAI_NONAME, 0, std::string(::gai_strerror(EAI_NONAME)) + " (os error " + std::to_string(EAI_NONAME) + ")"},
        {EAI_AGAIN, 0, std::string(::gai_strerror(EAI_AGAIN)) + " (os error " + std::to_string(EAI_AGAIN) + ")"},
        {EAI_SYSTEM, ENOMEM, osErrorText(ENOMEM)},
#ifdef __GLIBC__
        {EAI_NONAME, 0, "Name or service not known (os error -2)"},
        {EAI_AGAIN, 0, "Temporary failure in name resolution (os error -3)"},
        {EAI_SYSTEM, ENOMEM, "Cannot allocate memory (os error 12)"},
#endif
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(resolverErrorText(c.code, c.savedErrno), c.expected);
    }
}

// A listener with backlog 0 whose accept queue is full: further handshakes are
// dropped, so a new connect neither succeeds nor fails. Returns the clients
// that fill it; they must stay open while the queue is to stay full.
std::vector<Fd> fillAcceptQueue(int port)
{
    std::vector<Fd> clients;
    const sockaddr_in address = loopback(port);
    for (int attempt = 0; attempt < 64; ++attempt) {
        Fd client(::socket(AF_INET, SOCK_STREAM, 0));
        ::fcntl(client.get(), F_SETFL, ::fcntl(client.get(), F_GETFL) | O_NONBLOCK);
        const bool pending = ::connect(client.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
                                 0 &&
                             errno == EINPROGRESS;
        pollfd entry{client.get(), POLLOUT, 0};
        const bool stalled = pending && ::poll(&entry, 1, 300) == 0;
        clients.push_back(std::move(client));
        if (stalled) return clients;
    }
    throw std::runtime_error("the accept queue never filled");
}

// How a send ended: its text, its kind and how long it took.
struct Ending {
    std::string error; // empty on success
    FailureKind kind = FailureKind::Failed;
    double seconds = 0;
};

Ending endingOf(int port, std::string_view bytes, const TcpLimits& limits = {})
{
    Ending ending;
    const auto start = Clock::now();
    try {
        tcpSendService("127.0.0.1", port, bytes, limits);
    } catch (const HostError& e) {
        ending.error = e.what();
        ending.kind = e.kind();
    }
    ending.seconds = Seconds(Clock::now() - start).count();
    return ending;
}

// Reads `bytes` in pieces of `piece` with `pause` between them; ends early
// when the sender is done.
void readSlowly(int fd, std::size_t bytes, std::size_t piece, std::chrono::milliseconds pause,
                const std::shared_future<void>& senderDone)
{
    std::vector<char> buffer(piece);
    std::size_t read = 0;
    while (read < bytes && senderDone.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        const ssize_t n = ::read(fd, buffer.data(), std::min(piece, bytes - read));
        if (n <= 0) return;
        read += static_cast<std::size_t>(n);
        std::this_thread::sleep_for(pause);
    }
}

// A printer that misbehaves once connected: it takes `takes` bytes at its
// pace, then resets the connection (`resets`) or holds it without reading
// until the sender is done.
struct Printer {
    std::size_t takes;
    std::size_t piece;
    std::chrono::milliseconds pause;
    bool resets;
};

// Runs `printer` on a listener with a small receive window; the send of
// `bytes` happens on this thread.
Ending sendTo(const Printer& printer, std::size_t bytes, const TcpLimits& limits)
{
    LoopbackPort listener = bindLoopback(4, 4096);
    std::promise<void> senderDone;
    auto peer = std::async(std::launch::async,
                           [fd = listener.fd.get(), printer, done = senderDone.get_future().share()] {
                               Fd connection = acceptWithin(fd, std::chrono::seconds(10));
                               if (connection.get() < 0) return;
                               readSlowly(connection.get(), printer.takes, printer.piece, printer.pause, done);
                               if (printer.resets) {
                                   const linger abort{1, 0};
                                   ::setsockopt(connection.get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
                                   return; // the reset happens as `connection` closes
                               }
                               done.wait_for(std::chrono::seconds(60));
                           });
    const Ending ending = endingOf(listener.port, patternedBytes(bytes), limits);
    senderDone.set_value();
    peer.get();
    return ending;
}

TcpLimits shortLimits(std::chrono::milliseconds stall, std::chrono::milliseconds base,
                      std::chrono::milliseconds perStep)
{
    TcpLimits limits;
    limits.transfer.stall = stall;
    limits.transfer.base = base;
    limits.transfer.perStep = perStep;
    return limits;
}

// Once the printer has taken part of a job, a failure leaves its printing
// unknown: the failure says so by its kind, whatever ended the send.
TEST(TcpSend, AFailureAfterThePrinterTookPartIsAPartialSend)
{
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        Printer printer;
        std::size_t bytes;
        TcpLimits limits;
        std::string error; // empty: the system's reset text
        double atLeast, below;
    };
    const Case kCases[] = {
        // The case met in a workshop: 289 KB taken, then a reset.
        {"resets after 289 KB", {289'000, 16 * 1024, milliseconds(0), true}, 4 * 1024 * 1024, {}, "", 0, 10},
        {"stops reading",
         {64 * 1024, 16 * 1024, milliseconds(0), false},
         8 * 1024 * 1024,
         shortLimits(milliseconds(1500), milliseconds(60'000), milliseconds(0)),
         tcpStalledText(milliseconds(1500)),
         1.4,
         10},
        // 8 KiB every 50 ms never stalls, but the whole takes far longer than allowed.
        {"reads too slowly",
         {64 * 1024 * 1024, 8 * 1024, milliseconds(50), false},
         8 * 1024 * 1024,
         shortLimits(milliseconds(30'000), milliseconds(1500), milliseconds(0)),
         tcpTooSlowText(milliseconds(1500)),
         1.4,
         10},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Ending ending = sendTo(c.printer, c.bytes, c.limits);
        EXPECT_EQ(ending.kind, FailureKind::PartlySent) << ending.error;
        if (c.error.empty())
            EXPECT_TRUE(ending.error == osErrorText(ECONNRESET) || ending.error == osErrorText(EPIPE)) << ending.error;
        else
            EXPECT_EQ(ending.error, c.error);
        EXPECT_GE(ending.seconds, c.atLeast);
        EXPECT_LT(ending.seconds, c.below);
    }
}

TEST(TcpSend, AFailureBeforeAnyByteIsAPlainFailure)
{
    const LoopbackPort closed = bindLoopback(-1);
    const Ending refused = endingOf(closed.port, patternedBytes(289'000));
    EXPECT_EQ(refused.error, osErrorText(ECONNREFUSED));
    EXPECT_EQ(refused.kind, FailureKind::Failed);
}

TEST(TcpSend, DeadlineTextsNameTheirSeconds)
{
    EXPECT_EQ(tcpStalledText(kTcpStallTimeout), "Принтер не принимает данные: за 30 с не принято ни байта");
    EXPECT_EQ(tcpTooSlowText(std::chrono::milliseconds(46'000)),
              "Принтер принимает данные слишком медленно: задание не принято за 46 с");
    EXPECT_EQ(tcpStalledText(std::chrono::milliseconds(1500)),
              "Принтер не принимает данные: за 2 с не принято ни байта");
}

TEST(TcpTimeouts, AConnectionNeverAnsweredFailsAfterFiveSeconds)
{
    LoopbackPort full = bindLoopback(0);
    const std::vector<Fd> queued = fillAcceptQueue(full.port);
    const Ending connect = endingOf(full.port, "label");
    EXPECT_EQ(connect.error, "connection timed out");
    EXPECT_EQ(connect.error, kTcpConnectTimedOutText);
    EXPECT_EQ(connect.kind, FailureKind::Failed);
    EXPECT_GE(connect.seconds, 4.5);
    EXPECT_LT(connect.seconds, 8.0);
}

// The stop request ends a wait on the printer, in the connection attempt
// and in the sending, with the real limits far away.
TEST(TcpStop, TheStopRequestEndsEveryWait)
{
    struct Case {
        const char* name;
        bool connected; // false: the handshake is never answered
    };
    const Case kCases[] = {{"connecting", false}, {"sending to a printer that reads nothing", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        LoopbackPort full = bindLoopback(0);
        std::vector<Fd> queued;
        if (!c.connected) queued = fillAcceptQueue(full.port);
        LoopbackPort reader = bindLoopback(4, 4096);
        auto held = std::async(std::launch::async, [fd = reader.fd.get(), connected = c.connected] {
            return connected ? acceptWithin(fd, std::chrono::seconds(10)) : Fd();
        });
        auto stopper = std::async(std::launch::async, [] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
            requestStop();
            return Clock::now();
        });
        const Ending ending = endingOf(c.connected ? reader.port : full.port, patternedBytes(8 * 1024 * 1024));
        const auto stoppedAt = stopper.get();
        const double afterStop = Seconds(Clock::now() - stoppedAt).count();
        clearStopRequest();
        EXPECT_EQ(ending.error, kStopped);
        EXPECT_EQ(ending.kind, FailureKind::Stopped);
        EXPECT_GE(ending.seconds, 0.9);
        EXPECT_LT(afterStop, 1.0) << "the stop was seen only " << afterStop << " s after it was asked";
        held.get();
    }
}

TEST(TcpSend, FixedValues)
{
    EXPECT_EQ(kTcpConnectTimeout, std::chrono::seconds(5));
    EXPECT_EQ(kTcpStallTimeout, std::chrono::milliseconds(30000));
    EXPECT_EQ(kTcpMaxSendChunk, 2147483647u);
    EXPECT_EQ(TcpLimits{}.connect, std::chrono::seconds(5));
    EXPECT_EQ(TcpLimits{}.transfer.stall, std::chrono::seconds(30));
    EXPECT_EQ(TcpLimits{}.transfer.base, std::chrono::seconds(30));
    EXPECT_EQ(TcpLimits{}.transfer.perStep, std::chrono::seconds(1));
    EXPECT_EQ(TcpLimits{}.transfer.stepBytes, 64u * 1024u);
    EXPECT_EQ(kTcpNoAddressText, "no address");
    EXPECT_EQ(kTcpWriteZeroText, "failed to write whole buffer");
}

} // namespace
} // namespace kamuro::host
