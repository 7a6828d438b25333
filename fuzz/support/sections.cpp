#include "fuzz/support/sections.h"

#include <algorithm>

namespace kamuro::fuzz {

std::vector<Section> splitSections(std::string_view input)
{
    std::vector<Section> sections;
    Section current;
    bool headed = false;   // `current` was opened by a header
    bool firstLine = true; // no line of `current` yet
    for (std::size_t at = 0; at <= input.size();) {
        const std::size_t end = std::min(input.find('\n', at), input.size());
        const std::string_view line = input.substr(at, end - at);
        at = end + 1;
        if (line.starts_with("@")) {
            if (headed || !current.text.empty()) sections.push_back(std::move(current));
            current = Section{std::string(line.substr(1)), {}};
            headed = true;
            firstLine = true;
            continue;
        }
        if (!firstLine) current.text += '\n';
        current.text += line;
        firstLine = false;
    }
    if (headed || !current.text.empty()) sections.push_back(std::move(current));
    return sections;
}

} // namespace kamuro::fuzz
