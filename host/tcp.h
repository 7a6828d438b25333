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

#include "host/transfer_deadline.h"

namespace kamuro::host {

// Fixed values of the transport.
inline constexpr std::chrono::seconds kTcpConnectTimeout{5};         // longest wait for the connection
inline constexpr std::chrono::milliseconds kTcpStallTimeout{30'000}; // longest time the printer takes nothing
inline constexpr std::size_t kTcpMaxSendChunk = 2'147'483'647;       // bytes per send call

// Failure texts of the transport's own (the rest are system error texts).
inline constexpr std::string_view kTcpNoAddressText = "no address";
inline constexpr std::string_view kTcpConnectTimedOutText = "connection timed out";
inline constexpr std::string_view kTcpWriteZeroText = "failed to write whole buffer";

// The waits of one transfer. Everything but tests uses the fixed values;
// the whole job's allowance is that of host/transfer_deadline.h.
struct TcpLimits {
    std::chrono::milliseconds connect = kTcpConnectTimeout; // whole connection attempt
    TransferLimits transfer{kTcpStallTimeout};              // progress and whole-job deadlines
};

// Connects to the first address of `host` (IPv4 text, IPv6 text without
// brackets, or a name for the system resolver) and `port` (0..65535) within
// `limits.connect`, hands all of `bytes` to the system, then closes the
// socket. Blocks; call it from a worker thread. A peer that has gone away
// never raises SIGPIPE.
//
// Throws HostError on failure. The printer must keep taking bytes: nothing
// taken for `limits.transfer.stall` fails with tcpStalledText, the whole not
// taken within its allowance with tcpTooSlowText. A failure after the
// printer took part of the bytes (a reset, a deadline) is a
// PartlySentError: whether it prints is not known. The stop request ends
// the connection attempt or the sending within kStopCheckInterval with a
// StoppedError.
void tcpSendService(const std::string& host, int port, std::string_view bytes, const TcpLimits& limits = {});

// "Принтер не принимает данные: за 30 с не принято ни байта"
std::string tcpStalledText(std::chrono::milliseconds stall);
// "Принтер принимает данные слишком медленно: задание не принято за 46 с"
std::string tcpTooSlowText(std::chrono::milliseconds allowance);

} // namespace kamuro::host
