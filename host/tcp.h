#pragma once
// Raw TCP output behind tcp_send: the finished printer file is written to the
// printer's raw port (usually 9100) as one byte stream, with no answer read.
// And behind tcp_query: one status question on a connection of its own,
// whose short answer is read back within a second.
//
// Every failure is a HostError whose message is the exact text the command
// answers; system failures carry osErrorText (host/os_error.h).

#include <chrono>
#include <cstddef>
#include <optional>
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

// ---- tcp_query: one question, one short answer ------------------------------

// Fixed values of a question.
inline constexpr std::chrono::milliseconds kTcpQueryDeadline{1000}; // the whole question: connect, ask, answer
inline constexpr std::size_t kTcpMaxAnswerBytes = 65536;            // the largest answer a caller may allow

// Failure texts of a question's own (the rest are system error texts and
// those of the connection above).
inline constexpr std::string_view kTcpNotAnsweringText = "not answering";
inline constexpr std::string_view kTcpAnswerTooLongText = "answer too long";
inline constexpr std::string_view kTcpAnswerCutShortText = "answer cut short";

// Where an answer ends: after `count` occurrences of the byte `byte`
// (0..255), or after `length` bytes (then `byte` is -1 and `count` 0). An
// answer that has not ended within `maxBytes` bytes is refused.
struct AnswerEnd {
    int byte = -1;
    int count = 0;
    std::size_t length = 0;
    std::size_t maxBytes = 4096;
};

// How long the answer in `bytes` is, up to and including its end by `end`;
// none when it has not ended within them. `end` is one answerEndProblem
// takes.
std::optional<std::size_t> answerLength(std::string_view bytes, const AnswerEnd& end);

// Why `end` is not an end rule a question can use; empty when it is one.
// Names the members as the tcp_query command spells them.
std::string answerEndProblem(const AnswerEnd& end);

// Connects to `host` and `port` as tcpSendService does, sends `query` and
// reads the answer up to and including its end by `end`; bytes the peer
// sends after the end are dropped. The whole question takes at most
// `deadline`, which is never longer than kTcpQueryDeadline (a name the
// system resolver has to look up may take it longer). Blocks; call it from
// a worker thread.
//
// Throws HostError: kTcpConnectTimedOutText or the system's text when the
// connection cannot be made (a refusal among them); a NotAnsweringError
// with tcpNotAnsweringText when the peer took the connection but the answer
// did not end in time; kTcpAnswerCutShortText when the peer closed before
// the end; kTcpAnswerTooLongText when `end.maxBytes` bytes came without it.
// The stop request ends the question within kStopCheckInterval with a
// StoppedError. Throws std::invalid_argument for a port outside 0..65535
// or an end rule answerEndProblem refuses (the command layer refuses both
// first).
std::string tcpQueryService(const std::string& host, int port, std::string_view query, const AnswerEnd& end,
                            std::chrono::milliseconds deadline = kTcpQueryDeadline);

// "not answering", or with the part that came: "not answering: the answer
// stopped after 5 bytes"
std::string tcpNotAnsweringText(std::size_t received);

} // namespace kamuro::host
