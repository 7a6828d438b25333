#pragma once
// QR Code model 2, level M, one byte-mode segment, smallest version.

#include <cstdint>
#include <string_view>
#include <vector>

namespace kamuro {

struct QrMatrix {
    int n = 0;                         // modules per side, 17 + 4 * version
    std::vector<std::uint8_t> modules; // row-major, row 0 on top; 1 = dark, 0 = light

    bool dark(int row, int col) const { return modules[static_cast<std::size_t>(row) * n + col] != 0; }
};

// The bytes of the segment are the text's bytes as they stand (UTF-8 for
// text beyond ASCII), as the printers' own QR commands are sent them.
// Throws Failure when the text exceeds version 40 at level M.
QrMatrix qrMatrix(std::string_view text);

} // namespace kamuro
