#pragma once
// Argument reading and file helpers shared by the kamuro-tool commands.
// Every problem is a Failure; main() prints it as "error: <message>".

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "render/label_layout.h"

namespace kamuro::tool {

// The arguments after the command name: options and positional values.
class Arguments {
public:
    // `valued` lists options that take a value ("--dpi", "-o"); `flags` those
    // that do not. Anything else starting with "-" is refused, except after
    // "--", which ends the options: every argument after it is positional.
    Arguments(const std::vector<std::string>& args, const std::set<std::string>& valued,
              const std::set<std::string>& flags);

    const std::vector<std::string>& positional() const { return m_positional; }
    // Exactly `count` positional values, else a usage failure.
    void expectPositional(std::size_t count, const std::string& usage) const;
    std::optional<std::string> value(const std::string& option) const;
    std::string required(const std::string& option, const std::string& usage) const;
    bool flag(const std::string& option) const { return m_flags.count(option) > 0; }
    int integer(const std::string& option, int fallback) const;

private:
    std::vector<std::string> m_positional;
    std::map<std::string, std::string> m_values;
    std::set<std::string> m_flags;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
double parseNumber(const std::string& text, const std::string& what);
// A JSON file; `what` names it in the error ("layout", "profile").
nlohmann::ordered_json readJsonFile(const std::string& path, const std::string& what);
// One layout or a list of layouts.
std::vector<LabelLayout> readLayouts(const std::string& path);

} // namespace kamuro::tool
