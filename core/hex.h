#pragma once
// Hexadecimal digits, lower case: digests, PDF strings, escaped lines.

#include <string>
#include <string_view>

namespace kamuro {

// Two digits per byte of `bytes`.
std::string lowerHex(std::string_view bytes);

// The low `digits` hexadecimal digits of `value`, most significant first.
void appendHexDigits(std::string& out, unsigned value, int digits);

} // namespace kamuro
