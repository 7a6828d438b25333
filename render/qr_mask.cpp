#include "qr_mask.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

#include "qr_penalty.h"

namespace kamuro::qr {

namespace {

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
// the mask condition holds and the module is not a function module; and
// the same as bits, one SymbolBits per mask.
struct MaskTables {
    std::vector<std::uint8_t> region;
    std::vector<SymbolBits> bits;
};

MaskTables makeMaskTables(int version)
{
    const int n = symbolSize(version);
    MaskTables tables;
    tables.region = functionModules(version);
    const SymbolBits function = SymbolBits::where(tables.region, n, 1);
    for (int i = 0; i < n; ++i) {
        std::uint8_t* row = &tables.region[static_cast<std::size_t>(i) * n];
        const std::uint8_t* tileRow = kMaskTile.cells[i % kTile];
        for (int j = 0; j < n; ++j) row[j] = row[j] ? 0 : tileRow[j % kTile];
    }
    for (int mask = 0; mask < 8; ++mask) tables.bits.push_back(maskRegionBits(mask, function));
    return tables;
}

const MaskTables& maskTables(int version)
{
    static PerVersion<MaskTables> tables;
    return tables.get(version, makeMaskTables);
}

// `symbol` redrawn from mask `from` to mask `to` into `out` (which may be
// `symbol` itself): the encoding region flips where exactly one of the two
// masks inverts, and the format information becomes the new mask's.
void remask(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& symbol,
            const std::vector<std::uint8_t>& region, int n, int from, int to)
{
    for (std::size_t k = 0; k < symbol.size(); ++k)
        out[k] = symbol[k] ^ static_cast<std::uint8_t>(((region[k] >> from) ^ (region[k] >> to)) & 1);
    drawFormatInformation(
        n, to, [&](int row, int col, bool dark) { out[static_cast<std::size_t>(row) * n + col] = dark ? 1 : 0; });
}

} // namespace

const std::vector<std::uint8_t>& maskedRegion(int version)
{
    if (version < 1 || version > 40) throw std::invalid_argument("QR version out of range");
    return maskTables(version).region;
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
    const MaskTables& tables = maskTables(version);
    SymbolBits unmasked = SymbolBits::where(symbol, n, 1);
    unmasked.flip(tables.bits[static_cast<std::size_t>(drawnMask)]);
    std::array<long, 8> scores{};
    for (int mask = 0; mask < 8; ++mask) {
        SymbolBits candidate = unmasked;
        candidate.flip(tables.bits[static_cast<std::size_t>(mask)]);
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
    remask(symbol, symbol, maskTables(version).region, n, drawnMask, best);
    return best;
}

} // namespace kamuro::qr
