#include "core/hex.h"

namespace kamuro {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

} // namespace

std::string lowerHex(std::string_view bytes)
{
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) appendHexDigits(hex, static_cast<unsigned char>(c), 2);
    return hex;
}

void appendHexDigits(std::string& out, unsigned value, int digits)
{
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHexDigits[(value >> shift) & 0xF];
}

} // namespace kamuro
