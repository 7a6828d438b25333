#include <algorithm>
#include <limits>

#include "printer/reader_support.h"

namespace kamuro::reading {

void noteLeftOut(std::vector<LeftOutCommand>& leftOut, std::string_view name)
{
    const auto named = [name](const LeftOutCommand& command) { return command.name == name; };
    auto found = std::find_if(leftOut.begin(), leftOut.end(), named);
    if (found == leftOut.end() && leftOut.size() >= kMaxLeftOutNames) {
        // The last place is "…" for every name beyond the cap.
        if (leftOut.size() == kMaxLeftOutNames) leftOut.push_back({"…", 0});
        found = leftOut.end() - 1;
    }
    if (found == leftOut.end()) {
        leftOut.push_back({std::string(name), 0});
        found = leftOut.end() - 1;
    }
    if (found->count < std::numeric_limits<int>::max()) ++found->count;
}

} // namespace kamuro::reading
