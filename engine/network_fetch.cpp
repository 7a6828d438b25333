// The product's HTTP request function over QNetworkAccessManager.
//
// What holds:
// - certificates are always verified: nothing here touches the TLS
//   configuration or answers sslErrors, so an untrusted server is refused;
// - redirects are followed only within the same origin, so the device
//   credential in "authorization" never travels to another host;
// - no transfer timeout of its own: the poll sets its deadline through the
//   request's AbortSignal, and the other requests wait without one;
// - every status, 4xx and 5xx included, is an answer; only a request that got
//   no status at all fails, with "Failed to fetch";
// - the body is taken out of the reply as it arrives, so Qt keeps no second
//   copy of it, and a body longer than the request allows is cut off as soon
//   as its announced length or its bytes so far say so.

#include <optional>
#include <utility>

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <QVariant>

#include "engine/async_event.h"
#include "engine/engine_errors.h"
#include "engine/fetch.h"

namespace kamuro {

namespace {

// Objects shared with coroutine frames and function copies leave through the
// event loop, so none is deleted inside one of its own signals.
void deleteLater(QObject* object)
{
    if (object) object->deleteLater();
}

// How much of a body Qt may hold before the reply's owner takes it.
constexpr qint64 kReadAheadBytes = 1 << 20;

// The statuses Qt follows when the answer names a "location".
bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307 || status == 308;
}

// The status of the answer, or none yet. A redirect that Qt follows (or
// refuses, as it does across origins) is not the answer: its status shows up
// first and is then replaced by the final answer's, or the reply fails.
std::optional<int> answerStatus(const QNetworkReply* reply)
{
    QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) return std::nullopt;
    if (isRedirect(status.toInt()) && !reply->rawHeader("location").isEmpty()) return std::nullopt;
    return status.toInt();
}

// Qt reports 4xx and 5xx answers as errors too (content, 400's invalid
// operation, server errors); those carry a whole answer. Every other error
// means the transfer broke off: connection lost, TLS, protocol breakdown.
bool transferBroke(QNetworkReply::NetworkError error)
{
    if (error == QNetworkReply::NoError) return false;
    bool fromStatus = (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
                      || error == QNetworkReply::ProtocolInvalidOperationError
                      || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
    return !fromStatus;
}

QNetworkRequest makeRequest(const HttpRequest& request)
{
    QNetworkRequest out(QUrl(QString::fromStdString(request.url)));
    for (const auto& [name, value] : request.headers)
        out.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // Qt refuses a compressed body that grows more than 40-fold past 10 MiB,
    // and then stalls instead of ending the reply; a machine file of
    // repeated lines does that. The request's own limit on the body as it
    // arrives, uncompressed, bounds memory instead.
    out.setDecompressedSafetyCheckThreshold(-1);
    return out;
}

// One request in flight: its reply, the two moments its waiters wait for,
// and the abort callback, which is forgotten when the exchange ends so the
// signal never holds on to a finished request.
class Exchange {
public:
    Exchange(std::shared_ptr<QNetworkAccessManager> manager, QNetworkReply* reply, AbortSignal signal,
             std::size_t maxBodyBytes)
        : m_manager(std::move(manager)), m_reply(reply), m_signal(std::move(signal)),
          m_body(std::make_shared<Body>())
    {
        m_body->limit = maxBodyBytes;
        watchReply(reply);
        m_ticket = m_signal.onAbort([reply = m_reply, headed = m_headed, ended = m_ended]() mutable {
            if (reply) reply->abort();
            headed.fire();
            ended.fire();
        });
    }

    ~Exchange()
    {
        m_signal.forget(m_ticket);
        deleteLater(m_reply);  // deleting a running reply also aborts it
    }

    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    // Completes with the status; Cancelled or "Failed to fetch" otherwise.
    QCoro::Task<int> status()
    {
        co_await m_headed;
        throwIfAborted();
        std::optional<int> code = m_reply ? answerStatus(m_reply) : std::nullopt;
        if (!code) throw Failure(kFailedToFetch);
        co_return *code;
    }

    // Handed over once: the bytes leave with it.
    QCoro::Task<std::string> body()
    {
        co_await m_ended;
        if (m_body->tooLarge) throw TooLarge();
        throwIfAborted();
        if (!m_reply || transferBroke(m_reply->error())) throw Failure(kFailedToFetch);
        takeArrived(*m_reply, *m_body);
        if (m_body->tooLarge) throw TooLarge();
        m_signal.forget(std::exchange(m_ticket, 0));
        std::string bytes = std::move(m_body->bytes);
        // A body of unknown length (a compressed one) grew by doubling: the
        // slack would stay while the body is parsed, the parse's own peak.
        if (bytes.capacity() > bytes.size() + bytes.size() / 4) bytes.shrink_to_fit();
        co_return bytes;
    }

    std::size_t received() const { return m_body->bytes.size(); }

private:
    // The body as it arrives, shared with the reply's connections.
    struct Body {
        std::string bytes;
        std::size_t limit = 0;  // 0: any length
        bool tooLarge = false;
    };

    // Moves what has arrived out of the reply; past the limit, cuts the
    // transfer off instead.
    static void takeArrived(QNetworkReply& reply, Body& body)
    {
        if (body.tooLarge) return;
        const qint64 available = reply.bytesAvailable();
        if (available <= 0) return;
        if (body.limit > 0 && body.bytes.size() + std::size_t(available) > body.limit) {
            body.tooLarge = true;
            reply.abort();
            return;
        }
        const QByteArray chunk = reply.read(available);
        body.bytes.append(chunk.constData(), std::size_t(chunk.size()));
    }

    // An announced length beyond the limit ends the transfer before any of
    // it is read; a fitting one is reserved at once, so the text never grows
    // by copying.
    static void checkAnnouncedLength(QNetworkReply& reply, Body& body)
    {
        const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
        if (!length.isValid() || body.tooLarge) return;
        const qulonglong announced = length.toULongLong();
        if (body.limit > 0 && announced > body.limit) {
            body.tooLarge = true;
            reply.abort();
        } else if (body.limit > 0) {
            body.bytes.reserve(std::size_t(announced));
        }
    }

    // The connections live as long as the reply; they hold only the events
    // and the body.
    void watchReply(QNetworkReply* reply)
    {
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply,
                         [reply, headed = m_headed, body = m_body]() mutable {
                             if (!answerStatus(reply)) return;
                             checkAnnouncedLength(*reply, *body);
                             headed.fire();
                         });
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body = m_body] { takeArrived(*reply, *body); });
        QObject::connect(reply, &QNetworkReply::finished, reply, [headed = m_headed, ended = m_ended]() mutable {
            headed.fire();
            ended.fire();
        });
    }

    void throwIfAborted() const
    {
        if (m_signal.aborted()) throw Cancelled();
    }

    std::shared_ptr<QNetworkAccessManager> m_manager;  // the replies' parent outlives them
    QPointer<QNetworkReply> m_reply;
    AbortSignal m_signal;
    AsyncEvent m_headed;  // the status arrived, or the reply ended without one
    AsyncEvent m_ended;   // the reply ended: all bytes are in, or it failed
    std::size_t m_ticket = 0;
    std::shared_ptr<Body> m_body;
};

class NetworkReply : public HttpReply {
public:
    NetworkReply(std::unique_ptr<Exchange> exchange, int status)
        : m_exchange(std::move(exchange)), m_status(status) {}

    int status() const override { return m_status; }
    std::size_t received() const override { return m_exchange->received(); }
    QCoro::Task<std::string> body() override { return m_exchange->body(); }

private:
    std::unique_ptr<Exchange> m_exchange;
    int m_status;
};

QCoro::Task<std::unique_ptr<HttpReply>> post(std::shared_ptr<QNetworkAccessManager> manager, HttpRequest request,
                                             AbortSignal signal)
{
    if (signal.aborted()) throw Cancelled();
    QNetworkReply* reply = manager->post(makeRequest(request), QByteArray::fromStdString(request.body));
    // Qt reads the socket ahead only this far while the event loop is busy
    // elsewhere; the rest waits in the network, not in memory.
    reply->setReadBufferSize(kReadAheadBytes);
    auto exchange = std::make_unique<Exchange>(std::move(manager), reply, std::move(signal), request.maxBodyBytes);
    int status = co_await exchange->status();
    co_return std::make_unique<NetworkReply>(std::move(exchange), status);
}

} // namespace

Fetch makeNetworkFetch()
{
    std::shared_ptr<QNetworkAccessManager> manager(new QNetworkAccessManager, deleteLater);
    manager->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    return [manager](HttpRequest request, AbortSignal signal) {
        return post(manager, std::move(request), std::move(signal));
    };
}

} // namespace kamuro
