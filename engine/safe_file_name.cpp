#include "engine/safe_file_name.h"

#include "core/text.h"

namespace kamuro {

namespace {

bool isReserved(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20) return true;
    switch (c) {
    case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
        return true;
    default:
        return false;
    }
}

} // namespace

std::string safeFileName(std::string_view text)
{
    // Every reserved character is ASCII, so a byte-wise pass never touches
    // the bytes of a multi-byte character.
    std::string name(text);
    for (char& c : name) {
        if (isReserved(c)) c = '_';
    }
    name.erase(0, name.find_first_not_of('.') == std::string::npos ? name.size()
                                                                    : name.find_first_not_of('.'));
    name = utf16Prefix(trimText(name), 120);
    return name.empty() ? "file" : name;
}

} // namespace kamuro
