// Command parameters, object names, field escapes and code pages of ZPL.

#include "printer/zpl_support.h"

#include <array>

#include "core/text.h"
#include "printer/printer_reader.h"

namespace kamuro::zpl {

namespace {

// Code page 850 at 0x80 ... 0xFF.
constexpr std::array<char16_t, 128> kCodePage850 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

std::string decodeCodePage850(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        auto u = static_cast<unsigned char>(c);
        text.push_back(u >= 0x80 ? kCodePage850[u - 0x80] : static_cast<char16_t>(u));
    }
    return toUtf8(text);
}

} // namespace

std::optional<std::string_view> afterComma(std::string_view params, std::size_t i)
{
    for (; i > 0; --i) {
        std::size_t comma = params.find(',');
        if (comma == std::string_view::npos) return std::nullopt;
        params.remove_prefix(comma + 1);
    }
    return params;
}

std::string_view param(std::string_view params, std::size_t i)
{
    std::optional<std::string_view> rest = afterComma(params, i);
    return rest ? reading::trimWhiteSpace(rest->substr(0, rest->find(','))) : std::string_view();
}

std::optional<std::int64_t> number(std::string_view params, std::size_t i)
{
    return reading::fieldInteger(param(params, i));
}

char letter(std::string_view params, std::size_t i)
{
    std::string_view value = param(params, i);
    return value.empty() ? '\0' : value.front();
}

reading::Turn turnOf(char letter, reading::Turn fallback)
{
    switch (letter) {
    case 'N': return reading::Turn::None;
    case 'R': return reading::Turn::Right;
    case 'I': return reading::Turn::Inverted;
    case 'B': return reading::Turn::Left;
    default: return fallback;
    }
}

std::string objectName(std::string_view name, std::string_view extension)
{
    name = reading::trimWhiteSpace(name);
    if (name.size() >= 2 && name[1] == ':') name.remove_prefix(2);
    std::string out;
    out.reserve(name.size() + extension.size());
    for (char c : name) out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (out.find('.') == std::string::npos) out += extension;
    return out;
}

std::string unescapeHex(std::string_view data, char indicator)
{
    std::string out;
    out.reserve(data.size());
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] == indicator && i + 2 < data.size() && reading::hexValue(data[i + 1]) >= 0 &&
            reading::hexValue(data[i + 2]) >= 0) {
            out += static_cast<char>(reading::hexValue(data[i + 1]) * 16 + reading::hexValue(data[i + 2]));
            i += 2;
        } else {
            out += data[i];
        }
    }
    return out;
}

std::string fieldText(std::string_view bytes, int characterSet)
{
    if (characterSet >= 28 && characterSet <= 30) return std::string(bytes);
    if (characterSet == 27) return decodeWindows1252(bytes);
    return decodeCodePage850(bytes);
}

} // namespace kamuro::zpl
