#include "app/hosts/host_choice.h"

#include "app/hosts/native_host.h"
#include "app/hosts/simulated_host.h"

namespace kamuro::shell {

std::unique_ptr<HostApi> makeHost(bool simulate, host::HostServices& services, const std::string& dataDir)
{
    if (!simulate) return std::make_unique<NativeHost>(services);
    return std::make_unique<SimulatedHost>(QString::fromStdString(dataDir + "/simulated-storage.json"));
}

} // namespace kamuro::shell
