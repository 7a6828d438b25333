#include "app/autostart_switch.h"

#include <nlohmann/json.hpp>

#include "core/json_depth.h"
#include "host/store.h"

namespace kamuro::shell {

namespace {

constexpr const char* kWindowState = "window";
constexpr const char* kAutostartSetFlag = "cex-autostart-set";

bool autostartWasSet(const std::string& dataDir)
{
    const auto text = host::stateReadService(dataDir, kWindowState);
    if (!text) return false;
    const auto flags = parseJsonWithin<nlohmann::json>(*text);
    return flags.is_object() && flags.value(kAutostartSetFlag, "") == "1";
}

} // namespace

host::AutostartEntry programAutostartEntry()
{
    return host::AutostartEntry{std::string(host::kAutostartName), host::currentExecutable(), {std::string(host::kAutostartArgument)}};
}

void switchAutostartOnAtFirstStart(const std::string& dataDir)
{
    if (autostartWasSet(dataDir)) return;
    try {
        host::enableAutostart(programAutostartEntry());
    } catch (const std::exception&) {
        // Ignored here: the about view shows whether autostart is on.
    }
    try {
        const nlohmann::json flags = {{kAutostartSetFlag, "1"}};
        host::stateWriteService(dataDir, kWindowState, flags.dump());
    } catch (const std::exception&) {
        // Unwritable data folder: the engine reports that on its own.
    }
}

} // namespace kamuro::shell
