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
    // Row i is rowLine(i), column j colLine(j), both cut to n modules; the
    // caller makes them agree.
    template <class RowLine, class ColLine>
    static SymbolBits fromLines(int n, RowLine rowLine, ColLine colLine)
    {
        SymbolBits symbol(n);
        for (int i = 0; i < n; ++i) {
            symbol.m_rows[static_cast<std::size_t>(i)] = symbol.cut(rowLine(i));
            symbol.m_cols[static_cast<std::size_t>(i)] = symbol.cut(colLine(i));
        }
        return symbol;
    }

    int size() const { return m_n; }
    const Line& row(int i) const { return m_rows[static_cast<std::size_t>(i)]; }
    const Line& column(int j) const { return m_cols[static_cast<std::size_t>(j)]; }
    void set(int row, int col, bool dark);
    // Flips the modules that `other` holds dark.
    void flip(const SymbolBits& other);

    long penalty() const;

private:
    // The line without the bits from n on.
    Line cut(Line line) const
    {
        for (int w = 0; w < kWords; ++w) {
            const int keep = m_n - w * 64;
            if (keep <= 0)
                line[static_cast<std::size_t>(w)] = 0;
            else if (keep < 64)
                line[static_cast<std::size_t>(w)] &= (std::uint64_t{1} << keep) - 1;
        }
        return line;
    }

    int m_n;
    std::vector<Line> m_rows; // bit c of word c / 64 of row r: module (r, c)
    std::vector<Line> m_cols; // the same by columns
};

} // namespace kamuro::qr
