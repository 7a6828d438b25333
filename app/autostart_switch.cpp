#include "app/autostart_switch.h"

#include <nlohmann/json.hpp>

#include "core/json_depth.h"
#include "host/store.h"

namespace kamuro::shell {

namespace {

constexpr const char* kWindowState = "window";
constexpr const char* kAutostartSetFlag = "cex-autostart-set";

} // namespace

// The mark is the text "1"; anything else in its place (another type, a
// file that is not a JSON object, not JSON at all) counts as no mark, so a
// damaged file is mended by the next first start instead of stopping this
// one.
bool autostartWasSet(const std::string& dataDir)
{
    const auto text = host::stateReadService(dataDir, kWindowState);
    if (!text) return false;
    const auto flags = parseJsonWithin<nlohmann::json>(*text);
    if (!flags.is_object()) return false;
    const auto mark = flags.find(kAutostartSetFlag);
    return mark != flags.end() && mark->is_string() && mark->get_ref<const std::string&>() == "1";
}

host::AutostartEntry programAutostartEntry()
{
    return host::AutostartEntry{
        std::string(host::kAutostartName), host::currentExecutable(), {std::string(host::kAutostartArgument)}};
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
