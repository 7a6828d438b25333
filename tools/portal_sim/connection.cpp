#include "tools/portal_sim/connection.h"

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kamuro::portal_sim {

namespace {

int portOf(const sockaddr_storage& address)
{
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

bool carries(int fd, int localPort, int remotePort)
{
    sockaddr_storage local{}, peer{};
    socklen_t localSize = sizeof local, peerSize = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0) return false;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) return false;
    return portOf(local) == localPort && portOf(peer) == remotePort;
}

} // namespace

int connectionSocket(int localPort, int remotePort)
{
    // Only the open descriptors: /proc/self/fd lists exactly those.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::string name = entry.path().filename().string();
        const int fd = std::stoi(name);
        if (carries(fd, localPort, remotePort)) return fd;
    }
    return -1;
}

bool peerClosed(int socket)
{
    char byte = 0;
    const ssize_t got = recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (got == 0) return true; // orderly close
    if (got > 0) return false; // a next request already waits
    return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
}

void dropConnection(int socket) { shutdown(socket, SHUT_RDWR); }

} // namespace kamuro::portal_sim
