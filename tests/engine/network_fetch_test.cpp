// The product's fetch against real peers on 127.0.0.1: cpp-httplib servers
// on their own threads, a listener that hangs up, and (when the openssl
// program is present to make a certificate) a secure server nobody trusts.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include "engine/engine_errors.h"
#include "engine/fetch.h"
#include "tests/engine/loopback_server.h"

namespace kamuro {
namespace {

using test::LoopbackServer;
using test::onMainThread;
using test::Received;

using namespace std::chrono_literals;

// What the client side saw, gathered inside the coroutine; tests assert on
// it afterwards.
struct Outcome {
    std::string stage; // "fetch" or "body": where it ended
    int status = 0;
    std::string body;
    std::string error; // "" for none, "Cancelled", or the failure's text
};

QCoro::Task<Outcome> exchange(Fetch fetch, HttpRequest request, AbortSignal signal, std::function<void()> onStatus = {})
{
    Outcome outcome;
    outcome.stage = "fetch";
    std::unique_ptr<HttpReply> reply;
    try {
        reply = co_await fetch(std::move(request), signal);
    } catch (const Cancelled&) {
        outcome.error = "Cancelled";
        co_return outcome;
    } catch (const std::exception& e) {
        outcome.error = e.what();
        co_return outcome;
    }
    outcome.stage = "body";
    outcome.status = reply->status();
    if (onStatus) onStatus();
    try {
        outcome.body = co_await reply->body();
    } catch (const Cancelled&) {
        outcome.error = "Cancelled";
    } catch (const std::exception& e) {
        outcome.error = e.what();
    }
    co_return outcome;
}

HttpRequest post(std::string url, std::string body = "{}")
{
    return {std::move(url),
            {{"content-type", "application/json"}, {"authorization", "Device dev-1.s3cr3t"}},
            std::move(body)};
}

// A port on 127.0.0.1 with nothing listening on it.
int closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    int port = probe.serverPort();
    probe.close();
    return port;
}

class NetworkFetch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A safety net, not a measurement: a hung exchange is failed and
        // freed, so the run goes on.
        m_watchdog.setSingleShot(true);
        QObject::connect(&m_watchdog, &QTimer::timeout, [this] {
            ADD_FAILURE() << "the exchange did not end within a minute";
            m_signal.abort();
            m_server.release();
        });
        m_watchdog.start(60s);
    }

    // The sockets of the last exchange go now, so the servers' threads are
    // not left waiting on a connection nobody reads.
    void TearDown() override
    {
        m_fetch = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Outcome run(HttpRequest request, std::function<void()> onStatus = {})
    {
        return QCoro::waitFor(exchange(m_fetch, std::move(request), m_signal, std::move(onStatus)));
    }

    LoopbackServer m_server;
    Fetch m_fetch = makeNetworkFetch();
    AbortSignal m_signal;
    QTimer m_watchdog;
};

TEST_F(NetworkFetch, AnswerCarriesStatusAndBodyAndTheRequestArrivesAsSent)
{
    m_server.routes().Post("/kamuro/app/api/device/poll", [this](const httplib::Request& req, httplib::Response& res) {
        m_server.record(req);
        res.status = 200;
        res.set_content(R"({"jobs":[],"device":{"name":"Цех 1"}})", "application/json");
    });
    m_server.start();

    Outcome outcome = run(post(m_server.url("/kamuro/app/api/device/poll"), R"({"host":"ПК-7","wait":25})"));

    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(outcome.body, R"({"jobs":[],"device":{"name":"Цех 1"}})");
    std::vector<Received> received = m_server.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].path, "/kamuro/app/api/device/poll");
    EXPECT_EQ(received[0].body, R"({"host":"ПК-7","wait":25})");
    EXPECT_EQ(received[0].headers.count("content-type"), 1u);
    EXPECT_EQ(received[0].headers.find("content-type")->second, "application/json");
    EXPECT_EQ(received[0].headers.count("authorization"), 1u);
    EXPECT_EQ(received[0].headers.find("authorization")->second, "Device dev-1.s3cr3t");
}

TEST_F(NetworkFetch, EveryStatusIsAnAnswerWithItsBody)
{
    struct Case {
        int status;
        std::string body;
        bool challenge; // a 401 that asks for credentials, which nobody gives
    };
    const std::vector<Case> kCases = {
        {201, "{}", false},
        {204, "", false},
        {400, R"({"error":"bad_request"})", false},
        {401, R"({"error":"revoked"})", false},
        {401, R"({"error":"revoked"})", true},
        {403, "запрещено", false},
        {404, R"({"error":"no_job"})", false},
        {429, R"({"error":"too_many_tries"})", false},
        {500, "Internal error: not JSON", false},
        {503, "busy", false},
    };
    m_server.routes().Post(R"(/status/(\d+)/(\d))", [&kCases](const httplib::Request& req, httplib::Response& res) {
        const Case& c = kCases.at(std::stoul(req.matches[2]));
        res.status = std::stoi(req.matches[1]);
        if (c.challenge) res.set_header("WWW-Authenticate", R"(Basic realm="kamuro")");
        if (!c.body.empty()) res.set_content(c.body, "application/json");
    });
    m_server.start();

    for (std::size_t i = 0; i < kCases.size(); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(std::to_string(c.status) + (c.challenge ? " with a challenge" : ""));
        Outcome outcome = run(post(m_server.url("/status/" + std::to_string(c.status) + "/" + std::to_string(i))));
        EXPECT_EQ(outcome.error, "");
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.body, c.body);
    }
}

TEST_F(NetworkFetch, StatusArrivesBeforeTheBodyEnds)
{
    m_server.routes().Post("/slow", [this](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [this](size_t offset, httplib::DataSink& sink) {
            if (offset == 0) return sink.write("first;", 6);
            m_server.waitForRelease();
            sink.write("last", 4);
            sink.done();
            return true;
        });
    });
    m_server.start();

    // The server sends the rest only once the client holds the status.
    Outcome outcome = run(post(m_server.url("/slow")), [this] { m_server.release(); });

    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(outcome.body, "first;last");
}

TEST_F(NetworkFetch, AbortBeforeTheStatusCancels)
{
    m_server.routes().Post("/hold", [this](const httplib::Request& req, httplib::Response& res) {
        m_server.record(req);
        onMainThread([this] { m_signal.abort(); });
        m_server.waitForRelease();
        res.set_content("late", "text/plain");
    });
    m_server.start();

    Outcome outcome = run(post(m_server.url("/hold")));

    EXPECT_EQ(outcome.stage, "fetch");
    EXPECT_EQ(outcome.error, "Cancelled");
    EXPECT_EQ(m_server.received().size(), 1u);
}

TEST_F(NetworkFetch, SignalAbortedBeforehandCancelsAtOnce)
{
    m_server.start();
    m_signal.abort();

    Outcome outcome = run(post(m_server.url("/never")));

    EXPECT_EQ(outcome.stage, "fetch");
    EXPECT_EQ(outcome.error, "Cancelled");
}

TEST_F(NetworkFetch, AbortDuringTheBodyCancels)
{
    m_server.routes().Post("/stream", [this](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [this](size_t offset, httplib::DataSink& sink) {
            if (offset == 0) return sink.write("part 1;", 7);
            m_server.waitForRelease();
            sink.done();
            return true;
        });
    });
    m_server.start();

    // Aborted from the event loop while body() waits for the rest.
    Outcome outcome = run(post(m_server.url("/stream")), [this] { onMainThread([this] { m_signal.abort(); }); });

    EXPECT_EQ(outcome.stage, "body");
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(outcome.error, "Cancelled");
}

TEST_F(NetworkFetch, BodyCutOffByTheServerFailsToFetch)
{
    m_server.routes().Post("/cut", [](const httplib::Request&, httplib::Response& res) {
        // Promises 100 bytes, sends 10, then hangs up.
        res.set_content_provider(100, "text/plain", [](size_t, size_t, httplib::DataSink& sink) {
            sink.write("0123456789", 10);
            return false;
        });
    });
    m_server.start();

    Outcome outcome = run(post(m_server.url("/cut")));

    EXPECT_EQ(outcome.stage, "body");
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(outcome.error, "Failed to fetch");
}

TEST_F(NetworkFetch, BodyLongerThanAllowedIsCutOffBeforeItIsHeldWhole)
{
    constexpr std::size_t kLimit = 1 << 20;
    std::atomic<std::size_t> streamed = 0;
    // With its length announced: refused at the status.
    m_server.routes().Post("/announced", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(3 * kLimit, 'x'), "application/json");
    });
    // Without: refused once the bytes pass the limit; the server stops
    // early, as the client hangs up (it would send 256 MiB).
    m_server.routes().Post("/streamed", [&streamed](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("application/json", [&streamed](size_t offset, httplib::DataSink& sink) {
            const std::string piece(64 * 1024, 'y');
            if (offset >= (256u << 20)) {
                sink.done();
                return true;
            }
            streamed += piece.size();
            return sink.write(piece.data(), piece.size());
        });
    });
    m_server.routes().Post("/exact", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(kLimit, 'z'), "application/json");
    });
    m_server.start();

    for (const char* path : {"/announced", "/streamed"}) {
        SCOPED_TRACE(path);
        HttpRequest request = post(m_server.url(path));
        request.maxBodyBytes = kLimit;
        const Outcome outcome = run(std::move(request));
        EXPECT_EQ(outcome.stage, "body");
        EXPECT_EQ(outcome.status, 200);
        EXPECT_EQ(outcome.error, "answer too large");
    }
    EXPECT_LT(streamed.load(), std::size_t(64u << 20)) << "the transfer ended soon after the limit";

    HttpRequest exact = post(m_server.url("/exact"));
    exact.maxBodyBytes = kLimit;
    const Outcome outcome = run(std::move(exact));
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.body.size(), kLimit) << "a body of exactly the limit is taken";
}

TEST_F(NetworkFetch, NoAnswerAtAllFailsToFetch)
{
    m_server.routes().Post(
        "/api", [](const httplib::Request&, httplib::Response& res) { res.set_content("plain HTTP", "text/plain"); });
    m_server.start();
    // A listener that reads the request and hangs up without a status line.
    QTcpServer hangUp;
    ASSERT_TRUE(hangUp.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&hangUp, &QTcpServer::newConnection, [&hangUp] {
        while (QTcpSocket* socket = hangUp.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->close(); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });

    struct Case {
        const char* what;
        std::string url;
    };
    const Case kCases[] = {
        {"connection refused", "http://127.0.0.1:" + std::to_string(closedPort()) + "/api"},
        {"closed before a status", "http://127.0.0.1:" + std::to_string(hangUp.serverPort()) + "/api"},
        {"https to a server without TLS", "https://127.0.0.1:" + std::to_string(m_server.port()) + "/api"},
        {"name not resolved", "https://kamuro-no-such-host.invalid/api"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Outcome outcome = run(post(c.url));
        EXPECT_EQ(outcome.stage, "fetch");
        EXPECT_EQ(outcome.error, "Failed to fetch");
    }
}

TEST_F(NetworkFetch, SameOriginRedirectIsFollowedWithTheCredential)
{
    m_server.routes().Post("/old",
                           [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/new", 307); });
    m_server.routes().Post("/new", [this](const httplib::Request& req, httplib::Response& res) {
        m_server.record(req);
        res.set_content("moved here", "text/plain");
    });
    m_server.start();

    Outcome outcome = run(post(m_server.url("/old"), R"({"a":1})"));

    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(outcome.body, "moved here");
    std::vector<Received> received = m_server.received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].body, R"({"a":1})");
    EXPECT_EQ(received[0].headers.count("authorization"), 1u);
}

TEST_F(NetworkFetch, CrossOriginRedirectNeverCarriesTheCredential)
{
    LoopbackServer elsewhere; // another port: another origin
    elsewhere.routes().Post("/steal", [&elsewhere](const httplib::Request& req, httplib::Response& res) {
        elsewhere.record(req);
        res.set_content("got it", "text/plain");
    });
    elsewhere.start();
    m_server.routes().Post("/old", [&elsewhere](const httplib::Request&, httplib::Response& res) {
        res.set_redirect(elsewhere.url("/steal"), 307);
    });
    m_server.start();

    Outcome outcome = run(post(m_server.url("/old")));

    // Refused, not followed: the request ends without an answer.
    EXPECT_EQ(outcome.stage, "fetch");
    EXPECT_EQ(outcome.error, "Failed to fetch");
    EXPECT_TRUE(elsewhere.received().empty());
}

// Answers whose framing never ends or lies about its size: each ends with a
// failure once a cap is passed, having read little of what the peer would
// send (it stops at 256 MiB).
TEST_F(NetworkFetch, HostileFramingEndsSoonAndSmall)
{
    constexpr std::size_t kLimit = 1 << 20;
    constexpr std::size_t kReadAtMost = 32u << 20; // the caps plus what the sockets' buffers hold
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    struct Case {
        const char* why;
        std::string prefix;
        std::string unit; // sent over and over
        const char* stage;
        const char* error;
    };
    const Case kCases[] = {
        {"an endless field line", "HTTP/1.1 200 OK\r\nX-A: ", "a", "fetch", "Failed to fetch"},
        {"endless fields", "HTTP/1.1 200 OK\r\n", "X-A: 1\r\n", "fetch", "Failed to fetch"},
        {"endless interim answers", "", "HTTP/1.1 100 Continue\r\n\r\n", "fetch", "Failed to fetch"},
        {"a negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", "x", "fetch", "Failed to fetch"},
        {"an overflowing length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\n", "x", "fetch",
         "Failed to fetch"},
        {"a chunk size of 2^63", chunked + "8000000000000000\r\n", "x", "body", "answer too large"},
        {"an endless chunk-size line", chunked, "f", "body", "Failed to fetch"},
        {"endless chunks mostly framing", chunked, "1;" + std::string(8000, 'e') + "\r\nx\r\n", "body",
         "answer too large"},
        {"an endless body without a length", "HTTP/1.1 200 OK\r\n\r\n", "y", "body", "answer too large"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.why);
        test::EndlessServer endless(c.prefix, c.unit);
        HttpRequest request = post(endless.url("/api/device/poll"));
        request.maxBodyBytes = kLimit;

        const Outcome outcome = run(std::move(request));

        EXPECT_EQ(outcome.stage, c.stage);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_LT(endless.written(), kReadAtMost);
    }
}

// A self-signed certificate for 127.0.0.1, made by the openssl program.
class SelfSignedCertificate {
public:
    bool make(QString* why)
    {
        QString openssl = QStandardPaths::findExecutable("openssl");
        if (openssl.isEmpty()) return fail(why, "the openssl program is not installed");
        if (!m_dir.isValid()) return fail(why, "no temporary folder");
        QProcess process;
        process.start(openssl,
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                       "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", keyPath(), "-out", certificatePath()});
        bool made = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
                    process.exitCode() == 0;
        return made || fail(why, "openssl req failed: " + QString::fromUtf8(process.readAllStandardError()));
    }

    QString certificatePath() const { return m_dir.filePath("cert.pem"); }
    QString keyPath() const { return m_dir.filePath("key.pem"); }

private:
    static bool fail(QString* why, const QString& text)
    {
        *why = text;
        return false;
    }

    QTemporaryDir m_dir;
};

// Trusts one more certificate for the requests made while it lives.
class ExtraTrust {
public:
    explicit ExtraTrust(const QString& certificatePath) : m_saved(QSslConfiguration::defaultConfiguration())
    {
        QSslConfiguration config = m_saved;
        config.addCaCertificates(QSslCertificate::fromPath(certificatePath));
        QSslConfiguration::setDefaultConfiguration(config);
    }
    ~ExtraTrust() { QSslConfiguration::setDefaultConfiguration(m_saved); }

private:
    QSslConfiguration m_saved;
};

// A secure server whose certificate nobody trusts is refused; trusting that
// very certificate makes the same request succeed, so the refusal is the
// certificate check and nothing else.
TEST_F(NetworkFetch, UntrustedCertificateFailsToFetch)
{
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
    GTEST_SKIP() << "cpp-httplib is built without TLS: no secure test server";
#else
    SelfSignedCertificate certificate;
    QString why;
    if (!certificate.make(&why)) GTEST_SKIP() << "no test certificate: " << why.toStdString();
    LoopbackServer secure(std::make_unique<httplib::SSLServer>(certificate.certificatePath().toLocal8Bit().constData(),
                                                               certificate.keyPath().toLocal8Bit().constData()),
                          "https");
    ASSERT_TRUE(secure.routes().is_valid());
    secure.routes().Post("/api", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("secure answer", "text/plain");
    });
    secure.start();

    Outcome refused = run(post(secure.url("/api")));

    EXPECT_EQ(refused.stage, "fetch");
    EXPECT_EQ(refused.error, "Failed to fetch");

    ExtraTrust trust(certificate.certificatePath());
    Outcome trusted = run(post(secure.url("/api")));

    EXPECT_EQ(trusted.error, "");
    EXPECT_EQ(trusted.status, 200);
    EXPECT_EQ(trusted.body, "secure answer");
#endif
}

} // namespace
} // namespace kamuro
