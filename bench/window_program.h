#pragma once
// What the window program's benchmarks share: the real kamuro-cex started
// on a private X server with a data folder of its own.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/options.h"
#include "tests/app/x_session.h"
#include "tests/e2e/child_process.h"

namespace kamuro::bench {

// kamuro-cex on `x` with the xcb platform, data in root/data, settings in
// root/config and no session bus.
inline std::unique_ptr<test::ChildProcess>
startWindowProgram(const test::XSession& x, const std::filesystem::path& root, std::vector<std::string> arguments)
{
    return std::make_unique<test::ChildProcess>(
        KAMURO_CEX, arguments,
        std::map<std::string, std::string>{{"DISPLAY", x.display()},
                                           {"QT_QPA_PLATFORM", "xcb"},
                                           {"KAMURO_DATA_DIR", (root / "data").string()},
                                           {"XDG_CONFIG_HOME", (root / "config").string()},
                                           {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root / "no-bus").string()}});
}

} // namespace kamuro::bench
