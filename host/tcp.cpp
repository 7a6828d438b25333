// Raw TCP output over the system's stream socket (host/socket.h). The steps
// follow the transport's algorithm: resolve (first address only), connect
// within 5 s, send everything while the printer keeps taking bytes, close.
// No shutdown, no read, no answer awaited. The socket is non-blocking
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

// Connects within `limit`, in waits of at most kStopCheckInterval.
void connectWithin(StreamSocket& socket, const Address& address, std::chrono::milliseconds limit)
{
    const Clock::time_point deadline = Clock::now() + limit;
    if (socket.startConnect(address.get(), address.length)) return;
    for (;;) {
        if (stopRequested()) throw StoppedError();
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) throw HostError(std::string(kTcpConnectTimedOutText));
        if (socket.waitWritable(std::min(left, kStopCheckInterval))) break;
    }
    const int error = socket.connectError();
    if (error != 0) throw HostError(osErrorText(error));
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
    // The command layer refuses other ports before any connection.
    if (port < 0 || port > 65535)
        throw std::invalid_argument("tcpSendService: port " + std::to_string(port) + " outside 0..65535");
    if (stopRequested()) throw StoppedError();
    startSockets();
    const Address address = resolve(host, static_cast<std::uint16_t>(port));
    StreamSocket socket(address.family());
    connectWithin(socket, address, limits.connect);
    sendAll(socket, bytes, limits.transfer);
}

} // namespace kamuro::host
