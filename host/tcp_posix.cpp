// Raw TCP output on POSIX sockets. The steps follow the transport's algorithm:
// resolve (first address only), connect within 5 s, send everything while
// the printer keeps taking bytes, close. No shutdown, no read, no answer
// awaited. The socket stays non-blocking throughout: every wait is a poll of
// at most kStopCheckInterval, so the deadlines and the stop request are
// looked at between them.

#include "host/tcp.h"

#include "host/host_error.h"
#include "host/os_error.h"
#include "host/stop_request.h"
#include "host/system_names.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>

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

[[noreturn]] void failWithErrno(int code)
{
    throw HostError(osErrorText(code));
}

// Owns one socket descriptor; closes it on every path out of the send.
class Socket {
public:
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    int fd() const { return m_fd; }

private:
    int m_fd;
};

struct Address {
    sockaddr_storage storage{};
    socklen_t length = 0;

    int family() const { return storage.ss_family; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

// IPv4 text first, then IPv6 text, are taken as they are, without the resolver.
bool parseNumeric(const std::string& host, std::uint16_t port, Address& address)
{
    sockaddr_in v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        std::memcpy(&address.storage, &v4, sizeof v4);
        address.length = sizeof v4;
        return true;
    }
    sockaddr_in6 v6{};
    if (::inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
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
    errno = 0;
    const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    const int savedErrno = errno;
    if (rc != 0)
        throw HostError(resolverErrorText(rc, savedErrno));
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
    if (!found || !found->ai_addr || found->ai_addrlen > sizeof address.storage)
        throw HostError(std::string(kTcpNoAddressText));
    std::memcpy(&address.storage, found->ai_addr, found->ai_addrlen);
    address.length = found->ai_addrlen;
    return address;
}

Socket openSocket(int family)
{
    int type = SOCK_STREAM;
#ifdef SOCK_CLOEXEC
    type |= SOCK_CLOEXEC;
#endif
    const int fd = ::socket(family, type, 0);
    if (fd < 0)
        failWithErrno(errno);
#ifdef SO_NOSIGPIPE
    // Systems without MSG_NOSIGNAL keep SIGPIPE away per socket instead.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    return Socket(fd);
}

void setNonBlocking(const Socket& socket)
{
    const int flags = ::fcntl(socket.fd(), F_GETFL);
    if (flags < 0)
        failWithErrno(errno);
    if ((flags & O_NONBLOCK) == 0 && ::fcntl(socket.fd(), F_SETFL, flags | O_NONBLOCK) < 0)
        failWithErrno(errno);
}

// Waits until the pending connect reports writable or an error, at most until
// `deadline`. A signal interrupting the wait does not extend it.
bool waitForConnect(const Socket& socket, Clock::time_point deadline)
{
    for (;;) {
        if (stopRequested())
            throw StoppedError();
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd entry{socket.fd(), POLLOUT, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(std::min(left, kStopCheckInterval).count()));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            failWithErrno(errno);
    }
}

// Non-blocking connect with a time-out; the socket stays non-blocking.
void connectWithin(const Socket& socket, const Address& address, std::chrono::milliseconds limit)
{
    const Clock::time_point deadline = Clock::now() + limit;
    setNonBlocking(socket);
    if (::connect(socket.fd(), address.get(), address.length) != 0) {
        // EINTR leaves the connection being established, as EINPROGRESS does.
        if (errno != EINPROGRESS && errno != EINTR)
            failWithErrno(errno);
        if (!waitForConnect(socket, deadline))
            throw HostError(std::string(kTcpConnectTimedOutText));
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            failWithErrno(errno);
        if (error != 0)
            failWithErrno(error);
    }
}

// Whether the socket takes bytes (or has an error to report) within `wait`.
bool waitWritable(const Socket& socket, std::chrono::milliseconds wait)
{
    pollfd entry{socket.fd(), POLLOUT, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(wait.count()));
    if (ready < 0 && errno != EINTR)
        failWithErrno(errno);
    return ready > 0;
}

void sendAll(const Socket& socket, std::string_view bytes, const TransferLimits& limits)
{
    int flags = 0;
#ifdef MSG_NOSIGNAL
    flags |= MSG_NOSIGNAL;
#endif
    TransferDeadline deadline(bytes.size(), limits);
    while (!bytes.empty()) {
        checkSendProgress(deadline);
        if (!waitWritable(socket, deadline.nextWait()))
            continue;
        const std::size_t chunk = std::min(bytes.size(), kTcpMaxSendChunk);
        const ssize_t sent = ::send(socket.fd(), bytes.data(), chunk, flags);
        if (sent < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            failSend(deadline, osErrorText(errno));
        }
        if (sent == 0)
            failSend(deadline, std::string(kTcpWriteZeroText));
        deadline.took(static_cast<std::size_t>(sent));
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

} // namespace

std::string resolverErrorText(int code, int savedErrno)
{
    if (code == EAI_SYSTEM && savedErrno != 0)
        return osErrorText(savedErrno);
    std::string text = ::gai_strerror(code);
    while (!text.empty() && std::strchr(" \t\n\r\v\f", text.back()) != nullptr)
        text.pop_back();
    return text + " (os error " + std::to_string(code) + ")";
}

void tcpSendService(const std::string& host, int port, std::string_view bytes, const TcpLimits& limits)
{
    // The command layer refuses other ports before any connection.
    if (port < 0 || port > 65535)
        throw std::invalid_argument("tcpSendService: port " + std::to_string(port) + " outside 0..65535");
    if (stopRequested())
        throw StoppedError();
    const Address address = resolve(host, static_cast<std::uint16_t>(port));
    const Socket socket = openSocket(address.family());
    connectWithin(socket, address, limits.connect);
    sendAll(socket, bytes, limits.transfer);
}

} // namespace kamuro::host
