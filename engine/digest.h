#pragma once
// The digest machine files are compared by.

#include <string>
#include <string_view>

namespace kamuro {

// SHA-256 of `bytes` as 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);

} // namespace kamuro
