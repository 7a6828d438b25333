#pragma once
// The modules of a QR Code model 2 symbol at level M: the function patterns
// of each version, the format information, and a whole symbol drawn from
// its codewords under one data mask.
//
// Symbols are row-major, one byte per module: 1 = dark, 0 = light.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "qr_codewords.h"

namespace kamuro::qr {

// One value per version, made by make(version) on first use and kept for
// the life of the process: what all symbols of a version share is worked
// out once. Safe to use from any thread.
template <class T>
class PerVersion {
public:
    template <class Make>
    const T& get(int version, Make make)
    {
        const auto v = static_cast<std::size_t>(version);
        std::call_once(m_once[v], [&] { m_values[v] = std::make_unique<const T>(make(version)); });
        return *m_values[v];
    }

private:
    std::array<std::once_flag, 41> m_once;
    std::array<std::unique_ptr<const T>, 41> m_values;
};

// Modules per side of a version (1..40).
constexpr int symbolSize(int version) { return 17 + 4 * version; }

// 1 for the function modules of a version, those no mask touches: finder
// patterns with their separators, timing patterns, alignment patterns,
// both copies of the format information with the dark module, and the
// version information from version 7 on. 0 for the modules of the
// encoding region (codewords and remainder bits).
std::vector<std::uint8_t> functionModules(int version);

// The 15 format information bits of level M and mask `mask` (0..7), bit 14
// the first.
int formatInformation(int mask);

// Both copies of the format information of `mask`, each module through
// set(row, col, dark).
template <class Set>
void drawFormatInformation(int n, int mask, Set set)
{
    const int bits = formatInformation(mask);
    auto put = [&](int row, int col, int bit) { set(row, col, ((bits >> bit) & 1) != 0); };
    // Around the top-left finder: down column 8, then leftwards along row
    // 8, stepping over the timing patterns.
    for (int bit = 0; bit <= 5; ++bit) put(bit, 8, bit);
    put(7, 8, 6);
    put(8, 8, 7);
    put(8, 7, 8);
    for (int bit = 9; bit < 15; ++bit) put(8, 14 - bit, bit);
    // Split between the other two finders: bits 0-7 right to left along row
    // 8 under the top-right one, bits 8-14 down column 8 beside the
    // bottom-left one (below the dark module).
    for (int bit = 0; bit < 8; ++bit) put(8, n - 1 - bit, bit);
    for (int bit = 8; bit < 15; ++bit) put(n - 15 + bit, 8, bit);
}

// The whole symbol of `codewords` under data mask `mask` (0..7): function
// patterns, the codewords placed two columns at a time from the bottom
// right, the remainder bits light, the mask, the format information.
std::vector<std::uint8_t> drawSymbol(const Codewords& codewords, int mask);

} // namespace kamuro::qr
