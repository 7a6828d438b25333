// Raw TCP output on Windows sockets. The steps follow the transport's
// algorithm: resolve (first address only), connect within 5 s (non-blocking
// connect and select), send everything while the printer keeps taking
// bytes, closesocket. No shutdown, no read, no answer awaited. The socket
// stays non-blocking throughout: every wait is a select of at most
// kStopCheckInterval, so the deadlines and the stop request are looked at
// between them.

#include "host/tcp.h"

#include "host/host_error.h"
#include "host/os_error.h"
#include "host/stop_request.h"
#include "host/system_names.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace kamuro::host {

namespace {

[[noreturn]] void failWithCode(int code)
{
    throw HostError(osErrorText(code));
}

[[noreturn]] void failWithLastError()
{
    failWithCode(::WSAGetLastError());
}

// Windows sockets are started once per process and stay started.
void startSockets()
{
    static std::once_flag once;
    static int failure = 0;
    std::call_once(once, [] {
        WSADATA data{};
        failure = ::WSAStartup(MAKEWORD(2, 2), &data);
    });
    if (failure != 0)
        failWithCode(failure);
}

class Socket {
public:
    explicit Socket(SOCKET socket) : m_socket(socket) {}
    ~Socket()
    {
        if (m_socket != INVALID_SOCKET)
            ::closesocket(m_socket);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    SOCKET get() const { return m_socket; }

private:
    SOCKET m_socket;
};

struct Address {
    sockaddr_storage storage{};
    int length = 0;

    int family() const { return storage.ss_family; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

// IPv4 text first, then IPv6 text, are taken as they are, without the resolver.
bool parseNumeric(const std::string& host, std::uint16_t port, Address& address)
{
    sockaddr_in v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = ::htons(port);
        std::memcpy(&address.storage, &v4, sizeof v4);
        address.length = sizeof v4;
        return true;
    }
    sockaddr_in6 v6{};
    if (::inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = ::htons(port);
        std::memcpy(&address.storage, &v6, sizeof v6);
        address.length = sizeof v6;
        return true;
    }
    return false;
}

// Any other text goes to the system resolver; only its first answer is used.
Address resolve(const std::string& host, std::uint16_t port)
{
    // The resolver would read the name only up to a NUL.
    refuseNulInName(host);
    Address address;
    if (parseNumeric(host, port, address))
        return address;

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (rc != 0)
        throw HostError(resolverErrorText(rc, ::WSAGetLastError()));
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
    if (!found || !found->ai_addr || found->ai_addrlen > sizeof address.storage)
        throw HostError(std::string(kTcpNoAddressText));
    std::memcpy(&address.storage, found->ai_addr, found->ai_addrlen);
    address.length = static_cast<int>(found->ai_addrlen);
    return address;
}

using Clock = std::chrono::steady_clock;

void setNonBlocking(const Socket& socket)
{
    u_long nonBlocking = 1;
    if (::ioctlsocket(socket.get(), FIONBIO, &nonBlocking) != 0)
        failWithLastError();
}

timeval timevalOf(std::chrono::milliseconds wait)
{
    timeval value{};
    value.tv_sec = static_cast<long>(wait.count() / 1000);
    value.tv_usec = static_cast<long>((wait.count() % 1000) * 1000);
    return value;
}

// Whether the socket became writable or reported an error within `wait`.
bool selectWritable(const Socket& socket, std::chrono::milliseconds wait)
{
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(socket.get(), &writable);
    FD_SET(socket.get(), &failed);
    timeval limit = timevalOf(wait);
    const int ready = ::select(0, nullptr, &writable, &failed, &limit);
    if (ready == SOCKET_ERROR)
        failWithLastError();
    return ready > 0;
}

// Non-blocking connect, then select for writable (connected) or an error
// report, at most `limit` in waits of kStopCheckInterval; the socket stays
// non-blocking.
void connectWithin(const Socket& socket, const Address& address, std::chrono::milliseconds limit)
{
    const Clock::time_point deadline = Clock::now() + limit;
    setNonBlocking(socket);
    if (::connect(socket.get(), address.get(), address.length) == 0)
        return;
    if (::WSAGetLastError() != WSAEWOULDBLOCK)
        failWithLastError();
    for (;;) {
        if (stopRequested())
            throw StoppedError();
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            throw HostError(std::string(kTcpConnectTimedOutText));
        if (selectWritable(socket, std::min(left, kStopCheckInterval)))
            break;
    }
    int error = 0;
    int length = sizeof error;
    if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0)
        failWithLastError();
    if (error != 0)
        failWithCode(error);
}

void sendAll(const Socket& socket, std::string_view bytes, const TransferLimits& limits)
{
    TransferDeadline deadline(bytes.size(), limits);
    while (!bytes.empty()) {
        checkSendProgress(deadline);
        if (!selectWritable(socket, deadline.nextWait()))
            continue;
        const std::size_t chunk = std::min({bytes.size(), kTcpMaxSendChunk, static_cast<std::size_t>(INT_MAX)});
        const int sent = ::send(socket.get(), bytes.data(), static_cast<int>(chunk), 0);
        if (sent == SOCKET_ERROR) {
            const int code = ::WSAGetLastError();
            if (code == WSAEINTR || code == WSAEWOULDBLOCK)
                continue;
            failSend(deadline, osErrorText(code));
        }
        if (sent == 0)
            failSend(deadline, std::string(kTcpWriteZeroText));
        deadline.took(static_cast<std::size_t>(sent));
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

} // namespace

// Windows resolver codes are Windows sockets error codes; `savedErrno` has
// no part here.
std::string resolverErrorText(int code, int /*savedErrno*/)
{
    return osErrorText(code);
}

void tcpSendService(const std::string& host, int port, std::string_view bytes, const TcpLimits& limits)
{
    // The command layer refuses other ports before any connection.
    if (port < 0 || port > 65535)
        throw std::invalid_argument("tcpSendService: port " + std::to_string(port) + " outside 0..65535");
    if (stopRequested())
        throw StoppedError();
    startSockets();
    const Address address = resolve(host, static_cast<std::uint16_t>(port));
    const Socket socket(::socket(address.family(), SOCK_STREAM, IPPROTO_TCP));
    if (socket.get() == INVALID_SOCKET)
        failWithLastError();
    connectWithin(socket, address, limits.connect);
    sendAll(socket, bytes, limits.transfer);
}

} // namespace kamuro::host
