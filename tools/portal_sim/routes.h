#pragma once
// The HTTP side of the portal over cpp-httplib: the routes and the two
// conversions between the library's request/response and the portal's.

#include <httplib.h>

#include "tools/portal_sim/portal.h"

namespace kamuro::portal_sim {

Incoming incomingOf(const httplib::Request& request);
void writeReply(httplib::Response& response, const Reply& reply);

// POST BASE api/device/{pair,poll,scan} and BASE api/device/jobs/ID/repeat.
void addDeviceRoutes(httplib::Server& server, Portal& portal);
// Everything under /admin/.
void addAdminRoutes(httplib::Server& server, Portal& portal);
// Last: any other path answers 404 (and is recorded when outside /admin/).
void addFallbackRoutes(httplib::Server& server, Portal& portal);

} // namespace kamuro::portal_sim
