// ZPL barcode field data read into what the symbol encoder takes.

#include "printer/zpl_barcode_data.h"

#include <algorithm>

namespace kamuro::zpl {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<QrErrorLevel> levelOf(char c)
{
    switch (c) {
    case 'H': return QrErrorLevel::H;
    case 'Q': return QrErrorLevel::Q;
    case 'M': return QrErrorLevel::M;
    case 'L': return QrErrorLevel::L;
    default: return std::nullopt;
    }
}

} // namespace

std::string code128Data(std::string_view data)
{
    std::string out;
    bool setC = false;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '>' && i + 1 < data.size()) {
            const char code = data[++i];
            switch (code) {
            case '<': out += '^'; break;
            case '0': out += '>'; break;
            case '=': out += '~'; break;
            case '1': out += '\x7F'; break;
            case '5':
            case ';': setC = true; break;
            case '6':
            case '7':
            case '9':
            case ':': setC = false; break;
            case '2':
            case '3':
            case '4':
            case '8': break;
            default: out += c, out += code; break;
            }
            continue;
        }
        if (!setC || isDigit(c)) out += c;
    }
    return out;
}

char gs1CheckDigit(std::string_view digits)
{
    int sum = 0;
    // Weights 3 and 1 from the rightmost digit.
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const int digit = digits[digits.size() - 1 - i] - '0';
        sum += digit * (i % 2 == 0 ? 3 : 1);
    }
    return static_cast<char>('0' + (10 - sum % 10) % 10);
}

std::string uccCaseData(std::string_view data)
{
    std::string digits;
    for (char c : data)
        if (isDigit(c) && digits.size() < 19) digits += c;
    digits.resize(19, '0');
    const std::string_view rest = std::string_view(digits).substr(2);
    return "[" + digits.substr(0, 2) + "]" + std::string(rest) + gs1CheckDigit(rest);
}

QrField qrField(std::string_view data)
{
    if (data.size() >= 3 && data.substr(data.size() - 3) == "^FS") data.remove_suffix(3);
    const bool start = data.size() >= 3 && levelOf(data[0]) && (data[1] == 'A' || data[1] == 'M') && data[2] == ',';
    if (start) {
        const std::optional<QrErrorLevel> level = levelOf(data[0]);
        const bool own = level == QrErrorLevel::M;
        std::string_view text = data.substr(3);
        if (data[1] == 'A') return {level, text, own};
        // Manual input: a character mode first, four digits of byte count after "B".
        if (text.size() >= 5 && text[0] == 'B' &&
            std::all_of(text.begin() + 1, text.begin() + 5, [](char c) { return isDigit(c); }))
            return {level, text.substr(5), own};
        if (!text.empty() && (text[0] == 'N' || text[0] == 'A' || text[0] == 'K')) return {level, text.substr(1), own};
    }
    return {std::nullopt, data, true};
}

} // namespace kamuro::zpl
