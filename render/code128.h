#pragma once
// Code 128 (ISO/IEC 15417) with code sets B and C only: start, data,
// checksum and stop values, and the bar/space widths in modules.

#include <string_view>
#include <vector>

namespace kamuro {

// Symbol values 0 ... 106. Throws Failure("code128: only printable ASCII")
// for an empty text or a character outside 32 ... 126.
std::vector<int> code128Values(std::string_view text);

// Element widths in modules, bar first, alternating, ending with a bar.
std::vector<int> code128Modules(std::string_view text);

} // namespace kamuro
