// Portable rules of the state and secret store: names, file names, the data
// folder, UTF-8 checking. No operating-system calls here.

#include "host/store.h"

#include "host/files.h"
#include "host/host_error.h"

namespace kamuro::host {

namespace {

bool isStateNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool isSet(const std::optional<std::string>& value) { return value.has_value() && !value->empty(); }

// Bytes of the sequence a lead byte opens; 0 when it cannot open one.
// (Table 3-7 of the Unicode standard: C0, C1 and F5..FF never appear.)
std::size_t utf8SequenceWidth(unsigned char lead)
{
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The allowed range of the second byte depends on the lead byte (this is what
// excludes overlong forms, surrogates and values above U+10FFFF).
bool secondByteFits(unsigned char lead, unsigned char b)
{
    switch (lead) {
    case 0xE0: return b >= 0xA0 && b <= 0xBF;
    case 0xED: return b >= 0x80 && b <= 0x9F;
    case 0xF0: return b >= 0x90 && b <= 0xBF;
    case 0xF4: return b >= 0x80 && b <= 0x8F;
    default: return b >= 0x80 && b <= 0xBF;
    }
}

bool isContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

std::string invalidSequenceText(std::size_t length, std::size_t index)
{
    return "invalid utf-8 sequence of " + std::to_string(length) + " bytes from index " + std::to_string(index);
}

std::string incompleteSequenceText(std::size_t index)
{
    return "incomplete utf-8 byte sequence from index " + std::to_string(index);
}

} // namespace

void checkStateName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxStateName) throw HostError(std::string(kBadStateName));
    for (char c : name) {
        if (!isStateNameChar(c)) throw HostError(std::string(kBadStateName));
    }
}

std::string stateFileName(std::string_view name) { return std::string(name) + ".json"; }

std::string temporaryPath(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t componentStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string_view::npos || dot < componentStart) return std::string(path) + ".tmp";
    return std::string(path.substr(0, dot)) + ".tmp";
}

std::optional<std::string> resolveDataDir(const DataDirEnv& env)
{
    if (isSet(env.kamuroDataDir)) return *env.kamuroDataDir;
    if (isSet(env.xdgDataHome) && env.xdgDataHome->front() == '/')
        return joinPath(*env.xdgDataHome, kAppId, kNativePathStyle);
    if (isSet(env.home))
        return joinPath(joinPath(*env.home, ".local/share", kNativePathStyle), kAppId, kNativePathStyle);
    return std::nullopt;
}

std::optional<std::string> utf8ErrorText(std::string_view bytes)
{
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const std::size_t width = utf8SequenceWidth(lead);
        if (width == 1) {
            ++i;
            continue;
        }
        if (width == 0) return invalidSequenceText(1, i);
        // Walk the continuation bytes; the first one that does not fit ends
        // the bad sequence, the end of the input makes it incomplete.
        for (std::size_t k = 1; k < width; ++k) {
            if (i + k >= size) return incompleteSequenceText(i);
            const auto b = static_cast<unsigned char>(bytes[i + k]);
            const bool fits = k == 1 ? secondByteFits(lead, b) : isContinuation(b);
            if (!fits) return invalidSequenceText(k, i);
        }
        i += width;
    }
    return std::nullopt;
}

} // namespace kamuro::host
