#pragma once
// The HTTP side of the portal over cpp-httplib: the routes and the two
// conversions between the library's request/response and the portal's.

#include <filesystem>
#include <string>

#include <httplib.h>

#include "tools/portal_sim/portal.h"

namespace kamuro::portal_sim {

Incoming incomingOf(const httplib::Request& request);
// `text` as a regular expression that matches exactly itself (route paths).
std::string regexEscape(const std::string& text);
void writeReply(httplib::Response& response, const Reply& reply);

// POST BASE api/device/{pair,poll,scan} and BASE api/device/jobs/ID/repeat.
void addDeviceRoutes(httplib::Server& server, Portal& portal);
// Everything under /admin/.
void addAdminRoutes(httplib::Server& server, Portal& portal);
// GET BASE download/cex/NAME: the plain file NAME of `folder` (no "/" or "\\"
// in it, not starting with "."), else 404 {"error":"not_found"}.
void addUpdateRoutes(httplib::Server& server, const std::string& base, const std::filesystem::path& folder);
// Last: any other path answers 404 (and is recorded when outside /admin/).
void addFallbackRoutes(httplib::Server& server, Portal& portal);

} // namespace kamuro::portal_sim
