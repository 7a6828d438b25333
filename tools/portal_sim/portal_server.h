#pragma once
// The portal over HTTP on 127.0.0.1: device endpoints under the portal's
// base path, the admin interface under /admin/, served by a pool of threads
// big enough that held long polls do not starve other requests.

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "tools/portal_sim/portal.h"

namespace httplib {
class Server;
}

namespace kamuro::portal_sim {

class PortalServer {
public:
    // With `updatesDir`, its plain files are served for GET under the base
    // path's "download/cex/" (the update manifest "latest.json" and the
    // installers it names).
    explicit PortalServer(Portal& portal, std::optional<std::filesystem::path> updatesDir = std::nullopt);
    ~PortalServer();

    PortalServer(const PortalServer&) = delete;
    PortalServer& operator=(const PortalServer&) = delete;

    // Binds 127.0.0.1:port (0: a free port chosen by the system) and serves
    // on a thread of its own; returns the port once requests are accepted.
    // Throws std::runtime_error when the port cannot be bound.
    int start(int port = 0);

    // Ends held polls and hangs, stops serving and waits for the serving
    // thread. Safe to call twice; the destructor calls it.
    void stop();

private:
    Portal& m_portal;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    std::atomic<bool> m_listenEnded{false};
};

} // namespace kamuro::portal_sim
