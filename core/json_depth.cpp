#include "core/json_depth.h"

namespace kamuro {

bool jsonDepthWithin(std::string_view text, std::size_t limit)
{
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;  // the escaped character, a quote among them, ends nothing
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > limit) return false;
            break;
        case ']':
        case '}':
            // An unbalanced close is the parser's to refuse.
            if (depth > 0) --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

} // namespace kamuro
