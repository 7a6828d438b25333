#include "tools/portal_sim/portal_server.h"

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <string>

#include <sys/socket.h>

#include "tools/portal_sim/limits.h"
#include "tools/portal_sim/routes.h"

namespace kamuro::portal_sim {

namespace {

// SO_REUSEADDR only: the library's default also sets SO_REUSEPORT, which
// would let a second simulator share a fixed port without an error.
void listenSocketOptions(socket_t socket)
{
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

void configure(httplib::Server& server)
{
    server.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
    server.set_socket_options(listenSocketOptions);
    // Headers and body leave in separate writes; without this each answer on a
    // kept-alive connection waits for the peer's delayed acknowledgement.
    server.set_tcp_nodelay(true);
    server.set_keep_alive_max_count(1000);
    server.set_payload_max_length(kMaxBodyBytes);
}

int bindLoopback(httplib::Server& server, int port)
{
    const bool bound = port == 0 ? (port = server.bind_to_any_port("127.0.0.1")) > 0
                                 : server.bind_to_port("127.0.0.1", port);
    if (!bound) throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
    return port;
}

} // namespace

PortalServer::PortalServer(Portal& portal, std::optional<std::filesystem::path> updatesDir)
    : m_portal(portal), m_server(std::make_unique<httplib::Server>())
{
    configure(*m_server);
    addDeviceRoutes(*m_server, m_portal);
    if (updatesDir) addUpdateRoutes(*m_server, m_portal.base(), *updatesDir);
    addAdminRoutes(*m_server, m_portal);
    addFallbackRoutes(*m_server, m_portal);
}

PortalServer::~PortalServer() { stop(); }

int PortalServer::start(int port)
{
    // The library writes with plain send(): a client that went away while
    // its answer was written would otherwise end the process with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    const int bound = bindLoopback(*m_server, port);
    m_thread = std::thread([this] {
        m_server->listen_after_bind();
        m_listenEnded = true;
    });
    // stop() only ends a loop that runs; wait for it so an early stop() is not lost.
    while (!m_server->is_running() && !m_listenEnded) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return bound;
}

void PortalServer::stop()
{
    m_portal.shutdown();
    m_server->stop();
    if (m_thread.joinable()) m_thread.join();
}

} // namespace kamuro::portal_sim
