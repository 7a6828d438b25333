#pragma once
// Which HostApi the program runs on: the machine's own services through the
// command layer, or the simulated host with `--simulate`.

#include <memory>
#include <string>

#include "engine/host_api.h"
#include "host/host_services.h"

namespace kamuro::shell {

// `services` must outlive the result; `dataDir` holds the simulated host's
// storage file.
std::unique_ptr<HostApi> makeHost(bool simulate, host::HostServices& services, const std::string& dataDir);

} // namespace kamuro::shell
