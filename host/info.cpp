// host_info and open_support: the rules that hold on every platform.

#include "host/info.h"

#include "core/hex.h"
#include "host/host_error.h"

namespace kamuro::host {

namespace {

#if defined(_WIN32)
constexpr std::string_view kOsName = "windows";
#elif defined(__APPLE__)
constexpr std::string_view kOsName = "macos";
#elif defined(__linux__)
constexpr std::string_view kOsName = "linux";
#elif defined(__FreeBSD__)
constexpr std::string_view kOsName = "freebsd";
#else
#error "unknown operating system: name it in host/info.cpp"
#endif

#if defined(__x86_64__) || defined(_M_X64)
constexpr std::string_view kArchName = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
constexpr std::string_view kArchName = "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
constexpr std::string_view kArchName = "x86";
#elif defined(__arm__) || defined(_M_ARM)
constexpr std::string_view kArchName = "arm";
#elif defined(__riscv) && __riscv_xlen == 64
constexpr std::string_view kArchName = "riscv64";
#else
#error "unknown processor architecture: name it in host/info.cpp"
#endif

constexpr std::string_view kDocumentsKey = "XDG_DOCUMENTS_DIR";
constexpr std::string_view kHomeVariable = "$HOME";

bool isContinuationByte(unsigned char c) { return (c & 0xC0) == 0x80; }

// A path without the "/" at its end; "/" itself stays.
std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string_view skipBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return text;
}

// The folder of one user-dirs.dirs line, or none when the line does not set
// XDG_DOCUMENTS_DIR in one of the two accepted forms.
std::optional<std::string> documentsFolderOfLine(std::string_view line, std::string_view home)
{
    line = skipBlanks(line);
    if (!line.starts_with(kDocumentsKey)) return std::nullopt;
    line = skipBlanks(line.substr(kDocumentsKey.size()));
    if (!line.starts_with('=')) return std::nullopt;
    line = skipBlanks(line.substr(1));
    if (!line.starts_with('"')) return std::nullopt;
    line.remove_prefix(1);

    bool relativeToHome = false;
    if (line.starts_with(kHomeVariable)) {
        line.remove_prefix(kHomeVariable.size());
        if (line.starts_with('/'))
            line.remove_prefix(1);
        else if (!line.empty() && line.front() != '"')
            return std::nullopt; // "$HOMEX" is not the home folder
        relativeToHome = true;
    } else if (!line.starts_with('/')) {
        return std::nullopt;
    }

    std::string value;
    for (std::size_t i = 0; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        value += line[i];
    }

    if (!relativeToHome) return withoutTrailingSlashes(std::move(value));
    if (home.empty()) return std::nullopt;
    std::string folder = withoutTrailingSlashes(std::string(home));
    if (!value.empty()) {
        if (folder != "/") folder += '/';
        folder += value;
    }
    return withoutTrailingSlashes(std::move(folder));
}

} // namespace

std::string osText() { return std::string(kOsName) + " " + std::string(kArchName); }

bool isValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        char32_t codePoint = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            codePoint = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            codePoint = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            codePoint = lead & 0x07;
        } else {
            return false;
        }
        if (bytes.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if (!isContinuationByte(next)) return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        const bool overlong = (length == 3 && codePoint < 0x800) || (length == 4 && codePoint < 0x10000);
        const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
        if (overlong || surrogate || codePoint > 0x10FFFF) return false;
        i += length;
    }
    return true;
}

std::string chooseComputerName(const std::optional<std::string>& computerName,
                               const std::optional<std::string>& hostName, const std::optional<std::string>& systemName)
{
    if (computerName && isValidUtf8(*computerName)) return *computerName;
    if (hostName && isValidUtf8(*hostName)) return *hostName;
    if (systemName && !systemName->empty() && isValidUtf8(*systemName)) return *systemName;
    return std::string(kUnknownHostName);
}

std::optional<std::string> documentsFolderFromUserDirs(std::string_view fileText, std::string_view home)
{
    std::optional<std::string> found;
    while (!fileText.empty()) {
        const std::size_t end = fileText.find('\n');
        std::string_view line = fileText.substr(0, end);
        fileText = end == std::string_view::npos ? std::string_view() : fileText.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (auto folder = documentsFolderOfLine(line, home)) found = std::move(folder);
    }
    // A folder set to the home folder itself is switched off.
    if (found && !home.empty() && *found == withoutTrailingSlashes(std::string(home))) return std::nullopt;
    return found;
}

std::string supportDigits(std::string_view wa)
{
    std::string digits;
    for (const char c : wa)
        if (c >= '0' && c <= '9') digits += c;
    return digits;
}

std::string firstCodePoints(std::string_view text, std::size_t maxCodePoints)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isContinuationByte(static_cast<unsigned char>(text[i]))) continue;
        if (count == maxCodePoints) return std::string(text.substr(0, i));
        ++count;
    }
    return std::string(text);
}

std::string percentEncode(std::string_view text)
{
    // The unreserved characters of URIs stay as they are.
    return kamuro::percentEncode(text, "-_.~");
}

std::string supportLink(std::string_view wa, std::string_view text)
{
    const std::string digits = supportDigits(wa);
    if (digits.size() < kMinSupportDigits || digits.size() > kMaxSupportDigits)
        throw HostError(std::string(kNoSupportNumberText));
    return std::string(kSupportChatAddress) + "/" + digits +
           "?text=" + percentEncode(firstCodePoints(text, kMaxSupportMessageCodePoints));
}

} // namespace kamuro::host
