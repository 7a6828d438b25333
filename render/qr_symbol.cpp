// Function patterns, format and version information and codeword
// placement of QR Code symbols (ISO/IEC 18004:2015, 7.3, 7.7 to 7.10).
// drawSymbol draws module for module what qrcodegen draws for the same
// codewords and mask, which the tests check across all versions.

#include "qr_symbol.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "qr_mask.h"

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

// The alignment pattern centres of a version as (row, column) pairs, the
// three on finder patterns left out, each to visit(row, col).
template <class Visit>
void forEachAlignment(int version, Visit visit)
{
    const int n = symbolSize(version);
    const std::uint8_t* centres = kAlignmentCentres[version];
    for (int a = 0; a < 8 && centres[a] != 0; ++a)
        for (int b = 0; b < 8 && centres[b] != 0; ++b) {
            const int row = centres[a];
            const int col = centres[b];
            const bool onFinder = (row < 8 && (col < 8 || col >= n - 8)) || (row >= n - 8 && col < 8);
            if (!onFinder) visit(row, col);
        }
}

// The 18 version information bits: the version's six and their BCH(18,6)
// remainder of generator 0x1F25.
int versionInformation(int version)
{
    int remainder = version;
    for (int i = 0; i < 12; ++i) remainder = (remainder << 1) ^ ((remainder >> 11) * 0x1F25);
    return version << 12 | remainder;
}

// The function patterns of a version, with the dark module; the format
// information is left to the mask.
void drawFunctionPatterns(std::vector<std::uint8_t>& symbol, int version)
{
    const int n = symbolSize(version);
    auto set = [&](int row, int col, bool dark) { symbol[static_cast<std::size_t>(row) * n + col] = dark ? 1 : 0; };
    // Timing patterns: dark on even modules. The finders below overwrite
    // their ends.
    for (int i = 0; i < n; ++i) {
        set(6, i, i % 2 == 0);
        set(i, 6, i % 2 == 0);
    }
    // Finder patterns, centred 3 modules in, with their light separators:
    // rings at distance 2 and 4 from the centre are light.
    for (const auto& [centreRow, centreCol] : {std::pair{3, 3}, std::pair{3, n - 4}, std::pair{n - 4, 3}})
        for (int dr = -4; dr <= 4; ++dr)
            for (int dc = -4; dc <= 4; ++dc) {
                const int row = centreRow + dr, col = centreCol + dc;
                if (row < 0 || row >= n || col < 0 || col >= n) continue;
                const int distance = std::max(std::abs(dr), std::abs(dc));
                set(row, col, distance != 2 && distance != 4);
            }
    // Alignment patterns: 5x5, light ring at distance 1.
    forEachAlignment(version, [&](int centreRow, int centreCol) {
        for (int dr = -2; dr <= 2; ++dr)
            for (int dc = -2; dc <= 2; ++dc)
                set(centreRow + dr, centreCol + dc, std::max(std::abs(dr), std::abs(dc)) != 1);
    });
    // Version information, 6x3 above the bottom-left finder and its mirror
    // left of the top-right one.
    if (version >= 7) {
        const int bits = versionInformation(version);
        for (int i = 0; i < 18; ++i) {
            const bool dark = ((bits >> i) & 1) != 0;
            const int a = n - 11 + i % 3, b = i / 3;
            set(b, a, dark);
            set(a, b, dark);
        }
    }
    set(n - 8, 8, true);
}

// What all symbols of a version share: the function patterns drawn (the
// format information left light) and the encoding region's modules in the
// order codeword bits fill them: pairs of columns from the right, right
// module before left, alternately upward and downward, column 6 (timing)
// skipped. The remainder bits after the codewords stay light.
struct SymbolPlan {
    std::vector<std::uint8_t> patterns;
    std::vector<std::uint16_t> order; // module indices; n * n < 65536
};

SymbolPlan makePlan(int version)
{
    const int n = symbolSize(version);
    const std::vector<std::uint8_t> function = functionModules(version);
    SymbolPlan plan;
    plan.patterns.assign(function.size(), 0);
    drawFunctionPatterns(plan.patterns, version);
    for (int right = n - 1; right >= 1; right -= 2) {
        if (right == 6) right = 5;
        const bool upward = ((right + 1) & 2) == 0;
        for (int step = 0; step < n; ++step) {
            const int row = upward ? n - 1 - step : step;
            for (int col = right; col >= right - 1; --col) {
                const std::size_t k = static_cast<std::size_t>(row) * n + col;
                if (!function[k]) plan.order.push_back(static_cast<std::uint16_t>(k));
            }
        }
    }
    return plan;
}

const SymbolPlan& symbolPlan(int version)
{
    static PerVersion<SymbolPlan> plans;
    return plans.get(version, makePlan);
}

} // namespace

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
    forEachAlignment(version, [&](int row, int col) { mark(row - 2, col - 2, 5, 5); });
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

std::vector<std::uint8_t> drawSymbol(const Codewords& codewords, int mask)
{
    if (mask < 0 || mask > 7) throw std::invalid_argument("QR mask out of range");
    const int version = codewords.version;
    if (version < 1 || version > 40) throw std::invalid_argument("QR version out of range");
    const int n = symbolSize(version);
    const SymbolPlan& plan = symbolPlan(version);
    std::vector<std::uint8_t> symbol = plan.patterns;
    const std::size_t bits = std::min(codewords.bytes.size() * 8, plan.order.size());
    for (std::size_t i = 0; i < bits; ++i) symbol[plan.order[i]] = (codewords.bytes[i >> 3] >> (7 - (i & 7))) & 1;
    const std::vector<std::uint8_t>& region = maskedRegion(version);
    for (std::size_t k = 0; k < symbol.size(); ++k) symbol[k] ^= (region[k] >> mask) & 1;
    drawFormatInformation(
        n, mask, [&](int row, int col, bool dark) { symbol[static_cast<std::size_t>(row) * n + col] = dark ? 1 : 0; });
    return symbol;
}

} // namespace kamuro::qr
