#pragma once
// An HTTP server on 127.0.0.1 for the tests that talk to the product's fetch
// over the real network stack: cpp-httplib on a thread of its own.

// Built through cpp-httplib's pkg-config flags: Debian ships it as a library
// compiled with TLS, zlib and brotli, and its Request has another layout
// without the same definitions.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QHostAddress>
#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>

namespace kamuro::test {

using namespace std::chrono_literals;

// Runs `work` on the main thread's event loop; server threads use it to
// reach the client side (an AbortSignal is main-thread only).
inline void onMainThread(std::function<void()> work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

struct Received {
    std::string method;
    std::string path;
    std::string body;
    httplib::Headers headers;
};

// An HTTP server on 127.0.0.1 and a port of its own, on its own thread.
// Handlers that hold an answer back wait for `release()`, which the
// destructor also calls so the server can stop.
class LoopbackServer {
public:
    explicit LoopbackServer(std::unique_ptr<httplib::Server> server = std::make_unique<httplib::Server>(),
                            std::string scheme = "http")
        : m_owned(std::move(server)), m_server(*m_owned), m_scheme(std::move(scheme))
    {
        m_port = m_server.bind_to_any_port("127.0.0.1");
        // One request per connection: a stop never waits on an idle
        // keep-alive connection.
        m_server.set_keep_alive_max_count(1);
    }

    ~LoopbackServer()
    {
        release();
        if (!m_thread.joinable()) return;
        // stop() does nothing before the accept loop runs, so wait for it
        // (or for a loop that already ended, as after a failed bind).
        while (!m_server.is_running() && !m_listenEnded) std::this_thread::sleep_for(1ms);
        m_server.stop();
        m_thread.join();
    }

    httplib::Server& routes() { return m_server; }

    // Call after the routes are set: the server thread reads them.
    void start()
    {
        m_thread = std::thread([this] {
            m_server.listen_after_bind();
            m_listenEnded = true;
        });
    }

    int port() const { return m_port; }
    std::string url(const std::string& path) const
    {
        return m_scheme + "://127.0.0.1:" + std::to_string(m_port) + path;
    }

    void record(const httplib::Request& request)
    {
        std::lock_guard lock(m_mutex);
        m_received.push_back({request.method, request.path, request.body, request.headers});
    }

    std::vector<Received> received() const
    {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_releasedChanged.notify_all();
    }

    // Waits on a server thread until released; the bound only keeps a broken
    // test from leaving the thread behind forever.
    void waitForRelease()
    {
        std::unique_lock lock(m_mutex);
        m_releasedChanged.wait_for(lock, 120s, [this] { return m_released; });
    }
    // The same for at most `limit`; whether it was released.
    bool waitForRelease(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_mutex);
        return m_releasedChanged.wait_for(lock, limit, [this] { return m_released; });
    }

private:
    std::unique_ptr<httplib::Server> m_owned;
    httplib::Server& m_server;
    std::string m_scheme;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_listenEnded = false;
    mutable std::mutex m_mutex;
    std::condition_variable m_releasedChanged;
    bool m_released = false;
    std::vector<Received> m_received;
};

// A peer that answers every connection with `prefix` and then `unit` over
// and over, with no regard for HTTP, until the client hangs up or `most`
// bytes are out. Blocking sockets on a thread of its own; `written()` is
// what the client's side took, so a test can tell how far a client read.
class EndlessServer {
public:
    EndlessServer(std::string prefix, std::string unit, std::size_t most = 256u << 20)
        : m_prefix(std::move(prefix)), m_unit(std::move(unit)), m_most(most)
    {
        std::promise<int> port;
        std::future<int> bound = port.get_future();
        m_thread = std::thread([this, &port] { serve(port); });
        m_port = bound.get();
    }

    ~EndlessServer()
    {
        m_stop = true;
        m_thread.join();
    }

    int port() const { return m_port; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    std::size_t written() const { return m_written; }

private:
    void serve(std::promise<int>& port)
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        port.set_value(server.serverPort());
        while (!m_stop) {
            if (!server.waitForNewConnection(50)) continue;
            std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
            socket->waitForReadyRead(5000);
            socket->readAll();
            answer(*socket);
            socket->abort();
        }
    }

    // Each block counts once the socket has handed all of it on; the bound
    // on a wait only keeps a broken client from holding the thread.
    void answer(QTcpSocket& socket)
    {
        std::string block = m_prefix;
        while (block.size() < 64 * 1024) block += m_unit;
        while (!m_stop && m_written < m_most) {
            if (socket.write(block.data(), qint64(block.size())) < 0) return;
            while (socket.bytesToWrite() > 0) {
                if (!socket.waitForBytesWritten(5000)) return;
            }
            m_written += block.size();
            block.clear();
            while (block.size() < 64 * 1024) block += m_unit;
        }
    }

    std::string m_prefix;
    std::string m_unit;
    std::size_t m_most;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
    std::atomic<std::size_t> m_written = 0;
};

} // namespace kamuro::test
