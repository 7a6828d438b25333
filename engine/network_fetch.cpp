// The product's HTTP request function: our own HTTP/1.1 client over
// QTcpSocket and QSslSocket, one connection per request. Qt's HTTP parser
// holds header and chunk-size lines without bound and believes any chunk
// size, so the framing is read by engine/http_framing.h instead, whose caps
// hold against whatever a peer sends.
//
// What holds:
// - certificates and host names are always verified: nothing here touches
//   the TLS configuration or answers sslErrors, so an untrusted server is
//   refused;
// - redirects are followed only within the same origin (scheme, host and
//   port), so the device credential in "authorization" never travels to
//   another host;
// - no transfer timeout of its own: callers set deadlines through the
//   request's AbortSignal;
// - every status, 4xx and 5xx included, is an answer; only a request that got
//   no status at all fails, with "Failed to fetch";
// - "connection: close" and no "accept-encoding": the body is what arrives,
//   the end of the connection ends it, and the body limit counts bytes on
//   the wire, cut off as soon as the announced length or the bytes so far
//   pass it;
// - the application's proxy setting (by default none) applies, as for any
//   Qt socket.

#include <optional>
#include <utility>

#include <QByteArray>
#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrl>

#include "async/async_event.h"
#include "engine/engine_errors.h"
#include "engine/fetch.h"
#include "engine/http_framing.h"

namespace kamuro {

namespace {

// Read from the socket at most this much at a time, and let Qt hold no more
// than this ahead while the event loop is busy elsewhere: the rest waits in
// the network, not in memory.
constexpr qint64 kReadBytes = 64 * 1024;
constexpr qint64 kReadAheadBytes = 256 * 1024;
constexpr int kMaxRedirects = 20;

bool isSecure(const QUrl& url) { return url.scheme() == QLatin1String("https"); }

int portOf(const QUrl& url) { return url.port(isSecure(url) ? 443 : 80); }

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && portOf(a) == portOf(b);
}

// The Host field: the name as sent over DNS, an IPv6 address in brackets,
// the port when it is not the scheme's own.
std::string authorityOf(const QUrl& url)
{
    QString host = url.host(QUrl::FullyEncoded);
    if (host.contains(QLatin1Char(':'))) host = QLatin1Char('[') + host + QLatin1Char(']');
    if (url.port() != -1 && url.port() != (isSecure(url) ? 443 : 80))
        host += QLatin1Char(':') + QString::number(url.port());
    return host.toStdString();
}

std::string targetOf(const QUrl& url)
{
    QString target = url.path(QUrl::FullyEncoded);
    if (target.isEmpty()) target = QStringLiteral("/");
    if (url.hasQuery()) target += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    return target.toStdString();
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One request and its answer on a connection of its own. The socket's
// handlers share only the wire state, so they outlive the exchange safely
// until the socket leaves through the event loop.
class Exchange {
public:
    Exchange(const QUrl& url, std::string requestText, AbortSignal signal, std::size_t maxBodyBytes)
        : m_signal(std::move(signal)), m_wire(std::make_shared<Wire>(maxBodyBytes))
    {
        m_socket = isSecure(url) ? new QSslSocket : new QTcpSocket;
        m_socket->setReadBufferSize(kReadAheadBytes);
        watchSocket(std::move(requestText), isSecure(url));
        m_ticket = m_signal.onAbort([socket = m_socket, wire = m_wire] {
            wire->finish();
            if (socket) socket->abort();
        });
        const QString host = url.host();
        const quint16 port = quint16(portOf(url));
        if (auto* secure = qobject_cast<QSslSocket*>(m_socket.data())) {
            secure->connectToHostEncrypted(host, port);
        } else {
            m_socket->connectToHost(host, port);
        }
    }

    ~Exchange()
    {
        m_signal.forget(m_ticket);
        m_wire->finish();
        if (m_socket) {
            m_socket->abort();
            m_socket->deleteLater();
        }
    }

    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    // Completes with the status; Cancelled or "Failed to fetch" otherwise.
    QCoro::Task<int> status()
    {
        co_await m_wire->headed;
        throwIfAborted();
        if (!m_wire->parser.headed()) throw NoAnswer();
        co_return m_wire->parser.status();
    }

    // Handed over once: the bytes leave with it.
    QCoro::Task<std::string> body()
    {
        co_await m_wire->ended;
        const http::ResponseParser::State state = m_wire->parser.state();
        if (state == http::ResponseParser::State::TooLarge) throw TooLarge();
        throwIfAborted();
        if (state != http::ResponseParser::State::Done) throw NoAnswer();
        m_signal.forget(std::exchange(m_ticket, 0));
        std::string bytes = std::move(m_wire->body);
        // A body without an announced length grew by doubling: the slack
        // would stay while the body is parsed, the parse's own peak.
        if (bytes.capacity() > bytes.size() + bytes.size() / 4) bytes.shrink_to_fit();
        co_return bytes;
    }

    std::size_t received() const { return m_wire->body.size(); }

    std::optional<std::string> location() const { return m_wire->parser.field("location"); }

private:
    struct Wire {
        explicit Wire(std::size_t maxBodyBytes) : parser(maxBodyBytes) {}

        // No more bytes are taken; both waiters go on.
        void finish()
        {
            finished = true;
            headed.fire();
            ended.fire();
        }

        http::ResponseParser parser;
        std::string body;
        AsyncEvent headed; // the status arrived, or the exchange ended without one
        AsyncEvent ended;  // the answer is complete, broken, too large or cut off
        bool finished = false;
    };

    // Feeds what has arrived to the parser; once the answer is over, one
    // way or another, the connection is dropped at once.
    static void takeArrived(QTcpSocket& socket, Wire& wire)
    {
        using State = http::ResponseParser::State;
        while (!wire.finished && socket.bytesAvailable() > 0) {
            const QByteArray chunk = socket.read(kReadBytes);
            if (chunk.isEmpty()) break;
            const bool headedBefore = wire.parser.headed();
            const State state = wire.parser.feed(std::string_view(chunk.constData(), std::size_t(chunk.size())),
                                                 wire.body);
            if (!headedBefore && wire.parser.headed()) onHeaded(wire);
            if (state != State::Head && state != State::Body) {
                wire.finish();
                socket.abort();
            }
        }
    }

    // An announced length that fits is reserved at once, so the text never
    // grows by copying.
    static void onHeaded(Wire& wire)
    {
        const std::optional<std::uint64_t> length = wire.parser.announcedLength();
        if (length && wire.parser.state() == http::ResponseParser::State::Body) wire.body.reserve(std::size_t(*length));
        wire.headed.fire();
    }

    static void onClosed(QTcpSocket& socket, Wire& wire)
    {
        if (wire.finished) return;
        takeArrived(socket, wire);
        if (wire.finished) return;
        wire.parser.close();
        wire.finish();
    }

    // The connections live as long as the socket; they hold only the wire
    // state and the request text, which is sent once the connection (and
    // its TLS handshake) is up.
    void watchSocket(std::string requestText, bool secure)
    {
        QTcpSocket* socket = m_socket;
        auto send = [socket, text = std::make_shared<std::string>(std::move(requestText))] {
            socket->write(text->data(), qint64(text->size()));
            text->clear();
        };
        if (secure) {
            QObject::connect(static_cast<QSslSocket*>(socket), &QSslSocket::encrypted, socket, send);
        } else {
            QObject::connect(socket, &QTcpSocket::connected, socket, send);
        }
        QObject::connect(socket, &QTcpSocket::readyRead, socket,
                         [socket, wire = m_wire] { takeArrived(*socket, *wire); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket,
                         [socket, wire = m_wire] { onClosed(*socket, *wire); });
        QObject::connect(socket, &QTcpSocket::errorOccurred, socket,
                         [socket, wire = m_wire](QAbstractSocket::SocketError) { onClosed(*socket, *wire); });
    }

    void throwIfAborted() const
    {
        if (m_signal.aborted()) throw Cancelled();
    }

    AbortSignal m_signal;
    std::shared_ptr<Wire> m_wire;
    QPointer<QTcpSocket> m_socket;
    std::size_t m_ticket = 0;
};

class SocketReply : public HttpReply {
public:
    SocketReply(std::unique_ptr<Exchange> exchange, int status) : m_exchange(std::move(exchange)), m_status(status) {}

    int status() const override { return m_status; }
    std::size_t received() const override { return m_exchange->received(); }
    QCoro::Task<std::string> body() override { return m_exchange->body(); }

private:
    std::unique_ptr<Exchange> m_exchange;
    int m_status;
};

// Opens the exchange for one hop; a URL or field that cannot be sent fails
// as no answer would.
std::unique_ptr<Exchange> open(const QUrl& url, const std::string& method, const HttpRequest& request,
                               const std::string& body, const AbortSignal& signal)
{
    const bool web = url.scheme() == QLatin1String("http") || isSecure(url);
    if (!url.isValid() || !web || url.host().isEmpty()) throw NoAnswer();
    const std::optional<std::string> text = http::requestText(method, targetOf(url), authorityOf(url), request.headers,
                                                              body);
    if (!text) throw NoAnswer();
    return std::make_unique<Exchange>(url, *text, signal, request.maxBodyBytes);
}

// Where a redirect points, resolved against the URL that gave it; none when
// the answer is not a redirect to follow.
std::optional<QUrl> redirectTarget(int status, const Exchange& exchange, const QUrl& from)
{
    const std::optional<std::string> location = exchange.location();
    if (!isRedirect(status) || !location || location->empty()) return std::nullopt;
    return from.resolved(QUrl::fromEncoded(QByteArray::fromStdString(*location)));
}

QCoro::Task<std::unique_ptr<HttpReply>> post(HttpRequest request, AbortSignal signal)
{
    if (signal.aborted()) throw Cancelled();
    QUrl url(QString::fromStdString(request.url));
    std::string method = "POST";
    std::string body = std::move(request.body);
    for (int hop = 0;; ++hop) {
        std::unique_ptr<Exchange> exchange = open(url, method, request, body, signal);
        const int status = co_await exchange->status();
        const std::optional<QUrl> next = redirectTarget(status, *exchange, url);
        if (!next) co_return std::make_unique<SocketReply>(std::move(exchange), status);
        if (hop >= kMaxRedirects || !next->isValid() || !sameOrigin(url, *next)) throw NoAnswer();
        // As browsers do: 303, and 301 or 302 after a POST, ask again with GET.
        if (status == 301 || status == 302 || status == 303) {
            method = "GET";
            body.clear();
        }
        url = *next;
    }
}

} // namespace

Fetch makeNetworkFetch()
{
    return [](HttpRequest request, AbortSignal signal) { return post(std::move(request), std::move(signal)); };
}

} // namespace kamuro
