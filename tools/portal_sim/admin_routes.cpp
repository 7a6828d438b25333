#include <functional>

#include "tools/portal_sim/routes.h"

namespace kamuro::portal_sim {

namespace {

using AdminCall = std::function<Json(const httplib::Request&)>;

// An empty body counts as {}; anything else must be JSON.
Json bodyOf(const httplib::Request& request)
{
    if (request.body.find_first_not_of(" \t\r\n") == std::string::npos) return Json::object();
    auto body = parseJson(request.body);
    if (!body) throw AdminError(400, "bad_json");
    return *body;
}

long sinceOf(const httplib::Request& request)
{
    if (!request.has_param("since")) return 0;
    try {
        return std::stol(request.get_param_value("since"));
    } catch (const std::exception&) {
        throw AdminError(400, "bad_since");
    }
}

httplib::Server::Handler adminRoute(AdminCall call)
{
    return [call = std::move(call)](const httplib::Request& request, httplib::Response& response) {
        Reply reply;
        try {
            reply = jsonReply(200, call(request));
        } catch (const AdminError& refusal) {
            reply = errorReply(refusal.status(), refusal.what());
        } catch (const std::exception& fault) {
            reply = jsonReply(500, Json{{"error", "internal"}, {"detail", fault.what()}});
        }
        writeReply(response, reply);
    };
}

void addDeviceAdminRoutes(httplib::Server& server, Portal& portal)
{
    const std::string one = "/admin/devices/([^/]+)";
    server.Get("/admin/devices", adminRoute([&](auto&) { return portal.devices(); }));
    server.Get(one, adminRoute([&](auto& r) { return portal.device(r.matches[1]); }));
    server.Post(one, adminRoute([&](auto& r) { return portal.updateDevice(r.matches[1], bodyOf(r)); }));
    server.Post(one + "/revoke", adminRoute([&](auto& r) { return portal.revokeDevice(r.matches[1]); }));
    server.Get(one + "/jobs", adminRoute([&](auto& r) { return portal.jobs(r.matches[1]); }));
    server.Post(one + "/jobs", adminRoute([&](auto& r) { return portal.addJob(r.matches[1], bodyOf(r)); }));
    server.Get("/admin/defaults", adminRoute([&](auto&) { return portal.defaults(); }));
    server.Post("/admin/defaults", adminRoute([&](auto& r) { return portal.setDefaults(bodyOf(r)); }));
}

void addRecordAdminRoutes(httplib::Server& server, Portal& portal)
{
    server.Get("/admin/results", adminRoute([&](auto& r) { return portal.results(r.get_param_value("device")); }));
    server.Get("/admin/scans", adminRoute([&](auto&) { return portal.scans(); }));
    server.Get("/admin/requests",
               adminRoute([&](auto& r) { return portal.requests(r.get_param_value("path"), sinceOf(r)); }));
}

void addFailureAdminRoutes(httplib::Server& server, Portal& portal)
{
    server.Get("/admin/force", adminRoute([&](auto&) { return portal.forced(); }));
    server.Post("/admin/force", adminRoute([&](auto& r) { return portal.force(bodyOf(r)); }));
    server.Post("/admin/force/clear", adminRoute([&](auto&) { return portal.clearForced(); }));
}

void addScanTableAdminRoutes(httplib::Server& server, Portal& portal)
{
    server.Get("/admin/table", adminRoute([&](auto&) { return portal.table(); }));
    server.Post("/admin/parts", adminRoute([&](auto& r) { return portal.addPart(bodyOf(r)); }));
    server.Post("/admin/boxes", adminRoute([&](auto& r) { return portal.addBox(bodyOf(r)); }));
}

} // namespace

void addAdminRoutes(httplib::Server& server, Portal& portal)
{
    server.Get("/admin/health", adminRoute([&](auto&) { return portal.health(); }));
    server.Get("/admin/codes", adminRoute([&](auto&) { return portal.codes(); }));
    server.Post("/admin/codes", adminRoute([&](auto& r) { return portal.createCode(bodyOf(r)); }));
    server.Post("/admin/reset", adminRoute([&](auto&) { return portal.reset(); }));
    addDeviceAdminRoutes(server, portal);
    addRecordAdminRoutes(server, portal);
    addFailureAdminRoutes(server, portal);
    addScanTableAdminRoutes(server, portal);
}

} // namespace kamuro::portal_sim
