#pragma once
// One console line per thing that happened at the portal, so a newcomer
// watching a demo sees pairing, jobs going out, results and scans coming in.

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "tools/portal_sim/portal.h"

namespace kamuro::portal_sim {

class EventPrinter {
public:
    explicit EventPrinter(std::ostream& out) : m_out(out) {}

    // Called from the server's threads; lines never interleave.
    void print(const PortalEvent& event);
    // One line, flushed at once (scripts read the output as it comes).
    void line(const std::string& text);

private:
    std::mutex m_mutex;
    std::ostream& m_out;
};

// The lines of one event, without line ends.
std::vector<std::string> eventLines(const PortalEvent& event);

} // namespace kamuro::portal_sim
