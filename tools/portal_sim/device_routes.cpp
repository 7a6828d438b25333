#include "tools/portal_sim/connection.h"
#include "tools/portal_sim/routes.h"

namespace kamuro::portal_sim {

namespace {

// A forced hang or close: no answer reaches the client. When the socket
// cannot be found the hang still waits, and an answer 500 follows it.
void withholdAnswer(Portal& portal, const Reply& reply, const httplib::Request& request, httplib::Response& response)
{
    const int socket = connectionSocket(request.local_port, request.remote_port);
    if (reply.mode == ReplyMode::Hang) portal.holdHang([socket] { return socket >= 0 && peerClosed(socket); });
    if (socket >= 0) dropConnection(socket);
    writeReply(response, errorReply(500, "withheld"));
}

httplib::Server::Handler deviceRoute(Portal& portal, Endpoint endpoint)
{
    return [&portal, endpoint](const httplib::Request& request, httplib::Response& response) {
        const Reply reply = portal.handle(endpoint, incomingOf(request));
        if (reply.mode == ReplyMode::Answer) {
            writeReply(response, reply);
        } else {
            withholdAnswer(portal, reply, request, response);
        }
    };
}

httplib::Server::Handler fallbackRoute(Portal& portal)
{
    return [&portal](const httplib::Request& request, httplib::Response& response) {
        writeReply(response, portal.notFound(incomingOf(request)));
    };
}

} // namespace

std::string regexEscape(const std::string& text)
{
    static const std::string kSpecial = "\\^$.|?*+()[]{}";
    std::string escaped;
    for (char c : text) {
        if (kSpecial.find(c) != std::string::npos) escaped += '\\';
        escaped += c;
    }
    return escaped;
}

Incoming incomingOf(const httplib::Request& request)
{
    Incoming incoming;
    incoming.method = request.method;
    incoming.path = request.path;
    incoming.target = request.target;
    incoming.remote = request.remote_addr;
    incoming.remotePort = request.remote_port;
    for (const auto& [name, value] : request.headers) {
        // The library adds the peer's address as a header of its own.
        if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT")
            incoming.headers.emplace_back(name, value);
    }
    incoming.body = request.body;
    return incoming;
}

void writeReply(httplib::Response& response, const Reply& reply)
{
    response.status = reply.status;
    response.set_content(reply.body, "application/json");
}

void addDeviceRoutes(httplib::Server& server, Portal& portal)
{
    // The library matches a route against the percent-decoded path; the
    // repeat route takes any id (even one with an encoded "/") and the
    // portal reads the id from the raw target.
    const std::string api = regexEscape(portal.base()) + "api/device/";
    server.Post(api + "pair", deviceRoute(portal, Endpoint::Pair));
    server.Post(api + "poll", deviceRoute(portal, Endpoint::Poll));
    server.Post(api + "scan", deviceRoute(portal, Endpoint::Scan));
    server.Post(api + "jobs/[\\s\\S]+/repeat", deviceRoute(portal, Endpoint::Repeat));
}

void addFallbackRoutes(httplib::Server& server, Portal& portal)
{
    const std::string any = "[\\s\\S]*";
    server.Get(any, fallbackRoute(portal));
    server.Post(any, fallbackRoute(portal));
    server.Put(any, fallbackRoute(portal));
    server.Patch(any, fallbackRoute(portal));
    server.Delete(any, fallbackRoute(portal));
}

} // namespace kamuro::portal_sim
