#pragma once
// What a headless agent prints: one line per journal change and per change
// of the connection, made from the engine's published state.

#include <map>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace kamuro::shell {

class HeadlessReport {
public:
    // The lines that `state` adds to what the previous call saw.
    std::vector<std::string> update(const EngineState& state);

private:
    std::string m_connection;
    std::map<std::string, std::string> m_entries; // job id -> its last line
};

// "not paired", "revoked", "connecting", "online" or "offline: {error}".
std::string connectionText(const EngineState& state);

} // namespace kamuro::shell
