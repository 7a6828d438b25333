#include "core/text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/hex.h"

namespace kamuro {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at `i`, advancing `i`; malformed input yields
// U+FFFD and consumes one byte.
char32_t decodeUtf8(std::string_view s, std::size_t& i)
{
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = b0 >= 0xC2 && b0 <= 0xDF ? 1 : b0 >= 0xE0 && b0 <= 0xEF ? 2 : b0 >= 0xF0 && b0 <= 0xF4 ? 3 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
        ++i;
        return kReplacement;
    }
    char32_t cp = b0 & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += extra + 1;
    return cp;
}

void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// White space and line terminators as trimming understands them.
bool isTrimmedSpace(char32_t c)
{
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF: return true;
    default: return c >= 0x2000 && c <= 0x200A;
    }
}

} // namespace

std::u16string toUtf16(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = decodeUtf8(utf8, i);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string toUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        bool high = c >= 0xD800 && c <= 0xDBFF;
        bool low = c >= 0xDC00 && c <= 0xDFFF;
        if (high && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (high || low) {
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::size_t utf16Length(std::string_view utf8)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size();) units += decodeUtf8(utf8, i) >= 0x10000 ? 2 : 1;
    return units;
}

std::string utf16Prefix(std::string_view utf8, std::size_t units)
{
    std::size_t taken = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t next = i;
        std::size_t width = decodeUtf8(utf8, next) >= 0x10000 ? 2 : 1;
        if (taken + width > units) break;
        taken += width;
        i = next;
    }
    // Malformed bytes read as U+FFFD; the prefix is re-encoded so it stays valid.
    return toUtf8(toUtf16(utf8.substr(0, i)));
}

std::string utf16Shortened(std::string_view utf8, std::size_t units)
{
    if (utf16Length(utf8) <= units) return std::string(utf8);
    return utf16Prefix(utf8, units - 1) + "…";
}

namespace {

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

void appendEscape(std::string& out, const char* prefix, unsigned value, int digits)
{
    out += prefix;
    appendHexDigits(out, value, digits);
}

} // namespace

std::string escapedLine(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const char32_t c = decodeUtf8(text, i);
        const bool malformed = c == kReplacement && text.substr(start, i - start) != "\xEF\xBF\xBD";
        if (malformed) {
            appendEscape(out, "\\x", static_cast<unsigned char>(text[start]), 2);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (isControl(c)) {
            if (c <= 0x7F)
                appendEscape(out, "\\x", unsigned(c), 2);
            else
                appendEscape(out, "\\u", unsigned(c), 4);
        } else {
            out.append(text.substr(start, i - start));
        }
    }
    return out;
}

std::string utf8Prefix(std::string_view utf8, std::size_t bytes)
{
    if (utf8.size() <= bytes) return std::string(utf8);
    std::size_t end = bytes;
    // Back over continuation bytes to the lead byte of the cut character.
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    return std::string(utf8.substr(0, end));
}

namespace {

// The bytes of `text` from its first to its last code point that is not
// trimmed space. Malformed bytes are not space and stay as they are, so the
// trimmed text is a byte-exact part of the original.
std::string_view trimmedPart(std::string_view text, bool atEnd)
{
    std::size_t begin = text.size();
    std::size_t end = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        if (isTrimmedSpace(decodeUtf8(text, i))) continue;
        if (begin == text.size()) begin = start;
        end = i;
        if (!atEnd) break;
    }
    if (begin == text.size()) return {};
    return atEnd ? text.substr(begin, end - begin) : text.substr(begin);
}

} // namespace

std::string trimText(std::string_view text) { return std::string(trimmedPart(text, true)); }

std::string trimTextStart(std::string_view text) { return std::string(trimmedPart(text, false)); }

std::string numberText(double value)
{
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0) return "0";

    // Shortest round-trip digits and the decimal exponent, from the
    // scientific form "d.ddde±x".
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    std::string_view sci(buffer, static_cast<std::size_t>(result.ptr - buffer));
    std::size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits += c;
    int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
    int k = static_cast<int>(digits.size());
    int n = exponent + 1; // position of the decimal point after the first n digits

    std::string out = value < 0 ? "-" : "";
    if (k <= n && n <= 21) {
        out.append(digits).append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out.append(digits, 0, static_cast<std::size_t>(n)).append(".").append(digits, static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        out.append("0.").append(static_cast<std::size_t>(-n), '0').append(digits);
    } else {
        out.append(digits, 0, 1);
        if (k > 1) out.append(".").append(digits, 1);
        out.append(n - 1 >= 0 ? "e+" : "e-").append(std::to_string(std::abs(n - 1)));
    }
    return out;
}

double roundHalfUp(double value)
{
    if (!std::isfinite(value)) return value;
    double down = std::floor(value);
    // value - down is exact for every double below 2^52, so no bias at halves.
    return value - down >= 0.5 ? down + 1 : down;
}

std::string base36(std::int64_t value)
{
    if (value == 0) return "0";
    bool negative = value < 0;
    // Work in unsigned so that the most negative value has a magnitude too.
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string out;
    while (magnitude > 0) {
        out += kBase36Digits[magnitude % 36];
        magnitude /= 36;
    }
    if (negative) out += '-';
    return {out.rbegin(), out.rend()};
}

} // namespace kamuro
