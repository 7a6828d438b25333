// The stream socket on Windows sockets: non-blocking by FIONBIO, waits by
// select, which reports a failed connection attempt in its error set.

#include "host/socket.h"

#include "host/host_error.h"
#include "host/os_error.h"

#include <algorithm>
#include <climits>
#include <mutex>

namespace kamuro::host {

namespace {

[[noreturn]] void failWithCode(int code) { throw HostError(osErrorText(code)); }

[[noreturn]] void failWithLastError() { failWithCode(::WSAGetLastError()); }

timeval timevalOf(std::chrono::milliseconds wait)
{
    timeval value{};
    value.tv_sec = static_cast<long>(wait.count() / 1000);
    value.tv_usec = static_cast<long>((wait.count() % 1000) * 1000);
    return value;
}

} // namespace

void startSockets()
{
    static std::once_flag once;
    static int failure = 0;
    std::call_once(once, [] {
        WSADATA data{};
        failure = ::WSAStartup(MAKEWORD(2, 2), &data);
    });
    if (failure != 0) failWithCode(failure);
}

int lastSocketError() { return ::WSAGetLastError(); }

std::string resolverErrorText(int code, int /*savedErrno*/) { return osErrorText(code); }

StreamSocket::StreamSocket(int family) : m_socket(::socket(family, SOCK_STREAM, IPPROTO_TCP))
{
    if (m_socket == INVALID_SOCKET) failWithLastError();
    u_long nonBlocking = 1;
    if (::ioctlsocket(m_socket, FIONBIO, &nonBlocking) != 0) {
        const int code = ::WSAGetLastError();
        ::closesocket(m_socket);
        failWithCode(code);
    }
}

StreamSocket::~StreamSocket() { ::closesocket(m_socket); }

bool StreamSocket::startConnect(const sockaddr* address, socklen_t length)
{
    if (::connect(m_socket, address, length) == 0) return true;
    if (::WSAGetLastError() != WSAEWOULDBLOCK) failWithLastError();
    return false;
}

bool StreamSocket::waitWritable(std::chrono::milliseconds wait) const
{
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(m_socket, &writable);
    FD_SET(m_socket, &failed);
    timeval limit = timevalOf(wait);
    const int ready = ::select(0, nullptr, &writable, &failed, &limit);
    if (ready == SOCKET_ERROR) failWithLastError();
    return ready > 0;
}

int StreamSocket::connectError() const
{
    int error = 0;
    int length = sizeof error;
    if (::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0)
        failWithLastError();
    return error;
}

SendResult StreamSocket::send(std::string_view bytes)
{
    const std::size_t chunk = std::min(bytes.size(), static_cast<std::size_t>(INT_MAX));
    const int sent = ::send(m_socket, bytes.data(), static_cast<int>(chunk), 0);
    if (sent != SOCKET_ERROR) return {static_cast<std::size_t>(sent), false, 0};
    const int code = ::WSAGetLastError();
    if (code == WSAEINTR || code == WSAEWOULDBLOCK) return {0, true, 0};
    return {0, false, code};
}

bool StreamSocket::waitReadable(std::chrono::milliseconds wait) const
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(m_socket, &readable);
    timeval limit = timevalOf(wait);
    const int ready = ::select(0, &readable, nullptr, nullptr, &limit);
    if (ready == SOCKET_ERROR) failWithLastError();
    return ready > 0;
}

ReceiveResult StreamSocket::receive(char* buffer, std::size_t size)
{
    const std::size_t chunk = std::min(size, static_cast<std::size_t>(INT_MAX));
    const int got = ::recv(m_socket, buffer, static_cast<int>(chunk), 0);
    if (got > 0) return {static_cast<std::size_t>(got), false, false, 0};
    if (got == 0) return {0, false, true, 0};
    const int code = ::WSAGetLastError();
    if (code == WSAEINTR || code == WSAEWOULDBLOCK) return {0, true, false, 0};
    return {0, false, false, code};
}

} // namespace kamuro::host
