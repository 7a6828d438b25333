#include "core/hex.h"

namespace kamuro {

namespace {

bool isAsciiLetterOrDigit(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

void appendDigits(std::string& out, unsigned value, int digits, const char* table)
{
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += table[(value >> shift) & 0xF];
}

} // namespace

std::string lowerHex(std::string_view bytes)
{
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) appendHexDigits(hex, static_cast<unsigned char>(c), 2);
    return hex;
}

void appendHexDigits(std::string& out, unsigned value, int digits) { appendDigits(out, value, digits, kHexDigits); }

void appendUpperHexDigits(std::string& out, unsigned value, int digits)
{
    appendDigits(out, value, digits, kUpperHexDigits);
}

std::string percentEncode(std::string_view text, std::string_view kept)
{
    std::string encoded;
    encoded.reserve(text.size() * 3);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (isAsciiLetterOrDigit(byte) || kept.find(c) != std::string_view::npos) {
            encoded += c;
        } else {
            encoded += '%';
            appendUpperHexDigits(encoded, byte, 2);
        }
    }
    return encoded;
}

} // namespace kamuro
