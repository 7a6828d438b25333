#pragma once
// QR Code model 2, level M, one byte-mode segment, smallest version.

#include <string_view>
#include <vector>

namespace kamuro {

struct QrMatrix {
    int n = 0;                  // modules per side, 17 + 4 * version
    std::vector<bool> modules;  // row-major, row 0 on top; true = dark

    bool dark(int row, int col) const { return modules[static_cast<size_t>(row) * n + col]; }
};

// The bytes of the segment are the low 8 bits of each UTF-16 code unit of
// the UTF-8 text. Throws Failure when the text exceeds version 40 at level M.
QrMatrix qrMatrix(std::string_view text);

} // namespace kamuro
