#pragma once
// The HTTP request function the engine sends every portal request through.
// It completes once the answer's status has arrived; the body is read
// separately, so a deadline can cover the wait for the status alone while an
// abort still cuts the body read off.
//
// Failures: kamuro::NoAnswer ("Failed to fetch") when no answer came at all
// (no connection, name not resolved, secure connection refused, a head that
// breaks the framing rules), and from body() when the body broke off;
// kamuro::Cancelled when the request's AbortSignal fired first;
// kamuro::TooLarge from body() when the body is longer than the request
// allows (the transfer is cut off once that is known, so such a body is
// never held whole).

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QCoro/QCoroTask>

#include "async/abort_signal.h"
#include "core/failure.h"

namespace kamuro {

inline constexpr const char* kFailedToFetch = "Failed to fetch";

// No answer came at all: a failure of its own type, as the pairing screen
// tells it apart from the portal's refusals whatever their text.
class NoAnswer : public Failure {
public:
    NoAnswer() : Failure(kFailedToFetch) {}
};

struct HttpRequest {
    std::string url;                                          // always POST
    std::vector<std::pair<std::string, std::string>> headers; // lower-case names
    std::string body;
    // The longest answer body taken; the bytes on the wire after the head
    // may pass it by at most the framing cap of engine/http_framing.h. 0: any.
    std::size_t maxBodyBytes = 0;
};

class HttpReply {
public:
    virtual ~HttpReply() = default;
    virtual int status() const = 0;
    // Body bytes in so far: how a watcher sees the body arrive.
    virtual std::size_t received() const = 0;
    // The whole body, handed over once; throws Cancelled when the request's
    // signal fires first.
    virtual QCoro::Task<std::string> body() = 0;
};

// A reply whose body is already known (test portals, buffered answers).
class BufferedReply : public HttpReply {
public:
    BufferedReply(int status, std::string body) : m_status(status), m_body(std::move(body)) {}
    int status() const override { return m_status; }
    std::size_t received() const override { return m_body.size(); }
    QCoro::Task<std::string> body() override
    {
        std::string body = m_body; // a copy: GCC 12 moves from a member named in co_return
        co_return body;
    }

private:
    int m_status;
    std::string m_body;
};

using Fetch = std::function<QCoro::Task<std::unique_ptr<HttpReply>>(HttpRequest, AbortSignal)>;

// The product's fetch: HTTP/1.1 over Qt's sockets, one connection per
// request, certificate and host name verification always on, redirects
// followed within the same origin only, the answer's framing capped
// (engine/http_framing.h). Main thread only.
Fetch makeNetworkFetch();

} // namespace kamuro
