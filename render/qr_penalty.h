#pragma once
// The penalty score of a QR Code symbol held as bits, one row and one
// column per line of bits, for scoring the eight masks of one symbol
// without walking its modules one by one. The score is that of
// qr::penaltyScore (qr_mask.h), rule for rule.

#include <array>
#include <cstdint>
#include <vector>

namespace kamuro::qr {

class SymbolBits {
public:
    // Up to version 40: 177 modules per line.
    static constexpr int kWords = 3;
    using Line = std::array<std::uint64_t, kWords>;

    // An all-light symbol of n x n modules.
    explicit SymbolBits(int n);
    // Dark where `bytes` (row-major, n x n) has any bit of `bits` set.
    static SymbolBits where(const std::vector<std::uint8_t>& bytes, int n, std::uint8_t bits);

    int size() const { return m_n; }
    void set(int row, int col, bool dark);
    // Flips the modules that `other` holds dark.
    void flip(const SymbolBits& other);

    long penalty() const;

private:
    int m_n;
    std::vector<Line> m_rows;  // bit c of word c / 64 of row r: module (r, c)
    std::vector<Line> m_cols;  // the same by columns
};

} // namespace kamuro::qr
