#include "qr_mask.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include "qr_penalty.h"

namespace kamuro::qr {

namespace {

// Centres of the alignment patterns, the same list for rows and columns,
// per version as ISO/IEC 18004 tabulates them (Annex E); 0 ends a list.
// Version 1 has no alignment pattern.
constexpr std::uint8_t kAlignmentCentres[41][8] = {
    {},
    {},
    {6, 18},
    {6, 22},
    {6, 26},
    {6, 30},
    {6, 34},
    {6, 22, 38},
    {6, 24, 42},
    {6, 26, 46},
    {6, 28, 50},
    {6, 30, 54},
    {6, 32, 58},
    {6, 34, 62},
    {6, 26, 46, 66},
    {6, 26, 48, 70},
    {6, 26, 50, 74},
    {6, 30, 54, 78},
    {6, 30, 56, 82},
    {6, 30, 58, 86},
    {6, 34, 62, 90},
    {6, 28, 50, 72, 94},
    {6, 26, 50, 74, 98},
    {6, 30, 54, 78, 102},
    {6, 28, 54, 80, 106},
    {6, 32, 58, 84, 110},
    {6, 30, 58, 86, 114},
    {6, 34, 62, 90, 118},
    {6, 26, 50, 74, 98, 122},
    {6, 30, 54, 78, 102, 126},
    {6, 26, 52, 78, 104, 130},
    {6, 30, 56, 82, 108, 134},
    {6, 34, 60, 86, 112, 138},
    {6, 30, 58, 86, 114, 142},
    {6, 34, 62, 90, 118, 146},
    {6, 30, 54, 78, 102, 126, 150},
    {6, 24, 50, 76, 102, 128, 154},
    {6, 28, 54, 80, 106, 132, 158},
    {6, 32, 58, 84, 110, 136, 162},
    {6, 26, 54, 82, 110, 138, 166},
    {6, 30, 58, 86, 114, 142, 170},
};

// The eight data mask conditions of ISO/IEC 18004 (i = row, j = column):
// a module of the encoding region is inverted where its condition holds.
constexpr bool inverts(int mask, int i, int j)
{
    switch (mask) {
    case 0: return (i + j) % 2 == 0;
    case 1: return i % 2 == 0;
    case 2: return j % 3 == 0;
    case 3: return (i + j) % 3 == 0;
    case 4: return (i / 2 + j / 3) % 2 == 0;
    case 5: return (i * j) % 2 + (i * j) % 3 == 0;
    case 6: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    case 7: return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
    default: return false;
    }
}

// Every mask repeats after 12 rows and 12 columns (its periods are 2, 3, 4
// or 6), so one 12x12 tile holds all eight: bit m of a cell is set where
// mask m inverts.
constexpr int kTile = 12;
using MaskTile = std::uint8_t[kTile][kTile];
constexpr struct MaskTileTable {
    MaskTile cells{};
    constexpr MaskTileTable()
    {
        for (int i = 0; i < kTile; ++i)
            for (int j = 0; j < kTile; ++j)
                for (int mask = 0; mask < 8; ++mask)
                    if (inverts(mask, i, j)) cells[i][j] |= static_cast<std::uint8_t>(1u << mask);
    }
} kMaskTile;

// The same tile as lines of bits, as long as the longest row or column:
// bit c of rows[m][i] is set where mask m inverts module (i, c) of any row
// i' = i (mod 12), bit i of cols[m][j] where it inverts (i, j) of any
// column j' = j (mod 12).
constexpr struct MaskLineTable {
    SymbolBits::Line rows[8][kTile]{};
    SymbolBits::Line cols[8][kTile]{};
    constexpr MaskLineTable()
    {
        for (int mask = 0; mask < 8; ++mask)
            for (int t = 0; t < kTile; ++t)
                for (int k = 0; k < SymbolBits::kWords * 64; ++k) {
                    const std::uint64_t bit = std::uint64_t{1} << (k % 64);
                    if (inverts(mask, t, k % kTile)) rows[mask][t][static_cast<std::size_t>(k / 64)] |= bit;
                    if (inverts(mask, k % kTile, t)) cols[mask][t][static_cast<std::size_t>(k / 64)] |= bit;
                }
    }
} kMaskLines;

// The modules mask `mask` inverts: those of its tile outside the function
// modules.
SymbolBits maskRegionBits(int mask, const SymbolBits& function)
{
    auto outside = [](SymbolBits::Line line, const SymbolBits::Line& function) {
        for (std::size_t w = 0; w < line.size(); ++w) line[w] &= ~function[w];
        return line;
    };
    return SymbolBits::fromLines(
        function.size(), [&](int i) { return outside(kMaskLines.rows[mask][i % kTile], function.row(i)); },
        [&](int j) { return outside(kMaskLines.cols[mask][j % kTile], function.column(j)); });
}

// Per module of a version: bit m set where mask m inverts it, that is where
// the mask condition holds and the module is not a function module.
std::vector<std::uint8_t> maskedRegion(int version)
{
    const int n = symbolSize(version);
    std::vector<std::uint8_t> region = functionModules(version);
    for (int i = 0; i < n; ++i) {
        std::uint8_t* row = &region[static_cast<std::size_t>(i) * n];
        const std::uint8_t* tileRow = kMaskTile.cells[i % kTile];
        for (int j = 0; j < n; ++j) row[j] = row[j] ? 0 : tileRow[j % kTile];
    }
    return region;
}

// The 15 format bits of level M: the level's two bits (00 for M) and the
// mask's three, the BCH(15,5) remainder of generator 0x537 after them, all
// XORed with 0x5412 so that no combination is all light.
int formatInformation(int mask)
{
    const int data = (0b00 << 3) | mask;
    int remainder = data << 10;
    for (int bit = 14; bit >= 10; --bit)
        if ((remainder >> bit) & 1) remainder ^= 0x537 << (bit - 10);
    return ((data << 10) | remainder) ^ 0x5412;
}

// Both copies of the format information, each module through
// set(row, col, dark); bit 0 is the least significant.
template <class Set>
void drawFormatInformation(int n, int mask, Set set)
{
    const int bits = formatInformation(mask);
    auto put = [&](int row, int col, int bit) { set(row, col, (bits >> bit) & 1); };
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

// `symbol` redrawn from mask `from` to mask `to` into `out` (which may be
// `symbol` itself): the encoding region flips where exactly one of the two
// masks inverts, and the format information becomes the new mask's.
void remask(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& symbol,
            const std::vector<std::uint8_t>& region, int n, int from, int to)
{
    for (std::size_t k = 0; k < symbol.size(); ++k)
        out[k] = symbol[k] ^ static_cast<std::uint8_t>(((region[k] >> from) ^ (region[k] >> to)) & 1);
    drawFormatInformation(n, to, [&](int row, int col, bool dark) {
        out[static_cast<std::size_t>(row) * n + col] = dark ? 1 : 0;
    });
}

} // namespace

std::vector<std::uint8_t> functionModules(int version)
{
    if (version < 1 || version > 40) throw std::invalid_argument("QR version out of range");
    const int n = symbolSize(version);
    std::vector<std::uint8_t> function(static_cast<std::size_t>(n) * n, 0);
    auto mark = [&](int row, int col, int rows, int cols) {
        for (int i = row; i < row + rows; ++i)
            std::fill_n(&function[static_cast<std::size_t>(i) * n + col], cols, std::uint8_t{1});
    };

    // Finder patterns with their one-module separators: 8x8 in three corners.
    mark(0, 0, 8, 8);
    mark(0, n - 8, 8, 8);
    mark(n - 8, 0, 8, 8);
    // Timing patterns along row 6 and column 6.
    mark(6, 0, 1, n);
    mark(0, 6, n, 1);
    // Alignment patterns, 5x5, at every pair of listed centres except the
    // three whose centre falls on a finder pattern.
    const std::uint8_t* centres = kAlignmentCentres[version];
    for (int a = 0; a < 8 && centres[a] != 0; ++a)
        for (int b = 0; b < 8 && centres[b] != 0; ++b) {
            const int row = centres[a];
            const int col = centres[b];
            const bool onFinder = (row < 8 && (col < 8 || col >= n - 8)) || (row >= n - 8 && col < 8);
            if (!onFinder) mark(row - 2, col - 2, 5, 5);
        }
    // Format information: row 8 and column 8 next to the top-left finder,
    // row 8 under the top-right one and column 8 beside the bottom-left
    // one, whose top module is the always-dark module.
    mark(8, 0, 1, 9);
    mark(0, 8, 9, 1);
    mark(8, n - 8, 1, 8);
    mark(n - 8, 8, 8, 1);
    // Version information from version 7: 6x3 left of the top-right finder
    // and 3x6 above the bottom-left one.
    if (version >= 7) {
        mark(0, n - 11, 6, 3);
        mark(n - 11, 0, 3, 6);
    }
    return function;
}

bool maskInverts(int mask, int row, int col)
{
    if (mask < 0 || mask > 7) throw std::invalid_argument("QR mask out of range");
    return inverts(mask, row, col);
}

namespace {

// The eight scores, each symbol redrawn as remask does but held as bits:
// the drawn mask's modules flipped back, the candidate's flipped in.
std::array<long, 8> penalties(const std::vector<std::uint8_t>& symbol, int version, int drawnMask)
{
    const int n = symbolSize(version);
    const SymbolBits function = SymbolBits::where(functionModules(version), n, 1);
    SymbolBits unmasked = SymbolBits::where(symbol, n, 1);
    unmasked.flip(maskRegionBits(drawnMask, function));
    std::array<long, 8> scores{};
    for (int mask = 0; mask < 8; ++mask) {
        SymbolBits candidate = unmasked;
        candidate.flip(maskRegionBits(mask, function));
        drawFormatInformation(n, mask, [&](int row, int col, bool dark) { candidate.set(row, col, dark); });
        scores[static_cast<std::size_t>(mask)] = candidate.penalty();
    }
    return scores;
}

void checkSymbol(const std::vector<std::uint8_t>& symbol, int version, int drawnMask)
{
    if (version < 1 || version > 40) throw std::invalid_argument("QR version out of range");
    if (drawnMask < 0 || drawnMask > 7) throw std::invalid_argument("QR mask out of range");
    const std::size_t n = static_cast<std::size_t>(symbolSize(version));
    if (symbol.size() != n * n) throw std::invalid_argument("QR symbol size mismatch");
}

} // namespace

std::array<long, 8> maskPenalties(const std::vector<std::uint8_t>& symbol, int version, int drawnMask)
{
    checkSymbol(symbol, version, drawnMask);
    return penalties(symbol, version, drawnMask);
}

int applyBestMask(std::vector<std::uint8_t>& symbol, int version, int drawnMask)
{
    checkSymbol(symbol, version, drawnMask);
    const int n = symbolSize(version);
    const std::array<long, 8> scores = penalties(symbol, version, drawnMask);
    // min_element keeps the first of equal scores: the lowest mask wins a tie.
    const int best = static_cast<int>(std::min_element(scores.begin(), scores.end()) - scores.begin());
    remask(symbol, symbol, maskedRegion(version), n, drawnMask, best);
    return best;
}

} // namespace kamuro::qr
