#include "app/headless_report.h"

namespace kamuro::shell {

namespace {

std::string entryLine(const JournalEntry& entry)
{
    std::string line = "job " + entry.id + " " + entry.kind.text() + " → " + entry.targetName + ": " +
                       entry.status.text();
    if (entry.uncertain.value_or(false)) line += " (uncertain)";
    if (entry.kept.value_or(false)) line += " (kept)";
    if (!entry.detail.empty()) line += " — " + entry.detail;
    return line;
}

} // namespace

std::string connectionText(const EngineState& state)
{
    if (!state.link) return state.revoked ? "revoked" : "not paired";
    if (state.online) return "online";
    if (!state.error.empty()) return "offline: " + state.error;
    return "connecting";
}

std::vector<std::string> HeadlessReport::update(const EngineState& state)
{
    std::vector<std::string> lines;
    const std::string connection = connectionText(state);
    if (connection != m_connection) {
        m_connection = connection;
        lines.push_back("connection: " + connection);
    }
    // Oldest first, so lines read in the order things happened; only the
    // journal's own entries are remembered, so the map stays its size.
    std::map<std::string, std::string> entries;
    for (auto entry = state.journal.rbegin(); entry != state.journal.rend(); ++entry) {
        std::string line = entryLine(*entry);
        const auto last = m_entries.find(entry->id);
        if (last == m_entries.end() || last->second != line) lines.push_back(line);
        entries.emplace(entry->id, std::move(line));
    }
    m_entries = std::move(entries);
    return lines;
}

} // namespace kamuro::shell
