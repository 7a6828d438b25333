#pragma once
// Hexadecimal digits: lower case for digests, PDF strings and escaped lines;
// upper case in percent-encoding and Windows error codes.

#include <string>
#include <string_view>

namespace kamuro {

// The sixteen digits, for code that writes one digit at a time.
inline constexpr char kHexDigits[] = "0123456789abcdef";
inline constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

// Two digits per byte of `bytes`.
std::string lowerHex(std::string_view bytes);

// The low `digits` hexadecimal digits of `value`, most significant first.
void appendHexDigits(std::string& out, unsigned value, int digits);
// The same in upper case, as Windows writes its error codes.
void appendUpperHexDigits(std::string& out, unsigned value, int digits);

// Each byte of `text`: an ASCII letter or digit, or one of `kept`, as it is;
// any other byte as "%" and two upper-case hexadecimal digits.
std::string percentEncode(std::string_view text, std::string_view kept);

} // namespace kamuro
