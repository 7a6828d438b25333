// Raw TCP output over the system's stream socket (host/socket.h). The steps
// follow the transport's algorithm: resolve (first address only), connect
// within 5 s, send everything while the printer keeps taking bytes, close.
// No shutdown, no read, no answer awaited. A question (tcp_query) takes the
// same connection steps, sends its few bytes and reads the answer to its end,
// all within one short deadline. The socket is non-blocking
// throughout: every wait lasts at most kStopCheckInterval, so the deadlines
// and the stop request are looked at between them.

#include "host/tcp.h"

#include "host/host_error.h"
#include "host/os_error.h"
#include "host/socket.h"
#include "host/stop_request.h"
#include "host/system_names.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>

namespace kamuro::host {

namespace {

using Clock = std::chrono::steady_clock;

// Whole seconds, rounded up: a limit of 1.5 s reads "2 с", never "1 с".
std::string seconds(std::chrono::milliseconds duration)
{
    return std::to_string(std::chrono::ceil<std::chrono::seconds>(duration).count()) + " с";
}

struct Address {
    sockaddr_storage storage{};
    socklen_t length = 0;

    int family() const { return storage.ss_family; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

template <typename SocketAddress>
void store(Address& address, const SocketAddress& value)
{
    std::memcpy(&address.storage, &value, sizeof value);
    address.length = sizeof value;
}

// IPv4 text first, then IPv6 text, are taken as they are, without the resolver.
bool parseNumeric(const std::string& host, std::uint16_t port, Address& address)
{
    sockaddr_in v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4.sin_addr) == 1) {
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        store(address, v4);
        return true;
    }
    sockaddr_in6 v6{};
    if (::inet_pton(AF_INET6, host.c_str(), &v6.sin6_addr) == 1) {
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        store(address, v6);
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
    if (parseNumeric(host, port, address)) return address;

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    // An EAI_SYSTEM that leaves no code reads as the resolver's own text.
    errno = 0;
    const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    const int savedError = lastSocketError();
    if (rc != 0) throw HostError(resolverErrorText(rc, savedError));
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owner(found, &::freeaddrinfo);
    if (!found || !found->ai_addr || found->ai_addrlen > sizeof address.storage)
        throw HostError(std::string(kTcpNoAddressText));
    std::memcpy(&address.storage, found->ai_addr, found->ai_addrlen);
    address.length = static_cast<socklen_t>(found->ai_addrlen);
    return address;
}

// Waits by `wait` (given how long it may wait) until it answers true,
// looking at the stop request between waits of at most kStopCheckInterval.
// False once `deadline` has passed.
template <typename Wait>
bool waitBefore(Clock::time_point deadline, const Wait& wait)
{
    for (;;) {
        if (stopRequested()) throw StoppedError();
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        if (wait(std::min(left, kStopCheckInterval))) return true;
    }
}

// Connects by `deadline`, in waits of at most kStopCheckInterval.
void connectBefore(StreamSocket& socket, const Address& address, Clock::time_point deadline)
{
    if (socket.startConnect(address.get(), address.length)) return;
    const auto writable = [&socket](std::chrono::milliseconds wait) { return socket.waitWritable(wait); };
    if (!waitBefore(deadline, writable)) throw HostError(std::string(kTcpConnectTimedOutText));
    const int error = socket.connectError();
    if (error != 0) throw HostError(osErrorText(error));
}

// The connection tcp_send and tcp_query start from: the address resolved,
// then connected within `limit` of that, and never after `notAfter`.
struct Connection {
    Address address;
    StreamSocket socket;

    Connection(const std::string& host, int port, std::chrono::milliseconds limit,
               Clock::time_point notAfter = Clock::time_point::max())
        : address(resolve(host, static_cast<std::uint16_t>(port))), socket(address.family())
    {
        connectBefore(socket, address, std::min(Clock::now() + limit, notAfter));
    }
};

// The command layer refuses other ports before any connection.
void checkPort(const char* service, int port)
{
    if (port < 0 || port > 65535)
        throw std::invalid_argument(std::string(service) + ": port " + std::to_string(port) + " outside 0..65535");
}

// Throws `text` as the send's failure: a PartlySentError once the printer
// took any byte, else a plain HostError.
[[noreturn]] void failSend(const TransferDeadline& deadline, const std::string& text)
{
    if (deadline.taken() > 0) throw PartlySentError(text);
    throw HostError(text);
}

// Throws StoppedError when the stop is requested, else the failure of a
// deadline that has passed.
void checkSendProgress(const TransferDeadline& deadline)
{
    if (stopRequested()) throw StoppedError();
    const std::optional<Overdue> overdue = deadline.overdue();
    if (!overdue) return;
    failSend(deadline,
             *overdue == Overdue::Stalled ? tcpStalledText(deadline.stall()) : tcpTooSlowText(deadline.allowance()));
}

void sendAll(StreamSocket& socket, std::string_view bytes, const TransferLimits& limits)
{
    TransferDeadline deadline(bytes.size(), limits);
    while (!bytes.empty()) {
        checkSendProgress(deadline);
        if (!socket.waitWritable(deadline.nextWait())) continue;
        const SendResult sent = socket.send(bytes.substr(0, std::min(bytes.size(), kTcpMaxSendChunk)));
        if (sent.again) continue;
        if (sent.error != 0) failSend(deadline, osErrorText(sent.error));
        if (sent.taken == 0) failSend(deadline, std::string(kTcpWriteZeroText));
        deadline.took(sent.taken);
        bytes.remove_prefix(sent.taken);
    }
}

} // namespace

std::string tcpStalledText(std::chrono::milliseconds stall)
{
    return "Принтер не принимает данные: за " + seconds(stall) + " не принято ни байта";
}

std::string tcpTooSlowText(std::chrono::milliseconds allowance)
{
    return "Принтер принимает данные слишком медленно: задание не принято за " + seconds(allowance);
}

void tcpSendService(const std::string& host, int port, std::string_view bytes, const TcpLimits& limits)
{
    checkPort("tcpSendService", port);
    if (stopRequested()) throw StoppedError();
    startSockets();
    Connection connection(host, port, limits.connect);
    sendAll(connection.socket, bytes, limits.transfer);
}

// ---- tcp_query ----------------------------------------------------------------

namespace {

// Sends the whole question by `deadline`. A peer that took the connection
// but not a question of a few bytes in time is one that does not answer.
void sendQuery(StreamSocket& socket, std::string_view query, Clock::time_point deadline)
{
    const auto writable = [&socket](std::chrono::milliseconds wait) { return socket.waitWritable(wait); };
    while (!query.empty()) {
        if (!waitBefore(deadline, writable)) throw NotAnsweringError(tcpNotAnsweringText(0));
        const SendResult sent = socket.send(query);
        if (sent.again) continue;
        if (sent.error != 0) throw HostError(osErrorText(sent.error));
        if (sent.taken == 0) throw HostError(std::string(kTcpWriteZeroText));
        query.remove_prefix(sent.taken);
    }
}

// Reads the answer up to its end by `deadline`. Never takes more than
// `end.maxBytes` bytes from the system: an answer that has not ended by then
// is refused whatever follows.
std::string receiveAnswer(StreamSocket& socket, const AnswerEnd& end, Clock::time_point deadline)
{
    const auto readable = [&socket](std::chrono::milliseconds wait) { return socket.waitReadable(wait); };
    std::string answer;
    char buffer[4096];
    for (;;) {
        if (!waitBefore(deadline, readable)) throw NotAnsweringError(tcpNotAnsweringText(answer.size()));
        const ReceiveResult received = socket.receive(buffer, std::min(sizeof buffer, end.maxBytes - answer.size()));
        if (received.again) continue;
        if (received.error != 0) throw HostError(osErrorText(received.error));
        if (received.closed) throw HostError(std::string(kTcpAnswerCutShortText));
        answer.append(buffer, received.got);
        const std::optional<std::size_t> length = answerLength(answer, end);
        if (length) return answer.substr(0, *length);
        if (answer.size() >= end.maxBytes) throw HostError(std::string(kTcpAnswerTooLongText));
    }
}

} // namespace

std::optional<std::size_t> answerLength(std::string_view bytes, const AnswerEnd& end)
{
    if (end.length > 0) return bytes.size() >= end.length ? std::optional<std::size_t>(end.length) : std::nullopt;
    int seen = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (static_cast<unsigned char>(bytes[i]) == end.byte && ++seen == end.count) return i + 1;
    }
    return std::nullopt;
}

std::string answerEndProblem(const AnswerEnd& end)
{
    if (end.maxBytes < 1 || end.maxBytes > kTcpMaxAnswerBytes)
        return "`max_bytes` must be from 1 to " + std::to_string(kTcpMaxAnswerBytes);
    if (end.byte == -1 && end.count == 0) {
        if (end.length < 1) return "give `byte` and `count`, or `length`";
        if (end.length > end.maxBytes) return "`length` must not exceed `max_bytes`";
        return {};
    }
    if (end.byte < 0 || end.byte > 255) return "`byte` must be from 0 to 255";
    if (end.count < 1) return "`count` must be at least 1";
    if (end.length != 0) return "give `byte` and `count`, or `length`, not both";
    return {};
}

std::string tcpNotAnsweringText(std::size_t received)
{
    if (received == 0) return std::string(kTcpNotAnsweringText);
    return std::string(kTcpNotAnsweringText) + ": the answer stopped after " + std::to_string(received) + " bytes";
}

std::string tcpQueryService(const std::string& host, int port, std::string_view query, const AnswerEnd& end,
                            std::chrono::milliseconds deadline)
{
    checkPort("tcpQueryService", port);
    const std::string problem = answerEndProblem(end);
    if (!problem.empty()) throw std::invalid_argument("tcpQueryService: " + problem);
    if (stopRequested()) throw StoppedError();
    const Clock::time_point until = Clock::now() + std::min(deadline, kTcpQueryDeadline);
    startSockets();
    Connection connection(host, port, kTcpConnectTimeout, until);
    sendQuery(connection.socket, query, until);
    return receiveAnswer(connection.socket, end, until);
}

} // namespace kamuro::host
