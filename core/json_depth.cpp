#include "core/json_depth.h"

#include <algorithm>

namespace kamuro {

std::size_t jsonElementBudget(std::size_t bytes) { return std::max(kMinJsonElements, bytes / kJsonBytesPerElement); }

bool jsonWithin(std::string_view text, std::size_t maxDepth, std::size_t maxElements)
{
    std::size_t depth = 0;
    // Every value but the outermost and the first of each array or object
    // follows a comma, so values are the commas, the filled containers and
    // the outermost one.
    std::size_t elements = 1;
    bool opened = false; // the last character that counts opened an array or object
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i; // the escaped character, a quote among them, ends nothing
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        if (opened && c != ']' && c != '}') ++elements;
        opened = false;
        switch (c) {
        case '"': inString = true; break;
        case '[':
        case '{':
            if (++depth > maxDepth) return false;
            opened = true;
            break;
        case ']':
        case '}':
            // An unbalanced close is the parser's to refuse.
            if (depth > 0) --depth;
            break;
        case ',': ++elements; break;
        default: break;
        }
        if (elements > maxElements) return false;
    }
    return true;
}

namespace {

constexpr std::string_view kMarkerEscape = "\\u0001"; // as written in JSON text
constexpr char kMarker = '\x01';                      // as parsed

// Where the string that opens at `open` (a quote) ends: the index of its
// closing quote, or npos when the text ends first. `plain` tells whether it
// holds printable ASCII only and no escape: such a string reads as written,
// and the parser would take it as it is (Base64 is such a string).
std::size_t stringEnd(std::string_view text, std::size_t open, bool& plain)
{
    plain = true;
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            plain = false;
            ++i;
        } else if (c == '"') {
            return i;
        } else if (c < 0x20 || c > 0x7E) {
            plain = false;
        }
    }
    return std::string_view::npos;
}

bool holdsMarkerEscape(std::string_view text)
{
    for (std::size_t at = text.find(kMarkerEscape); at != std::string_view::npos;
         at = text.find(kMarkerEscape, at + 1)) {
        // "\\u0001" is an escaped backslash and the letters u0001, not a marker.
        std::size_t backslashes = 0;
        while (at > backslashes && text[at - backslashes - 1] == '\\') ++backslashes;
        if (backslashes % 2 == 0) return true;
    }
    return false;
}

} // namespace

LiftedStrings liftLongStrings(std::string_view text, std::size_t minBytes)
{
    LiftedStrings lifted;
    if (holdsMarkerEscape(text)) return lifted;
    std::size_t copiedTo = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '"') continue;
        bool plain = true;
        const std::size_t end = stringEnd(text, i, plain);
        if (end == std::string_view::npos) break; // not JSON: the parser says so
        if (plain && end - i - 1 >= minBytes) {
            lifted.text.append(text.substr(copiedTo, i - copiedTo));
            lifted.text += '"';
            lifted.text.append(kMarkerEscape);
            lifted.text += std::to_string(lifted.strings.size());
            lifted.text += '"';
            lifted.strings.emplace_back(text.substr(i + 1, end - i - 1));
            copiedTo = end + 1;
        }
        i = end;
    }
    if (lifted.strings.empty()) {
        lifted.text.clear();
        return lifted;
    }
    lifted.text.append(text.substr(copiedTo));
    return lifted;
}

std::size_t liftedIndex(std::string_view text)
{
    if (text.size() < 2 || text.front() != kMarker) return static_cast<std::size_t>(-1);
    std::size_t index = 0;
    for (const char c : text.substr(1)) {
        if (c < '0' || c > '9' || index > (static_cast<std::size_t>(-1) - 9) / 10) return static_cast<std::size_t>(-1);
        index = index * 10 + static_cast<std::size_t>(c - '0');
    }
    return index;
}

} // namespace kamuro
