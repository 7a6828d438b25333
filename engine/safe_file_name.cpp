#include "engine/safe_file_name.h"

#include <algorithm>

#include "core/device_names.h"
#include "core/text.h"

namespace kamuro {

namespace {

bool isReserved(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20) return true;
    switch (c) {
    case '\\':
    case '/':
    case ':':
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|': return true;
    default: return false;
    }
}

// DEL and the C1 controls (U+0080-U+009F, UTF-8 C2 80 - C2 9F).
std::string withoutControls(std::string_view text)
{
    std::string kept;
    kept.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool c1 = byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (byte == 0x7F) continue;
        if (c1) {
            ++i;
            continue;
        }
        kept += text[i];
    }
    return kept;
}

// Leading full stops and white space, until neither is left: a name that
// starts with a full stop is hidden and refused.
std::string withoutLeadingDots(std::string name)
{
    for (;;) {
        const std::string trimmed = trimTextStart(name);
        const std::size_t dots = std::min(trimmed.find_first_not_of('.'), trimmed.size());
        if (dots == 0 && trimmed.size() == name.size()) return name;
        name = trimmed.substr(dots);
    }
}

} // namespace

std::string safeFileName(std::string_view text, std::size_t suffixBytes)
{
    // Every reserved character is ASCII, so a byte-wise pass never touches
    // the bytes of a multi-byte character.
    std::string name = withoutControls(text);
    for (char& c : name) {
        if (isReserved(c)) c = '_';
    }
    const std::size_t room = kFileNameBytes > suffixBytes ? kFileNameBytes - suffixBytes : 0;
    name = trimText(utf8Prefix(trimText(withoutLeadingDots(name)), room));
    // A device name would open the device on Windows: "_" in front makes it
    // a plain file name.
    if (isWindowsDeviceName(name)) name = trimText(utf8Prefix("_" + name, room));
    return name.empty() ? "file" : name;
}

} // namespace kamuro
