#pragma once
// Inputs that hold several texts: a line "@NAME" starts the section NAME and
// every line up to the next such line is its text. Text before the first
// header belongs to a section with an empty name. Any bytes are allowed in a
// text; only a line that begins with "@" is taken as a header.

#include <string>
#include <string_view>
#include <vector>

namespace kamuro::fuzz {

struct Section {
    std::string name;
    std::string text; // without the line break before the next header
};

std::vector<Section> splitSections(std::string_view input);

} // namespace kamuro::fuzz
