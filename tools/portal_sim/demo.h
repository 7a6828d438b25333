#pragma once
// The demo: every device that pairs is given the demo workshop (folders
// under one directory) and the demo jobs, and the console tells what
// happens.

#include <filesystem>
#include <mutex>
#include <string>

#include "tools/portal_sim/demo_content.h"
#include "tools/portal_sim/event_printer.h"
#include "tools/portal_sim/portal.h"

namespace kamuro::portal_sim {

class Demo {
public:
    // `dir` absolute; nothing happens before prepare().
    Demo(Portal& portal, std::filesystem::path dir, EventPrinter& printer,
         std::vector<DemoPrinter> networkPrinters = {});

    // Creates the folders and sets the demo workspace as the default of new
    // devices; `serverUrl` (the device base URL) goes into the labels' QR.
    // Throws std::filesystem::filesystem_error when a folder cannot be made.
    void prepare(const std::string& serverUrl);

    // The portal's listener: configures and feeds each device as it pairs.
    void onEvent(const PortalEvent& event);

private:
    void welcome(const std::string& deviceId);
    bool configure(const std::string& deviceId);
    void queueJobs(const std::string& deviceId);

    Portal& m_portal;
    std::filesystem::path m_dir;
    std::vector<DemoPrinter> m_networkPrinters;
    EventPrinter& m_printer;
    std::mutex m_mutex;
    std::string m_serverUrl;
};

} // namespace kamuro::portal_sim
