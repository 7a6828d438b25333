#include "app/host_choice.h"

#include "app/native_host.h"
#include "app/simulated_host.h"

namespace kamuro::shell {

std::unique_ptr<HostApi> makeHost(const CommandLine& line, host::HostServices& services,
                                   const std::string& dataDir)
{
    if (!line.simulate) return std::make_unique<NativeHost>(services);
    return std::make_unique<SimulatedHost>(QString::fromStdString(dataDir + "/simulated-storage.json"));
}

} // namespace kamuro::shell
