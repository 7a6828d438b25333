#pragma once
// Raw TCP output behind tcp_send: the finished printer file is written to the
// printer's raw port (usually 9100) as one byte stream, with no answer read.
//
// Every failure is a HostError whose message is the exact text the command
// answers; system failures carry osErrorText (host/os_error.h).

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace kamuro::host {

// Fixed values of the transport.
inline constexpr std::chrono::seconds      kTcpConnectTimeout{5};    // longest wait for the connection
inline constexpr std::chrono::milliseconds kTcpSendTimeout{20'000};  // longest wait of one send call
inline constexpr std::size_t               kTcpMaxSendChunk = 2'147'483'647;  // bytes per send call

// Failure texts of the transport's own (the rest are system error texts).
inline constexpr std::string_view kTcpNoAddressText = "no address";
inline constexpr std::string_view kTcpConnectTimedOutText = "connection timed out";
inline constexpr std::string_view kTcpWriteZeroText = "failed to write whole buffer";

// The waits of one transfer. Everything but tests uses the fixed values.
struct TcpLimits {
    std::chrono::milliseconds connect = kTcpConnectTimeout;  // whole connection attempt
    std::chrono::milliseconds send = kTcpSendTimeout;        // each send call (SO_SNDTIMEO)
};

// Connects to the first address of `host` (IPv4 text, IPv6 text without
// brackets, or a name for the system resolver) and `port` (0..65535) within
// `limits.connect`, hands all of `bytes` to the system, then closes the
// socket. Throws HostError on failure. Blocks; call it from a worker thread.
// A peer that has gone away never raises SIGPIPE. A send call that takes
// nothing for `limits.send` fails; one that takes part returns it and the
// next call waits anew.
void tcpSendService(const std::string& host, int port, std::string_view bytes,
                    const TcpLimits& limits = {});

// The text of a failed getaddrinfo call: the resolver's message for `code`
// followed by " (os error {code})"; for EAI_SYSTEM the text of `savedErrno`.
std::string resolverErrorText(int code, int savedErrno);

} // namespace kamuro::host
