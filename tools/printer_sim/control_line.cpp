#include "tools/printer_sim/control_line.h"

#include <charconv>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace kamuro::printer_sim {

namespace {

std::vector<std::string> wordsOf(std::string_view line)
{
    std::istringstream stream{std::string(line)};
    std::vector<std::string> words;
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

PrinterState stateOf(const std::string& word)
{
    if (const auto state = enumFromText<PrinterState>(word)) return *state;
    throw std::invalid_argument("unknown state: " + word);
}

std::size_t countOf(const std::string& word)
{
    std::size_t count = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), count);
    if (error != std::errc() || end != word.data() + word.size())
        throw std::invalid_argument("fail-after needs a byte count: " + word);
    return count;
}

// fail-after N [STATE] [stop|close]: at least one of the two.
FaultPlan faultOf(const std::vector<std::string>& words)
{
    if (words.size() < 3 || words.size() > 4) throw std::invalid_argument("usage: fail-after N [STATE] [stop|close]");
    FaultPlan plan;
    plan.afterBytes = countOf(words[1]);
    for (std::size_t i = 2; i < words.size(); ++i) {
        const bool last = i + 1 == words.size();
        if (last && words[i] == "stop")
            plan.action = FaultAction::StopReading;
        else if (last && words[i] == "close")
            plan.action = FaultAction::Close;
        else if (i == 2)
            plan.switchTo = stateOf(words[i]);
        else
            throw std::invalid_argument("usage: fail-after N [STATE] [stop|close]");
    }
    return plan;
}

std::string shown(const SimSnapshot& sim)
{
    return "state " + std::string(enumText(sim.state)) + ", " + std::to_string(sim.connections.size()) +
           " connections, " + std::to_string(sim.statusQueries) + " status queries";
}

} // namespace

std::string applyControlLine(PrinterSim& sim, std::string_view line)
{
    const std::vector<std::string> words = wordsOf(line);
    if (words.empty()) throw std::invalid_argument("empty command");
    const std::string& command = words[0];
    if (command == "state" && words.size() == 2) {
        sim.setState(stateOf(words[1]));
        return "state " + words[1];
    }
    if (command == "fail-after") {
        const FaultPlan plan = faultOf(words);
        sim.planFault(plan);
        return "fault planned after " + std::to_string(plan.afterBytes) + " bytes";
    }
    if (command == "show" && words.size() == 1) return shown(sim.snapshot());
    throw std::invalid_argument("unknown command: " + std::string(line));
}

} // namespace kamuro::printer_sim
