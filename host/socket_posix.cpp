// The stream socket on POSIX: a non-blocking descriptor, waits by poll.

#include "host/socket.h"

#include "host/host_error.h"
#include "host/os_error.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace kamuro::host {

namespace {

[[noreturn]] void failWithErrno(int code) { throw HostError(osErrorText(code)); }

// False with errno set when the system refuses.
bool setNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return false;
    return (flags & O_NONBLOCK) != 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

} // namespace

void startSockets() {}

int lastSocketError() { return errno; }

std::string resolverErrorText(int code, int savedErrno)
{
    if (code == EAI_SYSTEM && savedErrno != 0) return osErrorText(savedErrno);
    std::string text = ::gai_strerror(code);
    while (!text.empty() && std::strchr(" \t\n\r\v\f", text.back()) != nullptr) text.pop_back();
    return text + " (os error " + std::to_string(code) + ")";
}

StreamSocket::StreamSocket(int family)
{
    int type = SOCK_STREAM;
#ifdef SOCK_CLOEXEC
    type |= SOCK_CLOEXEC;
#endif
    m_socket = ::socket(family, type, 0);
    if (m_socket < 0) failWithErrno(errno);
#ifdef SO_NOSIGPIPE
    // Systems without MSG_NOSIGNAL keep SIGPIPE away per socket instead.
    const int on = 1;
    ::setsockopt(m_socket, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    if (!setNonBlocking(m_socket)) {
        const int code = errno;
        ::close(m_socket);
        failWithErrno(code);
    }
}

StreamSocket::~StreamSocket() { ::close(m_socket); }

bool StreamSocket::startConnect(const sockaddr* address, socklen_t length)
{
    if (::connect(m_socket, address, length) == 0) return true;
    // EINTR leaves the connection being established, as EINPROGRESS does.
    if (errno != EINPROGRESS && errno != EINTR) failWithErrno(errno);
    return false;
}

bool StreamSocket::waitWritable(std::chrono::milliseconds wait) const
{
    pollfd entry{m_socket, POLLOUT, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(wait.count()));
    if (ready < 0 && errno != EINTR) failWithErrno(errno);
    return ready > 0;
}

int StreamSocket::connectError() const
{
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) failWithErrno(errno);
    return error;
}

SendResult StreamSocket::send(std::string_view bytes)
{
    int flags = 0;
#ifdef MSG_NOSIGNAL
    flags |= MSG_NOSIGNAL;
#endif
    const ssize_t sent = ::send(m_socket, bytes.data(), bytes.size(), flags);
    if (sent >= 0) return {static_cast<std::size_t>(sent), false, 0};
    const int code = errno;
    if (code == EINTR || code == EAGAIN || code == EWOULDBLOCK) return {0, true, 0};
    return {0, false, code};
}

bool StreamSocket::waitReadable(std::chrono::milliseconds wait) const
{
    pollfd entry{m_socket, POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(wait.count()));
    if (ready < 0 && errno != EINTR) failWithErrno(errno);
    return ready > 0;
}

ReceiveResult StreamSocket::receive(char* buffer, std::size_t size)
{
    const ssize_t got = ::recv(m_socket, buffer, size, 0);
    if (got > 0) return {static_cast<std::size_t>(got), false, false, 0};
    if (got == 0) return {0, false, true, 0};
    const int code = errno;
    if (code == EINTR || code == EAGAIN || code == EWOULDBLOCK) return {0, true, false, 0};
    return {0, false, false, code};
}

} // namespace kamuro::host
