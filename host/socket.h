#pragma once
// What each system provides under the one TCP flow of host/tcp.cpp: the
// socket headers, and a stream socket that is non-blocking from the start,
// whose every wait is bounded by a timeout. Error codes are errno values on
// POSIX and Windows sockets codes on Windows, as osErrorText reads them.
// socket_posix.cpp and socket_win.cpp implement it; both throw HostError
// with osErrorText for a failing system call.

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace kamuro::host {

#ifdef _WIN32
using NativeSocket = SOCKET;
#else
using NativeSocket = int;
#endif

// Readies the system's sockets for this process before any name is
// resolved: Windows sockets are started once and stay started; POSIX needs
// nothing.
void startSockets();

// The code the last failing socket or resolver call of this thread left.
int lastSocketError();

// The text of a failed getaddrinfo call: on POSIX the resolver's message for
// `code` followed by " (os error {code})", for EAI_SYSTEM the text of
// `savedErrno`; on Windows, where resolver codes are Windows sockets error
// codes, the system text of `code`.
std::string resolverErrorText(int code, int savedErrno);

// What one send call did.
struct SendResult {
    std::size_t taken = 0; // bytes the system took
    bool again = false;    // nothing taken for now (interrupted, or no room): call again
    int error = 0;         // the failure's code; 0 when none
};

// What one receive call did.
struct ReceiveResult {
    std::size_t got = 0; // bytes put into the buffer
    bool again = false;  // nothing there for now (interrupted, or none yet): call again
    bool closed = false; // the peer has ended its side: no more bytes come
    int error = 0;       // the failure's code; 0 when none
};

class StreamSocket {
public:
    // A stream socket of `family` (AF_INET or AF_INET6), non-blocking, kept
    // from child programs where the system allows it; a peer that has gone
    // away never raises SIGPIPE.
    explicit StreamSocket(int family);
    // Closes the socket: no shutdown, no further read.
    ~StreamSocket();
    StreamSocket(const StreamSocket&) = delete;
    StreamSocket& operator=(const StreamSocket&) = delete;

    // Starts connecting to `address`: true when connected at once, false
    // while the connection is under way (then wait until writable and read
    // connectError).
    bool startConnect(const sockaddr* address, socklen_t length);
    // Whether the socket takes bytes, or has an error to report, within
    // `wait`; a wait a signal interrupted answers false.
    bool waitWritable(std::chrono::milliseconds wait) const;
    // The code a finished connection attempt failed with; 0 when connected.
    int connectError() const;
    // Hands the system as much of `bytes` as it takes now.
    SendResult send(std::string_view bytes);
    // Whether bytes, the peer's end or an error wait to be read within
    // `wait`; a wait a signal interrupted answers false.
    bool waitReadable(std::chrono::milliseconds wait) const;
    // Takes at most `size` bytes of what has arrived into `buffer`.
    ReceiveResult receive(char* buffer, std::size_t size);

private:
    NativeSocket m_socket;
};

} // namespace kamuro::host
